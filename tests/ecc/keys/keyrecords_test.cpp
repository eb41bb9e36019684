// Key records, the import check and the process-wide records.
#include "ecc/keys/current_objects.h"
#include "ecc/curve/ecc_random.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/curve/projpoint.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <set>

// A default record holds a real point, the current base point, under a domain name that cannot be
// resolved, so accept refuses it before the point could matter. assign has to carry the neutral
// flag along with the names, and reports a null source by returning 0.
TEST(PublicKey, PlaceholderAndSet)
{
    ell_pubkey key;
    EXPECT_EQ(key.domname, "empty");
    EXPECT_EQ(key.id, "Trivial");
    EXPECT_EQ(key.name, "Do_not_use_this_Trivial_Key");
    EXPECT_EQ(key.a.identical(cur_domain.d0), 1);
    EXPECT_EQ(key.accept(false), 0); // no domain is named "empty"
    ell_pubkey other;
    EXPECT_EQ(other.set(ellpoint(), "d", "i", "n"), 1);
    EXPECT_EQ(key.assign(&other), 1);
    EXPECT_EQ(key.domname, "d");
    EXPECT_EQ(key.a.neutral, 1);
    EXPECT_EQ(key.assign(nullptr), 0);
}

namespace {

ellpoint times(const ellpoint& p, uint32_t k, const ellipdomain& dom)
{
    // kmult multiplies in place, so it works on a copy and p stays usable. k may exceed the order:
    // with q = 1511, 1512 G is G again.
    ellpoint r(p);
    longnumber n(8);
    n.setint(k);
    n.setsize(1);
    ellpoint::kmult(r, n, dom, 0);
    return r;
}

// -P: the same x, p - y.
ellpoint negated(const ellpoint& p, const ellipdomain& dom)
{
    longnumber y(8);
    // y starts at zero, so subtracting modulo p leaves p - y. For the toy base point that is 3011
    // - 1710 = 1301.
    y.subtrmodul(p.y, dom.modul);
    y.setsize(1);
    return ellpoint(p.x, y);
}

// A small number plus the toy modulus: the same residue, spelt unreduced.
longnumber plus_toy_p(const longnumber& v)
{
    longnumber w(v);
    w.setsize(1);
    uint32_t n = 0;
    // The digits are bytes with the least significant first, so the value is folded together from
    // the top. A reduced toy coordinate plus 3011 stays below 6022, far inside 32 bits; x = 743
    // becomes 3754.
    for (uint32_t i = w.len; i-- > 0;)
        n = n * 256 + w.digits[i];
    longnumber out(8);
    out.setint(n + 3011);
    out.setsize(1);
    return out;
}

} // namespace

TEST(PublicKey, TheOnePointCheck)
{
    ellipdomain toy = toy_domain();
    // A copy of the process-wide domain, so the rows can point at it like at the toy one.
    ellipdomain p256 = cur_domain;
    const ellpoint two_g = times(toy.d0, 2, toy);
    ellpoint mixed(toy.d0), t2(toy_order2_point());
    // G has order 1511 and the added point order 2, so the sum has order 3022: on the curve, but
    // outside the group that G generates.
    mixed.add(t2, toy);
    // Each row names the one fault expected, which also fixes the precedence of the checks: the
    // base point with its x spelt unreduced must come back as not_reduced, not as base_point. 1504
    // G is -7 G, a plain point near the end of the group that has to pass, while 1510 G and 1512 G
    // are -G and G reached by multiplication.
    const struct {
        ellpoint point;
        ellipdomain* dom;
        public_point_fault fault;
    } rows[] = {
        {two_g, &toy, public_point_fault::none},
        {times(toy.d0, 1504, toy), &toy, public_point_fault::none},
        {times(p256.d0, 2, p256), &p256, public_point_fault::none},
        {toy.d0, &toy, public_point_fault::base_point},
        {p256.d0, &p256, public_point_fault::base_point},
        {times(toy.d0, 1512, toy), &toy, public_point_fault::base_point}, // (q + 1) G
        // -G: its scalar q - 1 is as well known as 1.
        {times(toy.d0, 1510, toy), &toy, public_point_fault::base_point},
        {negated(toy.d0, toy), &toy, public_point_fault::base_point},
        {negated(p256.d0, p256), &p256, public_point_fault::base_point},
        {negated(two_g, toy), &toy, public_point_fault::none}, // -2G: no scalar a check can see
        {ellpoint(), &toy, public_point_fault::neutral},
        {ellpoint(two_g.x, hexnum("01")), &toy, public_point_fault::off_curve},
        {ellpoint(plus_toy_p(two_g.x), two_g.y), &toy, public_point_fault::not_reduced},
        {ellpoint(two_g.x, plus_toy_p(two_g.y)), &toy, public_point_fault::not_reduced},
        {ellpoint(plus_toy_p(toy.d0.x), toy.d0.y), &toy, public_point_fault::not_reduced},
        {toy_order2_point(), &toy, public_point_fault::wrong_order},
        {mixed, &toy, public_point_fault::wrong_order},
    };
    int i = 0;
    for (const auto& r : rows) {
        // Compared as integers so that a failure prints readable values; the row number finds the
        // entry in the table.
        EXPECT_EQ(int(public_point_check(r.point, *r.dom)), int(r.fault)) << "row " << i;
        // The yes-or-no form must agree with the detailed one on each row.
        EXPECT_EQ(public_point_usable(r.point, *r.dom), r.fault == public_point_fault::none) << "row " << i;
        ++i;
    }
    // The unreduced spellings are points of the curve all the same.
    ellpoint unreduced(plus_toy_p(two_g.x), two_g.y);
    // This is why the range needs a check of its own: the curve equation holds modulo p and cannot
    // tell x from x + 3011.
    EXPECT_EQ(unreduced.on_curve(toy), 1);
}

TEST(PublicKey, AcceptRefusals)
{
    ellipdomain toy = toy_domain();
    // domain_list is shared by the whole process, so the test starts from an empty list and leaves
    // an empty one. Only the toy domain is added; the "p256r1" rows are resolved through
    // cur_domain.
    domain_list.clear();
    domain_list.add(&toy, false);
    ellpoint order2 = toy_order2_point();
    ellpoint mixed(toy.d0), t2(order2);
    mixed.add(t2, toy); // on the curve, order 2q
    const ellpoint two_g = times(toy.d0, 2, toy);
    // The x of a valid point with a y that does not belong to it.
    ellpoint off(two_g.x, hexnum("01"));
    // One text serves both G and -G, so the message does not tell which of them was offered.
    const char* const base = "key is the domain's base point or its negation, known to everyone\n will not accept key!";
    // The texts are compared character by character, so a change of wording in accept has to be
    // repeated here. An empty message means that nothing may be printed.
    struct row {
        ellpoint point;
        const char* domain;
        int result;
        const char* message;
    } rows[] = {
        {two_g, "toy_3011", 1, ""},
        {two_g, "unknown", 0, "key domain unknown\n will not accept public key!"},
        {toy.d0, "toy_3011", 0, base},
        {ellpoint(), "toy_3011", 0, "Public key is neutral elementn\n will not accept key!"},
        {off, "toy_3011", 0, "key is incompatible with own domain\n will not accept key!"},
        {ellpoint(plus_toy_p(two_g.x), two_g.y), "toy_3011", 0,
         "key is incompatible with own domain\n will not accept key!"},
        {order2, "toy_3011", 0, "key is not of the domain's group order\n will not accept key!"},
        {mixed, "toy_3011", 0, "key is not of the domain's group order\n will not accept key!"},
        {cur_domain.d0, "p256r1", 0, base},
        {negated(toy.d0, toy), "toy_3011", 0, base},
        {negated(cur_domain.d0, cur_domain), "p256r1", 0, base},
        {times(cur_domain.d0, 2, cur_domain), "p256r1", 1, ""},
    };
    for (const row& r : rows) {
        ell_pubkey key(r.point, r.domain, "id", "holder");
        // show may decide only about the message: the result has to be the same in both passes.
        // The capture is created anew in each pass, so the silent one is checked on its own.
        for (bool show : {false, true}) {
            stdout_capture out;
            EXPECT_EQ(key.accept(show), r.result) << r.message;
            // The box is captioned "Message"; headless it prints caption and text.
            const std::string expected = *r.message ? std::string("Message\n") + r.message : "";
            EXPECT_EQ(out.text(), show ? expected : "");
        }
        // The check leaves the record's point as it was.
        EXPECT_EQ(key.a.identical(r.point), 1);
    }
    domain_list.clear();
}

TEST(PrivateKey, PlaceholderAndStartUpKeyAreKnown)
{
    ell_privkey placeholder;
    // The scalar is spelt out here instead of taken from its constant, so a change of that
    // constant is noticed.
    EXPECT_EQ(hexof(placeholder.d), "07c3e91a04b26f58e2");
    EXPECT_EQ(placeholder.domname, cur_domain.name);
    EXPECT_EQ(placeholder.id, "BSE");
    EXPECT_EQ(placeholder.name, "Mad_Cow_Desease");
    // The placeholder carries no usable public point: a is the neutral element.
    EXPECT_EQ(placeholder.a.neutral, 1);
    EXPECT_TRUE(placeholder.publicly_known());
    EXPECT_EQ(placeholder.d.secret, 1);

    EXPECT_TRUE(cur_privkey.publicly_known());
    EXPECT_EQ(cur_privkey.id, startup_key_label);
    EXPECT_EQ(cur_privkey.name, startup_key_label);
    EXPECT_EQ(cur_privkey.domname, "p256r1");
    std::string x, y;
    longnumber d;
    d.setint(startup_key_scalar);
    // Without a working openssl this comparison is skipped, and the rest of the test still runs.
    if (openssl_public_point(cur_domain, d, x, y)) {
        EXPECT_EQ(hexof(cur_privkey.a.x, 32), x);
        EXPECT_EQ(hexof(cur_privkey.a.y, 32), y);
    }
    // The threaded construction gives the same point.
    ell_privkey threaded(startup_key_scalar, cur_domain, "x", "x", 1);
    EXPECT_EQ(threaded.a.identical(cur_privkey.a), 1);
}

TEST(PrivateKey, SetAssignAndTheKnownMark)
{
    ellipdomain dom;
    longnumber real;
    // A fresh scalar below the order, standing for a real key. The odds of drawing one of the
    // known scalars are negligible.
    ASSERT_EQ(random_scalar(real, dom.q_modul), 1);
    ell_privkey key;
    ellpoint before(key.a);
    // The record starts as the placeholder and is therefore known; set with a fresh scalar must
    // take that mark away, and the later calls must bring it back.
    EXPECT_EQ(key.set(real, "p256r1", "kid", "me"), 1);
    EXPECT_FALSE(key.publicly_known());
    EXPECT_EQ(key.a.identical(before), 1); // set leaves the point to the caller
    EXPECT_EQ(key.d.compare(real), 0);
    EXPECT_EQ(key.d.secret, 1);
    key.set(hexnum(placeholder_scalar_hex), "p256r1", "kid", "me");
    EXPECT_TRUE(key.publicly_known());
    key.set(hexnum("ffffffff"), "p256r1", "kid", "me");
    EXPECT_TRUE(key.publicly_known());

    // assign from the placeholder: its scalar, "BSE", the neutral point, known
    ell_privkey made(real, dom, "kid", "me");
    EXPECT_FALSE(made.publicly_known());
    ell_privkey placeholder;
    made.assign(placeholder);
    EXPECT_EQ(hexof(made.d), "07c3e91a04b26f58e2");
    EXPECT_EQ(made.id, "BSE");
    EXPECT_EQ(made.a.neutral, 1);
    EXPECT_TRUE(made.publicly_known());
    EXPECT_EQ(made.d.secret, 1);
}

TEST(PrivateKey, TheMarkFollowsAScalarWrittenStraightIn)
{
    // The key store fills records field by field: a known scalar written
    // into a record marked secret is still known, and the other way round.
    ellipdomain dom;
    longnumber real;
    ASSERT_EQ(random_scalar(real, dom.q_modul), 1);
    ell_privkey key(real, dom, "kid", "me");
    ASSERT_FALSE(key.publicly_known());
    // Writing to d goes past set, so nothing updates the mark. publicly_known has to look at the
    // scalar itself to answer correctly.
    key.d.assign(hexnum(placeholder_scalar_hex), 0);
    EXPECT_TRUE(key.publicly_known());
    key.d.setint(startup_key_scalar);
    EXPECT_TRUE(key.publicly_known());
    ell_privkey placeholder;
    // The opposite direction: the scalar is fresh now, but the mark from construction still
    // counts. Only set or assign gives the record a new verdict.
    placeholder.d.assign(real, 0);
    EXPECT_TRUE(placeholder.publicly_known()); // marked at construction: stays refused
}

TEST(PrivateKey, ScalarStaysLockedAndNoOldBytesRemain)
{
    // Every way a scalar enters a record leaves it in locked memory with
    // nothing of the scalar before it in the buffer above the new value.
    ellipdomain dom;
    longnumber big, small;
    ASSERT_EQ(random_scalar(big, dom.q_modul), 1);
    small = hexnum("0123456789ab");
    auto clean_above = [](const longnumber& d) {
        // The trimming is done on a copy, so d keeps its own length. setsize gives the number of
        // digits in use, and everything from there up to the capacity must be zero.
        longnumber copy(d);
        const uint32_t n = copy.setsize(1);
        for (uint32_t i = n; i < d.capacity; ++i)
            if (d.digits[i] != 0)
                return false;
        return d.secret == 1;
    };
    // A long and a short scalar: 0123456789ab fills 6 bytes, so putting it over a 32-byte scalar
    // leaves 26 bytes that have to be wiped.
    ell_privkey with_big(big, dom, "a", "a");
    ell_privkey with_small(small, dom, "b", "b");
    {
        // Each block begins with a fresh copy of the long scalar, so that set, assign and
        // operator= are each tried with old bytes present.
        ell_privkey key(with_big);
        EXPECT_TRUE(clean_above(key.d));
        key.set(small, "p256r1", "b", "b");
        EXPECT_TRUE(clean_above(key.d));
        EXPECT_EQ(key.d.compare(small), 0);
    }
    {
        ell_privkey key(with_big);
        key.assign(with_small);
        EXPECT_TRUE(clean_above(key.d));
        EXPECT_EQ(key.d.compare(small), 0);
    }
    {
        ell_privkey key(with_big);
        key = with_small;
        EXPECT_TRUE(clean_above(key.d));
        ell_privkey placeholder;
        // Now a longer value follows a shorter one: the placeholder takes 9 bytes where 6 were in
        // use.
        key = placeholder;
        EXPECT_TRUE(clean_above(key.d));
    }
    // A scalar moved in from an unlocked number is locked before it is copied.
    ell_privkey key(with_big);
    // Replaces the number, and with it the locked buffer; the assertion makes sure the
    // precondition really holds.
    key.d = longnumber(8);
    ASSERT_EQ(key.d.secret, 0);
    // The detour through hex text gives the same value in a number without the secret mark,
    // whatever mark big has.
    const longnumber unlocked = hexnum(hexof(big));
    ASSERT_EQ(unlocked.secret, 0);
    key.set(unlocked, "p256r1", "a", "a");
    EXPECT_TRUE(clean_above(key.d));
    EXPECT_EQ(key.d.compare(big), 0);
}

TEST(PrivateKey, ProjectiveConstructorMatchesJacobian)
{
    ellipdomain dom;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        // The order of this curve has its top bit, bit 255, set, so a 255-bit scalar is below it
        // without reduction.
        const longnumber d = seeded_scalar(seed, 255);
        ell_privkey older(d, dom, "id", "holder");
        ellpoint expected(dom.d0);
        longnumber k(d);
        // Recomputes the public point from the base point by the other formulas, as the reference
        // for the constructor.
        ellpoint::kmult(expected, k, dom, 0);
        EXPECT_EQ(older.a.identical(expected), 1);
        EXPECT_EQ(older.domname, "p256r1");
    }
}

TEST(ProjectivePoint, AgreesWithJacobianOnToyAndP256)
{
    for (const ellipdomain& dom : {toy_domain(), ellipdomain()}) {
        // The toy curve is walked in steps of 3 up to 3099, past twice its order (3022), so
        // scalars above q are covered too. On the large curve steps of 997 leave four scalars: 0,
        // 997, 1994 and 2991. k = 0 must give the neutral element on both.
        for (uint32_t k = 0; k < 3100; k += (dom.name == "p256r1" ? 997 : 3)) {
            ellpoint a(dom.d0), b(dom.d0);
            longnumber k1, k2;
            k1.setint(k);
            k2.setint(k);
            proj_kmult(a, k1, dom);
            ellpoint::kmult(b, k2, dom, 0);
            ASSERT_EQ(a.neutral, b.neutral) << k;
            // For the neutral element only the flag counts; its coordinates may differ between the
            // two methods.
            if (!a.neutral) {
                EXPECT_EQ(a.identical(b), 1) << k;
            }
        }
        // On the toy curve this scalar is vastly larger than the order; on p256r1 it is an
        // ordinary one.
        const longnumber big = seeded_scalar(5, 255);
        ellpoint a(dom.d0), b(dom.d0);
        longnumber k1(big), k2(big);
        proj_kmult(a, k1, dom);
        ellpoint::kmult(b, k2, dom, 0);
        EXPECT_EQ(a.identical(b), 1);
    }
}

TEST(RandomScalar, StaysInRange)
{
    longnumber bound;
    bound.setint(5);
    std::set<std::string> seen;
    longnumber k;
    // The range is 1 to bound - 1, with both ends included. If the four values are equally likely,
    // 400 draws miss one of them with a chance of about 4 in 10^50.
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(random_scalar(k, bound), 1);
        EXPECT_GT(k.compare(hexnum("00")), 0);
        EXPECT_LT(k.compare(bound), 0);
        seen.insert(hexof(k));
    }
    EXPECT_EQ(seen.size(), 4u); // 1 to 4 all come
    // No scalar lies above 0 and below 1, so the call has to report failure instead of drawing for
    // ever.
    bound.setint(1);
    EXPECT_EQ(random_scalar(k, bound), 0);
}

TEST(ProcessWide, InitialObjectsAndMaintainerKey)
{
    EXPECT_EQ(cur_domain.name, "p256r1");
    EXPECT_EQ(stretch_domain.name, "p256r1");
    EXPECT_EQ(cur_pubkey.id, "Trivial");
    EXPECT_EQ(std::string(placeholder_passphrase_word).size(), 7u);
    // stretch_domain is process-wide and is changed below, so it is saved here and put back at the
    // end. The checks in between are EXPECT, not ASSERT, so the restore is reached even when one
    // fails.
    ellipdomain saved(stretch_domain);
    // Has to come before setup_maintainer_key, whose key is expected on this domain.
    stretch_domain.set_stretchdom_253();
    EXPECT_EQ(setup_maintainer_key(), 1);
    EXPECT_EQ(maint_pubkey.domname, "stretchdom_253");
    EXPECT_EQ(maint_pubkey.id, "master_01");
    EXPECT_EQ(maint_pubkey.name, "Program_Maintainer(Quorvant_maintainers)");
    domain_list.clear();
    // accept looks the domain up by name, and this one is not cur_domain, so it has to be in the
    // list.
    domain_list.add(&stretch_domain, false);
    EXPECT_EQ(maint_pubkey.accept(false), 1); // on the curve, of order q
    domain_list.clear();
    stretch_domain.assign(saved);
}

// The scalars everyone knows, and their negations, which name the negated
// points: a record holding one is known, on every built-in domain (one of
// them cur_domain, the others found in domain_list); a scalar drawn from
// the pool is not.
TEST(PrivateKey, TheKnownScalarsAndTheirNegationsAreKnown)
{
    domain_list.clear();
    std::vector<ellipdomain> domains;
    // The vector is filled completely before any address is taken: a later push_back could move
    // the elements and leave the list with dangling pointers.
    for (const std::string& name : builtin_names())
        domains.push_back(builtin_domain(name));
    for (ellipdomain& dom : domains)
        domain_list.add(&dom, false);
    for (const ellipdomain& dom : domains) {
        SCOPED_TRACE(dom.name.utf8_string());
        const longnumber& q = dom.q_modul;
        // Zero is its own negation and stands alone. The four other scalars bring one each, which
        // makes nine entries per domain.
        std::vector<std::pair<std::string, longnumber>> known{{"0", hexnum("0")}};
        for (const char* hex : {"1", "2", "ffffffff", placeholder_scalar_hex}) {
            longnumber minus(8);
            // minus starts at zero, so this gives q minus the scalar.
            minus.subtrmodul(hexnum(hex), q);
            minus.setsize(1);
            known.emplace_back(hex, hexnum(hex));
            known.emplace_back(std::string("q - ") + hex, minus);
        }
        for (const auto& k : known) {
            // First route: set is given the known scalar and the domain name, which leads to the
            // order needed to recognise q - k.
            ell_privkey key;
            key.set(k.second, dom.name, "kid", "me");
            EXPECT_TRUE(key.publicly_known()) << k.first;
            EXPECT_TRUE(is_publicly_known_scalar(k.second, q)) << k.first;
            // Written straight into a record made secret.
            longnumber secret;
            // Second route: the record first holds a fresh scalar and is not known, then the known
            // one is written over it directly. The answer must follow the new value on this route
            // too.
            ASSERT_EQ(random_scalar(secret, q), 1);
            ell_privkey written;
            written.set(secret, dom.name, "kid", "me");
            ASSERT_FALSE(written.publicly_known());
            written.d.assign(k.second, 0);
            EXPECT_TRUE(written.publicly_known()) << k.first;
        }
        // The negation is found only on the key's own domain: q - 1 of
        // another order is just a large number there.
        longnumber minus_one(8);
        minus_one.subtrmodul(hexnum("1"), q);
        minus_one.setsize(1);
        ell_privkey elsewhere;
        // Picks a domain other than dom, so the key is judged by a different order.
        elsewhere.set(minus_one, dom.name == "p256r1" ? "velmor_768_1" : "p256r1", "kid", "me");
        EXPECT_FALSE(elsewhere.publicly_known());
    }
    // The list was given addresses of elements of domains, so it is emptied before they are
    // destroyed.
    domain_list.clear();
}
