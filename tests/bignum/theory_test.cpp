// Inverses, square roots, signed-binary recoding, primality, the lean form
// and the Chinese-remainder power, against GMP.
#include "bignum/longnumber.h"
#include "gmp_ref.h"

#include <gtest/gtest.h>

namespace {

// mpz_nextprime returns a prime strictly above its argument, so the result can be wider than the
// number drawn: 3, with two bits, becomes 5, with three.
mpz_class random_prime(operand_source& src, int bits)
{
    mpz_class p = src.bits(bits);
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    return p;
}

mpz_class powm(const mpz_class& a, const mpz_class& e, const mpz_class& m)
{
    mpz_class r;
    mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
    return r;
}

} // namespace

TEST(theory, modinverse_matches_gmp)
{
    operand_source src(0x1e5);
    // Counts only the pairs that have an inverse. Unusable draws are repeated, so 300 real
    // comparisons are made however many are thrown away.
    int checked = 0;
    while (checked < 300) {
        const mpz_class m = checked % 3 == 0 ? random_prime(src, 2 + src.below(1024)) : src.bits(src.size(2048));
        // The residue m - 1 is its own inverse, since (m - 1)^2 leaves 1 modulo m.
        const mpz_class a = src.below(5) ? mpz_class(src.bits(src.size(2100))) : mpz_class(m - 1);
        mpz_class inv;
        // The test for m < 2 comes first and keeps a zero modulus away from mpz_invert.
        if (m < 2 || !mpz_invert(inv.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t()))
            continue;
        const longnumber x = from_mpz(a);
        longnumber out(8);
        ASSERT_EQ(x.modinverse(out, from_mpz(m)), 1);
        ASSERT_EQ(to_mpz(out), inv) << "a=" << a.get_str(16) << " m=" << m.get_str(16);
        ++checked;
    }
}

namespace {

// One division per step, as the inverse is defined: the cofactor of the
// last non-zero remainder, reduced into [0, m). For a value sharing a factor
// with m that is no inverse, but callers get this same number.
mpz_class euclid_cofactor(const mpz_class& a, const mpz_class& m)
{
    // The cofactors are kept as magnitudes only; their signs alternate from step to step, and k
    // counts the steps so the sign can be recovered at the end. For a = 3, m = 7 the quotients are
    // 2 and 3, leaving t0 = 2 and k = 3.
    mpz_class r0 = m, r1 = a % m, t0 = 0, t1 = 1;
    unsigned long k = 1;
    while (r1 != 0) {
        const mpz_class q = r0 / r1;
        const mpz_class r2 = r0 - q * r1, t2 = t0 + q * t1;
        r0 = r1;
        r1 = r2;
        t0 = t1;
        t1 = t2;
        ++k;
    }
    if (m == 1)
        return 0;
    // An even number of steps means the cofactor is negative, so it is taken from m: the example
    // above gives 7 - 2 = 5, and 3 * 5 = 15 is 1 modulo 7. The test for t0 == 0 keeps a zero
    // residue at 0 where the subtraction would return m itself.
    return (k - 1) % 2 == 1 || t0 == 0 ? mpz_class(t0 % m) : mpz_class(m - t0);
}

} // namespace

// Lehmer's shortcut takes the same quotients, so every input (common
// factors, values above m, one-word tails) ends where the plain steps end.
TEST(theory, modinverse_follows_euclid_for_every_input)
{
    operand_source src(0x1e4);
    for (int i = 0; i < 3000; ++i) {
        const mpz_class m = src.bits(1 + src.below(i % 4 == 0 ? 2100 : 300));
        mpz_class a;
        switch (src.below(4)) {
        case 0: a = src.bits(1 + src.below(2200)); break;
        case 1: a = src.bits(1 + src.below(64)); break;
        default: {
            // a common factor of a few words
            const mpz_class g = src.bits(1 + src.below(200));
            a = g * src.bits(1 + src.below(300));
            // g divides both a and mm, so unless g is 1 no true inverse exists and only the
            // cofactor can be compared.
            mpz_class mm = m * g;
            if (mm < 2)
                continue;
            longnumber out(8);
            const int res = from_mpz(a).modinverse(out, from_mpz(mm));
            // A result of 1 means merely that a is not a multiple of the modulus. It does not
            // promise an inverse, so callers that need one must know that the two numbers are
            // coprime.
            if (a % mm != 0) {
                ASSERT_EQ(res, 1);
            }
            ASSERT_EQ(to_mpz(out), euclid_cofactor(a, mm)) << a.get_str(16) << " " << mm.get_str(16);
            // Goes on with the next round of the for loop, so the checks after the switch see only
            // the first two cases.
            continue;
        }
        }
        // Multiples of the modulus return 0 and are tested in modinverse_edges. Checking m < 2
        // first also avoids dividing by zero.
        if (m < 2 || a % m == 0)
            continue;
        longnumber out(8);
        ASSERT_EQ(from_mpz(a).modinverse(out, from_mpz(m)), 1);
        ASSERT_EQ(to_mpz(out), euclid_cofactor(a, m)) << a.get_str(16) << " " << m.get_str(16);
    }
}

TEST(theory, modinverse_edges)
{
    longnumber zero(8), one(8), seven(8), out(8);
    one.setint(1);
    seven.setint(7);
    // The 99 shows that a failing call still writes its output: 0 for a zero number, 1 for a zero
    // modulus. The return value, not the output, tells failure.
    out.setint(99);
    EXPECT_EQ(zero.modinverse(out, seven), 0);
    EXPECT_EQ(to_mpz(out), 0);
    EXPECT_EQ(seven.modinverse(out, zero), 0);
    EXPECT_EQ(to_mpz(out), 1);
    // Modulo 1 every number is 0, so 0 is a valid inverse and the call succeeds.
    EXPECT_EQ(seven.modinverse(out, one), 1);
    EXPECT_EQ(to_mpz(out), 0);
    // A multiple of the modulus is the zero residue: no inverse, not a success.
    for (const mpz_class& m : {mpz_class(7), mpz_class((mpz_class(1) << 255) - 19), mpz_class((mpz_class(1) << 64) + 13)}) {
        // With k of 2 and 5 the input is larger than the modulus, so it turns out to be zero only
        // after reduction.
        for (int k : {1, 2, 5}) {
            out.setint(99);
            EXPECT_EQ(from_mpz(mpz_class(m * k)).modinverse(out, from_mpz(m)), 0) << k << " * " << m.get_str(16);
            EXPECT_EQ(to_mpz(out), 0);
        }
    }
    // The output may be the number itself.
    longnumber x(8);
    // Writing the result over the input must not disturb the computation: 3 * 5 = 15 = 2 * 7 + 1.
    x.setint(3);
    x.modinverse(x, seven);
    EXPECT_EQ(to_mpz(x), 5);
}

TEST(theory, sqrtmodul_follows_its_root_choice)
{
    operand_source src(0x5071);
    for (int i = 0; i < 120; ++i) {
        mpz_class p;
        do
            p = random_prime(src, 3 + src.below(800));
        while (p % 4 != 3);
        // Of a non-zero root r and its partner p - r, exactly one is at most h, so comparing with
        // h picks one of them without ambiguity.
        const mpz_class h = (p - 1) / 2;
        mpz_class a = src.bits(src.size(800)) % p;
        if (i % 2)
            a = a * a % p; // a residue for sure
        if (i % 17 == 0)
            a = 0;
        // The Legendre symbol is 0 for a = 0, which counts as a square here.
        const bool residue = mpz_legendre(a.get_mpz_t(), p.get_mpz_t()) >= 0;
        for (int choice : {0, 1, 5}) {
            // For p = 3 mod 4 this one power is a square root of a when a is a residue. Otherwise
            // it is a root of -a, and sqrtmodul is still expected to store it while returning 0.
            mpz_class r = powm(a, (p + 1) / 4, p);
            // A non-zero choice wants the root up to h, zero wants the one above. For p = 11 and a
            // = 4 the power is 4^3 = 64 = 9 mod 11 and h is 5: choice 1 gives 2, choice 0 keeps 9.
            if (choice ? r > h : r <= h)
                r = p - r;
            longnumber root(8);
            const int result = from_mpz(a).sqrtmodul(from_mpz(p), root, choice);
            ASSERT_EQ(to_mpz(root), r) << "choice " << choice;
            ASSERT_EQ(result, residue ? 1 : 0);
            if (choice)
                ASSERT_LE(to_mpz(root), h);
            else
                ASSERT_GT(to_mpz(root), h);
        }
    }
    longnumber root(8), p(8), a(8);
    root.setint(42);
    p.setint(13); // 1 mod 4
    a.setint(4);
    EXPECT_EQ(a.sqrtmodul(p, root, 1), 0);
    EXPECT_EQ(to_mpz(root), 42) << "p not 3 mod 4 leaves the root";
    p.setint(11);
    a.setint(0);
    EXPECT_EQ(a.sqrtmodul(p, root, 0), 1);
    EXPECT_EQ(to_mpz(root), 11) << "a zero choice turns the root 0 into p";
}

TEST(theory, signed_binary_examples)
{
    // Each k equals plus - minus. A run of three or more ones becomes a carry above it and a
    // subtraction at its low end, as in 7 = 8 - 1, while the pair in 3 stays as it is. In 3808 =
    // 4096 - 288, both runs of three are replaced.
    struct {
        mpz_class k, plus, minus;
        int rounds; // top-bit index of the larger part + 1
    } table[] = {
        {3808, 4096, 288, 13},
        {1024, 1024, 0, 11},
        {(mpz_class(1) << 11) - 1, mpz_class(1) << 11, 1, 12},
        {(mpz_class(1) << 256) - 1, mpz_class(1) << 256, 1, 257},
        {5, 5, 0, 3},
        {3, 3, 0, 2},
        {7, 8, 1, 4},
        {0b1011, 0b1011, 0, 4},
        {0b111011, 0b1000011, 0b1000, 7},
    };
    for (const auto& t : table) {
        longnumber plus(8), minus(8);
        ASSERT_EQ(from_mpz(t.k).signed_binary(plus, minus), 0);
        EXPECT_EQ(to_mpz(plus), t.plus) << t.k.get_str(2);
        EXPECT_EQ(to_mpz(minus), t.minus) << t.k.get_str(2);
        // The carry can cost a round: 7 has three bits, but its plus part 8 has top bit 3 and so
        // takes four.
        const int a = std::max(plus.topbit(), minus.topbit());
        EXPECT_EQ(a + 1, t.rounds) << t.k.get_str(2);
    }
    longnumber plus(8), minus(8);
    // Zero has no digits to recode and is reported as -1.
    EXPECT_EQ(longnumber(8).signed_binary(plus, minus), -1);
}

TEST(theory, signed_binary_splits_every_k)
{
    operand_source src(0x5b);
    for (int i = 0; i < 400; ++i) {
        const mpz_class k = src.bits(src.size(1100));
        longnumber plus(8), minus(8);
        const longnumber kk = from_mpz(k);
        ASSERT_EQ(kk.signed_binary(plus, minus), 0);
        const mpz_class p = to_mpz(plus), m = to_mpz(minus);
        ASSERT_EQ(p - m, k);
        // No position may be set in both parts, since it would add and subtract the same power of
        // two.
        ASSERT_EQ(mpz_class(p & m), 0);
        ASSERT_LE(mpz_sizeinbase(p.get_mpz_t(), 2), mpz_sizeinbase(k.get_mpz_t(), 2) + 1);
        // No two neighbouring non-zero digits survive a run of three ones.
        const mpz_class digits = p | m;
        // This is non-zero exactly when three neighbouring positions all hold a digit, so a pair
        // such as 11 passes and 111 does not.
        ASSERT_EQ(mpz_class(digits & (digits >> 1) & (digits >> 2)), 0) << k.get_str(2);
    }
    // plus or minus may be the number itself
    longnumber k = from_mpz(3808), minus(8);
    // The output replaces k while k is the input, so the original bits must be read before they
    // are overwritten.
    k.signed_binary(k, minus);
    EXPECT_EQ(to_mpz(k), 4096);
}

TEST(theory, isprime_matches_gmp)
{
    operand_source src(0x915);
    for (int i = 0; i < 400; ++i) {
        mpz_class n = src.bits(1 + src.below(i < 300 ? 300 : 1024));
        // Random numbers of this size are seldom prime, so every fourth is moved up to the next
        // prime to test the positive answer often enough.
        if (i % 4 == 0)
            mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
        const longnumber x = from_mpz(n);
        // GMP answers 1 for probably prime and 2 for certainly prime; both are folded into 1.
        ASSERT_EQ(x.isprime(12), mpz_probab_prime_p(n.get_mpz_t(), 30) ? 1 : 0) << n.get_str();
    }
    for (unsigned n = 0; n < 1000; ++n) {
        longnumber x(4);
        x.setint(n);
        ASSERT_EQ(x.isprime(8), mpz_probab_prime_p(mpz_class(n).get_mpz_t(), 30) ? 1 : 0) << n;
    }
    // Carmichael numbers and strong pseudoprimes to the first prime bases.
    for (const char* composite : {"561", "41041", "825265", "3215031751", "3825123056546413051",
                                  "318665857834031151167461", "3317044064679887385961981"}) {
        longnumber x(16);
        // The table is in decimal and from_hex takes hexadecimal, so GMP converts in between.
        x.from_hex(mpz_class(composite).get_str(16));
        EXPECT_EQ(x.isprime(20), 0) << composite;
    }
    longnumber brainpool(40);
    brainpool.from_hex("A9FB57DBA1EEA9BC3E660A909D838D726E3BF623D52620282013481D1F6E5377");
    EXPECT_EQ(brainpool.isprime(20), 1);
}

namespace {
int draws = 0;
void counting_source(unsigned char* out, size_t n)
{
    // The call number goes into every byte, so successive draws differ although the whole sequence
    // is repeatable.
    ++draws;
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(i * 7 + draws);
}
} // namespace

TEST(theory, isprime_draws_its_bases_from_the_installed_source)
{
    const random_byte_source before = isprime_base_source();
    set_isprime_base_source(counting_source);
    EXPECT_EQ(isprime_base_source(), &counting_source);
    // The counter is shared by the whole process and must start at 0 for the exact count below.
    draws = 0;
    longnumber p(40);
    p.from_hex("A9FB57DBA1EEA9BC3E660A909D838D726E3BF623D52620282013481D1F6E5377");
    EXPECT_EQ(p.isprime(6), 1);
    // One call to the source per base, so six bases for a prime mean six draws.
    EXPECT_EQ(draws, 6);
    // Null brings back a built-in source and does not leave isprime without one.
    set_isprime_base_source(nullptr);
    EXPECT_NE(isprime_base_source(), nullptr);
    EXPECT_EQ(p.isprime(6), 1);
    // The source is global, so the one found at the start is put back for later tests. If that was
    // the built-in one, null selects it again.
    set_isprime_base_source(before == isprime_base_source() ? nullptr : before);
}

TEST(theory, makelean_keeps_only_sparse_moduli_of_5_to_253_bytes)
{
    // Rebuilds the modulus from its lean form. Each pair is a byte position followed by a digit,
    // worth digit * 256^position; the plus list is added and the minus list subtracted. So 2^39 -
    // 5 can be 0x80 at position 4 minus 5 at position 0.
    auto lean_value = [](const longnumber& x) {
        mpz_class v = 0;
        for (int i = 0; i < x.lean_plus->count; ++i)
            v += mpz_class(x.lean_plus->pairs[2 * i + 1]) << (8 * x.lean_plus->pairs[2 * i]);
        for (int i = 0; i < x.lean_minus->count; ++i)
            v -= mpz_class(x.lean_minus->pairs[2 * i + 1]) << (8 * x.lean_minus->pairs[2 * i]);
        return v;
    };
    struct {
        mpz_class m;
        int lean;
    } table[] = {
        {mpz_class("fb" + std::string(190, '0') + "e7", 16), 1},
        {(mpz_class(1) << 255) - 19, 1},
        {(mpz_class(1) << 32) - 5, 0},                     // 4 bytes
        {(mpz_class(1) << 39) - 5, 1},                     // 5 bytes
        {(mpz_class(1) << (253 * 8 - 1)) + 3, 1},          // 253 bytes
        {(mpz_class(1) << (254 * 8 - 1)) + 3, 0},          // 254 bytes
        {mpz_class("A9FB57DBA1EEA9BC3E660A909D838D726E3BF623D52620282013481D1F6E5377", 16), 0},
        {mpz_class("0101010101010101", 16), 0},            // 8 digits in 8 bytes
        {mpz_class("0100000001000001", 16), 1},            // 3 digits in 8 bytes
    };
    for (const auto& t : table) {
        longnumber x = from_mpz(t.m);
        EXPECT_EQ(x.makelean(), t.lean) << t.m.get_str(16);
        EXPECT_EQ(x.lean, t.lean);
        EXPECT_EQ(to_mpz(x), t.m) << "the value stays";
        if (x.lean) {
            EXPECT_EQ(lean_value(x), t.m);
            // The pairs of both lists, at two entries each, may not exceed the byte length. Three
            // digits in 8 bytes need 6 and pass; eight digits need 16 and are rejected.
            EXPECT_LE(2 * (x.lean_plus->count + x.lean_minus->count), int(x.len));
            EXPECT_EQ(x.makelean(), 1) << "already lean";
            x.drop_lean();
            EXPECT_EQ(x.lean, 0);
            EXPECT_EQ(x.lean_plus, nullptr);
        }
    }
}

TEST(theory, powmodul_chinrem_matches_gmp)
{
    operand_source src(0xc41);
    for (int i = 0; i < 40; ++i) {
        const int bits = 8 + src.below(600);
        const mpz_class p = random_prime(src, bits), q = random_prime(src, bits + src.below(9));
        // The remainder theorem needs coprime moduli, so equal primes are left out.
        if (p == q)
            continue;
        mpz_class v = src.bits(2 * bits) % (p * q);
        // A multiple of p is 0 modulo p, so that half must come out as 0.
        if (i % 7 == 0)
            v = p * (v % q); // a multiple of p
        // (p - 1) * (q - 1) becomes 0 when reduced modulo p - 1 or q - 1. Round 0 combines it with
        // a multiple of p, where the half modulo p must still be 0 and not 1, the value of a
        // zeroth power.
        const mpz_class e = i % 11 == 0 ? mpz_class((p - 1) * (q - 1)) : src.bits(1 + src.below(2 * bits));
        longnumber x = from_mpz(v);
        // x is both the base and the place for the result.
        ASSERT_EQ(x.powmodul_chinrem(from_mpz(e), from_mpz(p), from_mpz(q)), 1);
        ASSERT_EQ(to_mpz(x), powm(v, e, p * q)) << "v=" << v << " e=" << e << " p=" << p << " q=" << q;
        chinrem_record record(from_mpz(v), from_mpz(p), from_mpz(q));
        // powhalves must run before combine: it leaves the powers modulo p and q in half_p and
        // half_q, and combine joins those into the one value modulo p * q.
        record.powhalves(from_mpz(e));
        EXPECT_EQ(to_mpz(record.half_p), powm(v, e, p));
        EXPECT_EQ(to_mpz(record.half_q), powm(v, e, q));
        longnumber out(8);
        EXPECT_EQ(record.combine(out), 1);
        EXPECT_EQ(to_mpz(out), powm(v, e, p * q));
    }
}
