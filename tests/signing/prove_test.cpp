// Proving a signature file against a key, as a table, and the key handlers'
// refusals: forged or trivial points, unknown domains, a crafted domain that
// borrows a known name.
#include <gtest/gtest.h>

#include "bignum/longnumber.h"
#include "core/question.h"
#include "ecc/keys/current_objects.h"
#include "ecc/domains/domain_files.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/signature_file.h"
#include "keystore/load_by_id.h"
#include "keystore/pell_file.h"
#include "tests/keystore/store_fixture.h"
#include "signing/key_handlers.h"
#include "signing/prove.h"
#include "tests/support/test_util.h"

#include <functional>

namespace {

// Takes a const number and converts a local copy, so callers keep their value. A failed conversion
// is recorded as a test failure but does not stop the test, and whatever text came out is still
// returned.
wxString hex_of(const longnumber& n)
{
    longnumber c(n);
    wxString out;
    EXPECT_TRUE(c.to_hex(out, 0));
    return out;
}

// A document in its own temporary folder, a fresh key pair and a matching signature beside it at
// doc + ".ecsg". The tests start from this valid set and then spoil one thing, so a refusal can be
// traced to that one change.
struct signed_doc {
    temp_dir dir;
    std::string doc;
    ellipdomain dom; // "p256r1", the current domain and not in domain_list
    longnumber d{8};
    ellpoint q;

    // The order matters: sign() hashes the file and uses d, so the document has to be written and
    // the scalar drawn before the last line. The point q is not needed for signing, only for the
    // input handed to the prover.
    explicit signed_doc(size_t size = 100, const char* hash = "sha2")
    {
        doc = dir.file("doc.bin");
        write_bytes(doc, std::string(size, 'a'));
        // Redraws while the scalar counts as publicly known. A scalar of 1 would make q the base
        // point itself, and the order minus 1 its negation; the table below expects both to be
        // rejected as keys, so such a draw would break the rows that should verify.
        do {
            EXPECT_TRUE(draw_ephemeral_key(d, dom.q_modul));
        } while (is_publicly_known_scalar(d, dom.q_modul));
        q = dom.d0;
        // q starts as the base point and is multiplied in place to d times that point. The factor
        // goes in as the copy k, which leaves d as the value that sign() uses afterwards.
        longnumber k(d);
        ellpoint::kmult(q, k, dom, 0);
        sign(hash);
    }
    // Signs the document as it is on disk now and replaces the signature file, so a case can call
    // it again with another hash name. A failed ASSERT leaves only this function: the caller, the
    // constructor included, carries on with whatever file is there.
    void sign(const char* hash)
    {
        longnumber r(8), s(8);
        wxString h(hash);
        ASSERT_EQ(ell_sign(wxString(doc), dom, d, r, s, h, false, false, nullptr), 0);
        std::string text;
        ASSERT_TRUE(signature_text(dom.name, r, s, h, text));
        write_bytes(doc + ".ecsg", text);
    }
    // Builds a new matching input from the fixture on each call. A case may therefore change its
    // own input freely, and the table loop can call this again to learn what the unchanged key
    // looked like.
    prove_input input() const
    {
        prove_input in;
        in.file = wxString(doc);
        in.signature_file = wxString(doc + ".ecsg");
        in.key_domain = dom.name;
        in.ax = hex_of(q.x);
        in.ay = hex_of(q.y);
        in.work_point = q;
        return in;
    }
};

struct prove_case {
    const char* name;
    size_t size;
    // Runs after the document has been signed and the input built, and before the proof. It may
    // change the files on disk, the input or both.
    std::function<void(signed_doc&, prove_input&)> change;
    prove_outcome expect;
    // Combined with the file size in the loop, so a row of 100 bytes marked true still expects
    // false as long as prove_direct_max_bytes is at least 100.
    bool in_worker;
    const char* message; // expected in what was shown, or null
};

TEST(Prove, Table)
{
    // Preconditions of the table: rows that verify must find "p256r1" through the current domain.
    // If another test left the name in domain_list, they would no longer show that the current
    // domain is enough.
    ASSERT_EQ(cur_domain.name, "p256r1");
    ASSERT_LT(domain_list.index_of("p256r1"), 0); // the current domain alone
    const auto none = [](signed_doc&, prove_input&) {};
    const prove_case cases[] = {
        {"valid", 100, none, prove_outcome::verified, true, "Verified!"},
        {"2,000,000 bytes in the worker", 2000000, none, prove_outcome::verified, true, nullptr},
        {"2,000,001 bytes directly", 2000001, none, prove_outcome::verified, false,
         "File is longer than 2 MB."},
        {"one byte changed", 100,
         [](signed_doc& s, prove_input&) { write_bytes(s.doc, std::string(99, 'a') + "b"); },
         prove_outcome::rejected, true, "Rejected!"},
        {"no Hash: line: read as Csqdjv_3_7, which binds no length", 100,
         [](signed_doc& s, prove_input&) {
             // Signs with the very hash that the reader assumes when the line is missing, then
             // cuts the file just before "\nHash:". The values r and s are thus genuine for that
             // hash, and the rejection comes from the hash name instead of a mismatch.
             s.sign("Csqdjv_3_7");
             std::string t = read_bytes(s.doc + ".ecsg");
             write_bytes(s.doc + ".ecsg", t.substr(0, t.find("\nHash:")));
         },
         prove_outcome::rejected, false, "\"Csqdjv_3_7\" cannot prove a document"},
        {"JH passes the name check", 100, [](signed_doc& s, prove_input&) { s.sign("JH"); },
         prove_outcome::verified, true, nullptr},
        {"unknown hash name", 100,
         [](signed_doc& s, prove_input&) {
             std::string t = read_bytes(s.doc + ".ecsg");
             write_bytes(s.doc + ".ecsg", t.substr(0, t.find("Hash:")) + "Hash: md5 ");
         },
         prove_outcome::rejected, false, "warning: unknown Hash specifier!"},
        {"domain names differing in case", 100,
         [](signed_doc&, prove_input& in) { in.key_domain = "P256r1"; }, prove_outcome::stopped,
         false, "Domain name conflict!"},
        {"unknown domain", 100,
         [](signed_doc& s, prove_input& in) {
             // Both the file and the input get the new name, so the comparison of the two names
             // passes and the check reaches the domain lookup. The text from "\n r:" onwards is
             // kept, which leaves r and s readable.
             std::string t = read_bytes(s.doc + ".ecsg");
             write_bytes(s.doc + ".ecsg", "Domnam: elsewhere" + t.substr(t.find("\n r:")));
             in.key_domain = "elsewhere";
         },
         prove_outcome::stopped, false, "CAN NOT VERIFY !"},
        {"key off its curve", 100,
         [](signed_doc&, prove_input& in) { in.ay = in.ay + "01"; }, prove_outcome::rejected,
         false, "will not even try to verify!"},
        {"the base point as key", 100,
         [](signed_doc& s, prove_input& in) {
             // The base point belongs to the private scalar 1, which everybody knows, so a
             // signature under it would say nothing about who signed.
             in.ax = hex_of(s.dom.d0.x);
             in.ay = hex_of(s.dom.d0.y);
         },
         prove_outcome::rejected, false, "will not even try to verify!"},
        {"the negated base point as key", 100,
         [](signed_doc& s, prove_input& in) {
             // Computes zero minus y modulo the field prime, which turns (x, y) into (x, -y). With
             // a prime of 23, a y of 7 would become 16. The result lies on the curve, so a curve
             // test alone would let it through.
             longnumber y(8);
             y.subtrmodul(s.dom.d0.y, s.dom.modul);
             in.ax = hex_of(s.dom.d0.x);
             in.ay = hex_of(y);
         },
         prove_outcome::rejected, false, "will not even try to verify!"},
        {"file missing", 100, [](signed_doc& s, prove_input&) { std::remove(s.doc.c_str()); },
         prove_outcome::stopped, false, "does not exist !?!??"},
        {"signature file missing", 100,
         [](signed_doc& s, prove_input&) { std::remove((s.doc + ".ecsg").c_str()); },
         prove_outcome::stopped, false, "ECCS-Signature-File does not exist"},
        {"signature name over 800", 100,
         [](signed_doc&, prove_input& in) { in.signature_file = wxString(std::string(801, 'x')); },
         prove_outcome::stopped, false, "longer than 800 characters"},
        {"r unreadable", 100,
         [](signed_doc& s, prove_input&) { write_bytes(s.doc + ".ecsg", "Domnam: p256r1\n s: 1"); },
         prove_outcome::stopped, false, "Parameter r read error"},
    };
    // Each row gets its own signed_doc, so files removed or rewritten by one row cannot reach the
    // next. The capture begins after the change, and shown therefore holds what the proof itself
    // printed.
    for (const prove_case& c : cases) {
        SCOPED_TRACE(c.name);
        signed_doc s(c.size);
        prove_input in = s.input();
        c.change(s, in);
        stdout_capture out;
        const prove_report r = prove_signature_file(in);
        const std::string shown = out.text();
        EXPECT_EQ(r.outcome, c.expect) << shown;
        // The thread is compared only where the proof was not stopped and the key is still the
        // signer's. Rows that replace ax or ay, such as the base point, skip this check.
        if (c.expect != prove_outcome::stopped && in.ay == s.input().ay && in.ax == s.input().ax) {
            // Small files are verified on the calling thread.
            EXPECT_EQ(r.in_worker, c.in_worker && c.size > size_t(prove_direct_max_bytes));
        }
        if (c.message) {
            EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        }
        // 2,000,000 bytes is the largest size without the notice; the next row, one byte longer,
        // expects it. Together they pin the limit to the byte.
        if (c.size == 2000000) {
            EXPECT_EQ(shown.find("File is longer than"), std::string::npos);
        }
    }
}

TEST(KeyHandlers, ImportRefusesTrivialAndForeignKeys)
{
    signed_doc s;
    // A recognisable starting key. After a refused import the working key must still carry the ID
    // "before", which shows that nothing was taken over from the file.
    const ell_pubkey before(s.q, "p256r1", "before", "Before");
    struct import_case {
        const char* name;
        ellpoint point;
        const char* domain;
        bool accepted;
    };
    // Keeps x and adds one to y. For a given x the curve has just y and its negation, so the sum
    // misses the curve for practically any drawn key.
    ellpoint off(s.q);
    off.y.increment();
    const import_case cases[] = {
        {"a signer's key", s.q, "p256r1", true},
        {"the base point", s.dom.d0, "p256r1", false},
        {"off the curve", off, "p256r1", false},
        {"unknown domain", s.q, "nowhere", false},
    };
    for (const import_case& c : cases) {
        SCOPED_TRACE(c.name);
        ell_pubkey key(c.point, c.domain, "k1", "Key_Holder");
        const std::string pell = s.dir.file("k.pell");
        // The export has to succeed for the bad keys as well, so that the refusal below can come
        // from the import alone.
        ASSERT_EQ(export_stored_pubkey(key, wxString(pell)), 1);
        ell_pubkey work;
        work.assign(&before);
        stdout_capture out;
        EXPECT_EQ(import_key_file(work, wxString(pell)), c.accepted);
        out.text();
        EXPECT_EQ(work.id, c.accepted ? "k1" : "before");
        if (c.accepted) {
            EXPECT_EQ(cur_pubkey.id, "k1");
        }
    }
    ell_pubkey work;
    work.assign(&before);
    stdout_capture out;
    EXPECT_FALSE(import_key_file(work, "")); // a cancelled selector
    EXPECT_NE(out.text().find("Rejecting key!"), std::string::npos);
    EXPECT_EQ(work.id, "before");
}

TEST(KeyHandlers, StoreRefusesBeforeAnyList)
{
    signed_doc s;
    ell_pubkey work;
    {
        // The current domain is not enough: storing needs a listed domain.
        stdout_capture out;
        // Blanks in the ID and the name become underscores even though the key is then refused:
        // the working key is filled in before the domain is looked up.
        EXPECT_FALSE(store_key(work, "k 1", "Two Words", "p256r1", hex_of(s.q.x), hex_of(s.q.y)));
        EXPECT_NE(out.text().find("CAN NOT Validate Key"), std::string::npos);
        EXPECT_EQ(work.name, "Two_Words");
        EXPECT_EQ(work.id, "k_1");
    }
    // With the domain listed, the lookup succeeds and the following cases get as far as the checks
    // of the point and the ID.
    ASSERT_EQ(domain_list.add(&s.dom, false), 1);
    struct store_case {
        const char* name;
        wxString id, ax, ay;
        const char* message;
    };
    // The off-curve row passes x for both coordinates. The last row has a good point and an ID of
    // 201 characters, so its refusal concerns the ID alone.
    const store_case cases[] = {
        {"base point", "k2", hex_of(s.dom.d0.x), hex_of(s.dom.d0.y), "will not store!"},
        {"off curve", "k3", hex_of(s.q.x), hex_of(s.q.x), "will not store!"},
        {"ID over the list's width", wxString(std::string(201, 'i')), hex_of(s.q.x),
         hex_of(s.q.y), "ID"},
    };
    for (const store_case& c : cases) {
        SCOPED_TRACE(c.name);
        stdout_capture out;
        EXPECT_FALSE(store_key(work, c.id, "Holder", "p256r1", c.ax, c.ay));
        EXPECT_NE(out.text().find(c.message), std::string::npos);
    }
    // domain_list is shared by the whole test program, and the proof table asserts that "p256r1"
    // is not in it, so the entry has to go again.
    domain_list.remove_by_name("p256r1");
}

TEST(KeyHandlers, StoredKeyReadsBackAndProves)
{
    key_store store("  ", "  ", "  ", "  ");
    signed_doc s;
    ASSERT_EQ(domain_list.add(&s.dom, false), 1);
    ell_pubkey work;
    {
        stdout_capture out;
        EXPECT_TRUE(store_key(work, "signer 9", "Two Words", "p256r1", hex_of(s.q.x), hex_of(s.q.y)))
            << out.text();
    }
    ell_pubkey loaded;
    // The key is looked up as "signer_9", the form in which "signer 9" was stored. The coordinates
    // for the proof below are then taken from the loaded key, so a value damaged on the way to the
    // lists and back would make the proof fail.
    ASSERT_EQ(load_pubkey_by_id(loaded, "signer_9"), 1);
    EXPECT_EQ(loaded.domname, "p256r1");
    prove_input in = s.input();
    in.ax = hex_of(loaded.a.x);
    in.ay = hex_of(loaded.a.y);
    {
        stdout_capture out;
        EXPECT_EQ(prove_signature_file(in).outcome, prove_outcome::verified);
    }
    {
        // The same ID again: refused, the lists as they were.
        const std::string before = store.plain(key_list::public_keys);
        stdout_capture out;
        EXPECT_FALSE(store_key(work, "signer 9", "Other", "p256r1", hex_of(s.q.x), hex_of(s.q.y)));
        EXPECT_NE(out.text().find("already in use"), std::string::npos);
        EXPECT_EQ(store.plain(key_list::public_keys), before);
    }
    domain_list.remove_by_name("p256r1");
}

TEST(KeyHandlers, SystemDomainOnlyWhenSoundAndNotBorrowingAName)
{
    temp_dir dir;
    // load_system_domain replaces the global cur_domain, and the test redirects the global
    // key_tray_dir. Both are saved here and put back at the end for the tests that follow.
    const wxString saved_tray = key_tray_dir;
    key_tray_dir = wxString(dir.path() + "/");
    ellipdomain saved(cur_domain);
    ellipdomain crafted;
    crafted.set_stretchdom_253();

    crafted.name = "p256r1"; // a known name with other numbers
    ASSERT_EQ(write_domfile(crafted), 1);
    {
        stdout_capture out;
        EXPECT_FALSE(load_system_domain(wxString(dir.path() + "/p256r1.ell")));
        EXPECT_NE(out.text().find("other numbers"), std::string::npos);
    }
    EXPECT_TRUE(same_domain_numbers(cur_domain, saved));

    crafted.name = "own_domain";
    ASSERT_EQ(write_domfile(crafted), 1);
    {
        // cut short: the old domain stays
        std::string t = read_bytes(dir.path() + "/own_domain.ell");
        // Half of a file that is valid as a whole, so the refusal is due to the missing rest and
        // not to the domain's numbers.
        write_bytes(dir.path() + "/cut.ell", t.substr(0, t.size() / 2));
        stdout_capture out;
        EXPECT_FALSE(load_system_domain(wxString(dir.path() + "/cut.ell")));
        out.text();
        EXPECT_EQ(cur_domain.name, "p256r1");
    }
    {
        stdout_capture out;
        EXPECT_FALSE(load_system_domain(wxString(dir.path() + "/" + std::string(801, 'n'))));
        EXPECT_NE(out.text().find("longer than 800"), std::string::npos);
        EXPECT_FALSE(load_system_domain(wxString(dir.path() + "/none.ell")));
    }
    {
        stdout_capture out;
        // The same numbers that were refused under the name "p256r1" are accepted under a name of
        // their own, so the earlier refusal was about the borrowed name.
        EXPECT_TRUE(load_system_domain(wxString(dir.path() + "/own_domain.ell")));
        EXPECT_NE(out.text().find("d0 is in elliptic curve!"), std::string::npos);
    }
    EXPECT_EQ(cur_domain.name, "own_domain");
    cur_domain.assign(saved);
    key_tray_dir = saved_tray;
}

} // namespace
