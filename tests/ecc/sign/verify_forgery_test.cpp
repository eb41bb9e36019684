// Forgeries the verifiers must refuse: signatures made without the private
// key, which hold when the digest step fails (h left at 0) or when the public
// point is not a proper point of the domain's group.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "ecc/sign/ell_verify.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/sign/sign_hash.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/ecc/sign_test_util.h"
#include "tests/support/test_util.h"

namespace {

struct signature {
    longnumber r{8}, s{8};
};

// x(u1 G + u2 Q) with u1 = h/s, u2 = r/s mod q: what every verifier compares with r.
bool equation_holds(const ellipdomain& dom, const ellpoint& q_point, const longnumber& h,
                    const signature& sig)
{
    const longnumber& q = dom.q_modul;
    longnumber w(8), hh(h), rr(sig.r), ss(sig.s);
    ss.reduce(q);
    if (!ss.modinverse(w, q))
        return false;
    w.reduce(q);
    hh.reduce(q);
    longnumber u1(w), u2(w);
    u1.multmodul_s(hh, q);
    u2.multmodul_s(rr, q);
    ellpoint p1(dom.d0), p2(q_point);
    ellpoint::kmult(p1, u1, dom, 0);
    ellpoint::kmult(p2, u2, dom, 0);
    p1.add(p2, dom);
    return !p1.neutral && p1.x.compare(sig.r) == 0;
}

// From the public point alone: R = t Q, r = x(R), s = r / t. It holds for
// every Q whenever the verifier's h is 0.
signature keyless_forgery(const ellipdomain& dom, const ellpoint& q_point)
{
    const longnumber& q = dom.q_modul;
    signature sig;
    for (;;) {
        longnumber t(8), tinv(8);
        EXPECT_TRUE(draw_ephemeral_key(t, q));
        ellpoint big_r(q_point);
        longnumber tt(t);
        ellpoint::kmult(big_r, tt, dom, 0);
        sig.r.assign(big_r.x, 0);
        longnumber r_mod(sig.r);
        r_mod.reduce(q);
        if (big_r.neutral || r_mod.setsize(1) == 0 || !t.modinverse(tinv, q))
            continue;
        tinv.reduce(q);
        sig.s.assign(r_mod, 0);
        sig.s.multmodul_s(tinv, q);
        return sig;
    }
}

// A random signing key k and r = x(k G), unreduced.
void draw_key_and_r(const ellipdomain& dom, longnumber& k, longnumber& r)
{
    EXPECT_TRUE(draw_ephemeral_key(k, dom.q_modul));
    ellpoint big_r(dom.d0);
    longnumber kk(k);
    ellpoint::kmult(big_r, kk, dom, 0);
    r.assign(big_r.x, 0);
}

// For a public point of order 2 (or one the formulas treat so): R = k G,
// s = h / k, so that u1 = k; the sum is R whenever u2 = r k / h is even.
signature order2_forgery(const ellipdomain& dom, const longnumber& h_in)
{
    const longnumber& q = dom.q_modul;
    longnumber h(h_in), hinv(8);
    h.reduce(q);
    EXPECT_TRUE(h.modinverse(hinv, q));
    hinv.reduce(q);
    signature sig;
    for (;;) {
        longnumber k(8), kinv(8);
        draw_key_and_r(dom, k, sig.r);
        longnumber u2(sig.r);
        u2.reduce(q);
        u2.multmodul_s(k, q);
        u2.multmodul_s(hinv, q);
        if (u2.setsize(1) == 0 || u2.testbit(0) || !k.modinverse(kinv, q))
            continue;
        kinv.reduce(q);
        sig.s.assign(h, 0);
        sig.s.multmodul_s(kinv, q);
        return sig;
    }
}

// A signature of digest h under the scalar d, with a random key, as a signer holding d makes it.
signature signature_with(const ellipdomain& dom, const longnumber& d, const longnumber& h)
{
    const longnumber& q = dom.q_modul;
    signature sig;
    for (;;) {
        longnumber k(8), kinv(8);
        draw_key_and_r(dom, k, sig.r);
        longnumber hh(h);
        if (k.modinverse(kinv, q) && (kinv.reduce(q), sign_equation(sig.s, d, sig.r, hh, kinv, q)))
            return sig;
    }
}

// A short document in dir, by its name.
wxString note_file(const temp_dir& dir)
{
    const std::string path = dir.file("note.txt");
    write_bytes(path, "pay the bearer");
    return wxString(path);
}

// One verifier under test, with the digest it takes of a file.
struct verifier {
    std::string name;
    std::function<bool(const wxString&, ellipdomain&, const ellpoint&, const signature&)> verify;
    std::function<bool(longnumber&, const wxString&, const ellipdomain&)> digest;
};

std::vector<verifier> all_verifiers()
{
    std::vector<verifier> out;
    for (const wxString& hash : sign_hash_names()) {
        out.push_back({"ell_verify " + hash.ToStdString(),
                       [hash](const wxString& f, ellipdomain& dom, const ellpoint& q,
                              const signature& sig) {
                           return ell_verify(f, dom, q, sig.r, sig.s, hash, false);
                       },
                       [hash](longnumber& h, const wxString& f, const ellipdomain&) {
                           return sign_digest(h, f, hash, digest_caller::verify, false) ==
                                  digest_result::ok;
                       }});
    }
    auto fixed_digest = [](longnumber& h, const wxString& f, const ellipdomain& dom) {
        longnumber q(dom.q_modul);
        q.setsize(1);
        return fixed_length_digest(h, f, q.len - 1);
    };
    out.push_back({"ell_verify_fixed",
                   [](const wxString& f, ellipdomain& dom, const ellpoint& q, const signature& sig) {
                       return ell_verify_fixed(f, dom, q, sig.r, sig.s);
                   },
                   fixed_digest});
    out.push_back({"ell_verify_old",
                   [](const wxString& f, ellipdomain& dom, const ellpoint& q, const signature& sig) {
                       return ell_verify_old(f, dom, q, sig.r, sig.s);
                   },
                   fixed_digest});
    return out;
}

// A file name longer than the digests accept (800 characters), that exists.
std::string over_long_name(const temp_dir& dir)
{
    std::string path = dir.path();
    while (path.size() < 760)
        path += "/" + std::string(60, 'd');
    EXPECT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0);
    path += "/" + std::string(80, 'f');
    write_bytes(path, "a letter under a very long name");
    return path;
}

// A regular file that cannot be opened for reading: mode 0 for an ordinary
// user, a write-only kernel file for root; "" when there is none.
std::string unopenable_file(const temp_dir& dir)
{
    if (geteuid() != 0) {
        const std::string path = dir.file("locked.txt");
        write_bytes(path, "no one may read this");
        chmod(path.c_str(), 0);
        return path;
    }
    const char* write_only = "/sys/bus/pci/rescan";
    return access(write_only, F_OK) == 0 ? write_only : "";
}

// A socket: no one can open it as a file (root neither).
std::string socket_file(const temp_dir& dir)
{
    const std::string path = dir.file("sock");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    return path;
}

TEST(VerifyForgery, AFailedDigestNeverLetsAKeylessSignatureThrough)
{
    temp_dir dir;
    struct cause {
        const char* what;
        std::string path;
    };
    std::vector<cause> causes = {
        {"name over 800 characters", over_long_name(dir)},
        {"socket", socket_file(dir)},
        // Opens for root, then every read fails; an ordinary user cannot open it.
        {"file whose read fails", "/proc/self/clear_refs"},
    };
    const std::string unopenable = unopenable_file(dir);
    if (!unopenable.empty())
        causes.push_back({"file that cannot be opened", unopenable});
    ellipdomain dom;
    const sign_key key = make_sign_key(dom);
    const size_t verifier_count = all_verifiers().size();
    for (const cause& c : causes) {
        const wxString file(c.path);
        std::set<std::string> failing;
        for (const verifier& v : all_verifiers()) {
            SCOPED_TRACE(std::string(c.what) + ", " + v.name);
            longnumber h(8);
            bool digest_ok, verified;
            const signature sig = keyless_forgery(dom, key.q);
            {
                stdout_capture quiet; // the digests report their own failures
                digest_ok = v.digest(h, file, dom);
                verified = v.verify(file, dom, key.q, sig);
            }
            if (digest_ok)
                continue; // this digest takes this file: no failure to test
            failing.insert(v.name);
            longnumber zero(8);
            ASSERT_TRUE(equation_holds(dom, key.q, zero, sig)); // it would pass with h = 0
            EXPECT_FALSE(verified);
        }
        // The cases must reach the digests they are meant for.
        SCOPED_TRACE(c.what);
        if (c.path.size() > 800) {
            for (const char* name : {"sha2", "sha4", "JH", "skein"})
                EXPECT_EQ(failing.count(std::string("ell_verify ") + name), 1u) << name;
        } else {
            // skein takes a file that reads as empty
            EXPECT_GE(failing.size(), verifier_count - 1);
        }
    }
}

TEST(VerifyForgery, PublicPointsOutsideTheGroupAreRefused)
{
    temp_dir dir;
    const wxString file = note_file(dir);
    ellpoint zero_unmarked;
    zero_unmarked.neutral = 0; // (0, 0) as a point: on no built-in curve
    struct row {
        const char* what;
        ellipdomain dom;
        ellpoint q;
    } rows[] = {
        {"(0, 0) unmarked on p256r1", ellipdomain(), zero_unmarked},
        {"point of order 2 on the toy domain", toy_domain(), toy_order2_point()},
        {"neutral point", ellipdomain(), ellpoint()},
    };
    for (row& r : rows) {
        for (const verifier& v : all_verifiers()) {
            SCOPED_TRACE(std::string(r.what) + ", " + v.name);
            longnumber h(8);
            bool digest_ok;
            {
                stdout_capture quiet;
                digest_ok = v.digest(h, file, r.dom);
            }
            if (!digest_ok)
                continue; // no 1-byte fixed digest (toy order): failed digests are the test above
            longnumber h_mod(h);
            h_mod.reduce(r.dom.q_modul);
            if (h_mod.setsize(1) == 0)
                continue; // a digest 0 mod q on the toy order: no forgery of this shape
            const signature sig = order2_forgery(r.dom, h);
            if (!r.q.neutral) {
                ASSERT_TRUE(equation_holds(r.dom, r.q, h, sig));
            }
            bool verified;
            {
                stdout_capture quiet;
                verified = v.verify(file, r.dom, r.q, sig);
            }
            EXPECT_FALSE(verified);
        }
    }
}

// Real signatures under the keys everyone holds: d = 1 (Q = G) and d = q - 1
// (Q = -G). Anyone can make them, so no verifier may call them verified.
TEST(VerifyForgery, SignaturesUnderGAndMinusGAreRefused)
{
    temp_dir dir;
    const wxString file = note_file(dir);
    ellipdomain dom;
    const longnumber& q = dom.q_modul;
    longnumber minus_one(8);
    minus_one.subtrmodul(hexnum("1"), q);
    minus_one.setsize(1);
    for (const longnumber& d : {hexnum("1"), minus_one}) {
        ellpoint big_q(dom.d0);
        longnumber dd(d);
        ellpoint::kmult(big_q, dd, dom, 0);
        for (const verifier& v : all_verifiers()) {
            SCOPED_TRACE((d.compare(hexnum("1")) == 0 ? "G, " : "-G, ") + v.name);
            longnumber h(8);
            {
                stdout_capture quiet;
                ASSERT_TRUE(v.digest(h, file, dom));
            }
            const signature sig = signature_with(dom, d, h);
            ASSERT_TRUE(equation_holds(dom, big_q, h, sig)); // a valid signature
            stdout_capture quiet;
            EXPECT_FALSE(v.verify(file, dom, big_q, sig));
        }
    }
}

} // namespace

// The group check remembers a point found in the group; the answer must
// never reach another point or a domain that differs in any number.
TEST(VerifyForgery, RememberedGroupCheckIsKeyedByPointAndDomain)
{
    ellipdomain toy = toy_domain(); // cofactor 2: the check multiplies
    const ellpoint g(toy.d0);
    ellpoint order2 = toy_order2_point();
    ellpoint mixed(g); // of order 2q: on the curve, outside G's group
    mixed.add(order2, toy);
    ASSERT_FALSE(mixed.neutral);
    ASSERT_EQ(mixed.on_curve(toy), 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(point_in_base_group(g, toy));
        EXPECT_FALSE(point_in_base_group(order2, toy));
        EXPECT_FALSE(point_in_base_group(mixed, toy));
    }
    // The same numbers but another q: G's remembered answer does not carry over.
    ellipdomain other_q = toy_domain();
    other_q.q_modul.setint(1009);
    EXPECT_FALSE(point_in_base_group(g, other_q));
    EXPECT_TRUE(point_in_base_group(g, toy));
}
