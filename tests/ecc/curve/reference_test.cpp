// The curve arithmetic against outside references: openssl for d G and the
// brainpoolP256r1 parameters, Wycheproof's ECDH vectors, GMP for primality.
#include "ecc/keys/current_objects.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/keys/keyrecords.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/support/test_util.h"

#include <gmp.h>
#include <gtest/gtest.h>

namespace {

std::string strip_zeros(std::string h)
{
    // The last digit is kept, so a zero stays "0" as hexof writes it. hexof otherwise writes whole
    // bytes (five is 05, here 5), so the two forms match only for values whose top byte is at
    // least 10 hex.
    while (h.size() > 1 && h[0] == '0')
        h.erase(0, 1);
    return h;
}

} // namespace

TEST(CurveReference, BuiltInP256r1IsOpensslBrainpoolP256r1)
{
    if (!have_command("openssl"))
        GTEST_SKIP() << "openssl not installed";
    // Explicit encoding makes openssl print the numbers themselves instead of just the curve's
    // name.
    const std::string text =
        run_command("openssl ecparam -name brainpoolP256r1 -param_enc explicit -text -noout");
    ellipdomain dom;
    EXPECT_EQ(dom.name, "p256r1");
    EXPECT_EQ(strip_zeros(openssl_hex_block(text, "Prime:")), hexof(dom.modul));
    EXPECT_EQ(strip_zeros(openssl_hex_block(text, "A:")), hexof(dom.coeff_a));
    EXPECT_EQ(strip_zeros(openssl_hex_block(text, "B:")), hexof(dom.coeff_b));
    EXPECT_EQ(strip_zeros(openssl_hex_block(text, "Order:")), hexof(dom.q_modul));
    // Both coordinates are padded to 32 bytes, as in the uncompressed encoding. The block is not
    // stripped, because that would take the 0 of the leading 04.
    EXPECT_EQ(openssl_hex_block(text, "Generator (uncompressed):"),
              "04" + hexof(dom.d0.x, 32) + hexof(dom.d0.y, 32));
    EXPECT_EQ(dom.d0.neutral, 0);
    EXPECT_EQ(dom.a_minus3, 0);
}

TEST(CurveReference, PublicPointsAgreeWithOpenssl)
{
    if (!have_command("openssl"))
        GTEST_SKIP() << "openssl not installed";
    for (const std::string name : {"p256r1", "stretchdom_253"}) {
        const ellipdomain dom = builtin_domain(name);
        longnumber qm1(dom.q_modul);
        qm1.decrement();
        // Both ends of the range, then bit patterns: 03ff is 1023, ten ones; 0400 is 1024, a
        // single one; 0ee0 is 3808, which signed binary form writes as 4096 - 288.
        std::vector<longnumber> scalars = {hexnum("01"), hexnum("02"), hexnum("03ff"),
                                           hexnum("0400"), hexnum("0ee0"), qm1};
        for (unsigned seed = 1; seed <= 4; ++seed)
            scalars.push_back(seeded_scalar(seed, 250));
        for (const longnumber& d : scalars) {
            std::string x, y;
            ASSERT_TRUE(openssl_public_point(dom, d, x, y)) << name;
            for (unsigned char threaded : {0, 1}) {
                ellpoint point(dom.d0);
                longnumber k(d);
                ellpoint::kmult(point, k, dom, threaded);
                // The width in bytes comes from openssl's own string, so leading zeros in a
                // coordinate do not break the comparison.
                EXPECT_EQ(hexof(point.x, x.size() / 2), x) << name << " d=" << hexof(d);
                EXPECT_EQ(hexof(point.y, y.size() / 2), y) << name << " d=" << hexof(d);
            }
        }
    }
}

namespace {

// The point inside a DER SubjectPublicKeyInfo on brainpoolP256r1:
// uncompressed (04 X Y) or compressed (02/03 X). False for other curves.
bool spki_point(const std::string& der_hex, std::string& x, std::string& y, int& compressed)
{
    const std::string r1_oid = "06092b2403030208010107";
    if (der_hex.find(r1_oid) == std::string::npos)
        return false;
    // A bit string (03) of 42 hex = 66 bytes: 00 for no unused bits, 04, then 32 bytes each of X
    // and Y. Requiring exactly 8 + 128 digits up to the end rules out a chance match inside the
    // coordinates.
    const size_t u = der_hex.rfind("03420004");
    if (u != std::string::npos && der_hex.size() - u == 8 + 128) {
        x = der_hex.substr(u + 8, 64);
        y = der_hex.substr(u + 72, 64);
        compressed = -1;
        return true;
    }
    // Here the length is 22 hex = 34 bytes: the 00, a prefix byte and X. The prefix is left out of
    // the pattern because it may be 02 or 03; y is not set on this path.
    const size_t c = der_hex.rfind("032200");
    if (c != std::string::npos && der_hex.size() - c == 6 + 66) {
        compressed = der_hex[c + 7] == '3' ? 1 : 0; // parity of y
        x = der_hex.substr(c + 8, 64);
        return true;
    }
    return false;
}

} // namespace

TEST(CurveReference, WycheproofSharedSecretsThroughKmult)
{
    const auto vectors = load_ecdh_vectors(test_data("ecc/ecdh_brainpoolP256r1_test.json"));
    ASSERT_EQ(vectors.size(), 804u);
    ellipdomain dom;
    int checked = 0;
    for (const ecdh_vector& v : vectors) {
        // Of the acceptable vectors only those with a compressed point are used; the others are
        // skipped, not counted as failures.
        const bool usable = v.result == "valid" ||
                            (v.result == "acceptable" && has_flag(v, "CompressedPublic"));
        std::string x, y;
        int compressed = -1;
        if (!usable || !spki_point(v.pub, x, y, compressed))
            continue;
        ellpoint point(hexnum(x), hexnum("00"));
        if (compressed >= 0) {
            ASSERT_TRUE(point.solve_y(dom, 1)) << v.id;
            // solve_y picks the root by size, not by parity. As p is odd, y and p - y differ in
            // parity, so a mismatch means the other root is wanted: with p = 11 and y = 4 it is 7.
            if ((point.y.digits[0] & 1) != compressed) {
                longnumber neg(dom.modul);
                neg.subtrmodul(point.y, dom.modul);
                point.y = neg;
            }
        } else {
            point.y = hexnum(y);
        }
        ell_pubkey key(point, dom.name, "peer", "peer");
        EXPECT_EQ(key.accept(false), 1) << "tcId " << v.id;
        for (unsigned char threaded : {0, 1}) {
            // kmult overwrites the point and may reduce the scalar, so both are made afresh for
            // each threaded value.
            ellpoint shared(point);
            longnumber d = hexnum(v.priv);
            ellpoint::kmult(shared, d, dom, threaded);
            EXPECT_EQ(hexof(shared.x, 32), v.shared) << "tcId " << v.id << " " << v.comment;
        }
        ++checked;
    }
    // Skipped vectors raise no error, so without this floor the test would pass even if spki_point
    // recognised nothing.
    EXPECT_GE(checked, 500);
}

TEST(CurveReference, WycheproofInvalidPointsAreRefused)
{
    const auto vectors = load_ecdh_vectors(test_data("ecc/ecdh_brainpoolP256r1_test.json"));
    ellipdomain dom;
    int refused = 0, unsolvable = 0;
    for (const ecdh_vector& v : vectors) {
        std::string x, y;
        int compressed = -1;
        if (v.result != "invalid" || !spki_point(v.pub, x, y, compressed))
            continue;
        if (compressed >= 0) { // an x with no point above it on this curve
            ellpoint point(hexnum(x), hexnum("00"));
            EXPECT_EQ(point.solve_y(dom, 1), 0) << "tcId " << v.id;
            ++unsolvable;
            continue;
        }
        // No curve check happens before this, so accept alone has to turn the point down.
        ell_pubkey key(ellpoint(hexnum(x), hexnum(y)), dom.name, "peer", "peer");
        EXPECT_EQ(key.accept(false), 0) << "tcId " << v.id << " " << v.comment;
        ++refused;
    }
    // Exact counts reveal invalid vectors that were silently skipped or took the other branch.
    EXPECT_EQ(refused, 18);
    EXPECT_EQ(unsolvable, 5);
}

namespace {

bool gmp_prime(const longnumber& v)
{
    mpz_t z;
    mpz_init(z);
    mpz_set_str(z, hexof(v).c_str(), 16);
    // The result is 0 for a composite, 1 for a probable prime and 2 for a proven one, so both
    // nonzero answers pass.
    const int r = mpz_probab_prime_p(z, 40);
    mpz_clear(z);
    return r > 0;
}

} // namespace

TEST(CurveReference, LargeDomainsAreSound)
{
    // Beyond openssl's field-size limit: primality by GMP, the curve and the
    // group order by the curve arithmetic itself.
    for (const std::string name : {"velmor_768_1", "stretchdom_1024", "stretchdom_253"}) {
        ellipdomain dom = builtin_domain(name);
        EXPECT_TRUE(gmp_prime(dom.modul)) << name;
        EXPECT_TRUE(gmp_prime(dom.q_modul)) << name;
        // solve_y finds a root only when p = 3 mod 4.
        EXPECT_EQ(dom.modul.is_3mod4(), 1) << name;
        ellpoint g(dom.d0);
        EXPECT_EQ(g.on_curve(dom), 1) << name;
        // q G = (q - 1) G + G; the multiplication itself reduces q to 0.
        longnumber k(dom.q_modul);
        k.decrement();
        ellpoint r(dom.d0);
        ellpoint::kmult(r, k, dom, 0);
        EXPECT_EQ(r.neutral, 0) << name;
        ellpoint base(dom.d0);
        // (q - 1) G must be -G, and adding opposite points returns 0 and sets the neutral mark.
        // With q prime and G not neutral, q G = neutral means that G has order exactly q.
        EXPECT_EQ(r.add(base, dom), 0) << name;
        EXPECT_EQ(r.neutral, 1) << name;
    }
}
