// The four-limb Montgomery products (mulx/adcx/adox where the processor has
// them, the portable form otherwise) against GMP's a b 2^-256 mod p.
#include "ecc/curve/fast_field.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using ecc_fast::field;
using ecc_fast::u64;

struct limbs4 {
    u64 v[4];
};

void to_mpz(mpz_t out, const u64* v)
{
    mpz_import(out, 4, -1, sizeof(u64), 0, 0, v);
}

std::string text_of(const mpz_t z)
{
    std::vector<char> buf(mpz_sizeinbase(z, 16) + 2);
    return mpz_get_str(buf.data(), 16, z);
}

limbs4 from_hex(const char* hex)
{
    mpz_t z;
    mpz_init_set_str(z, hex, 16);
    limbs4 out{};
    mpz_export(out.v, nullptr, -1, sizeof(u64), 0, 0, z);
    mpz_clear(z);
    return out;
}

// a b 2^-256 mod p, or a^2 2^-256 mod p for b = a.
std::string reference(const u64* a, const u64* b, const u64* p)
{
    mpz_t x, y, m, r;
    mpz_inits(x, y, m, r, nullptr);
    to_mpz(x, a);
    to_mpz(y, b);
    to_mpz(m, p);
    mpz_set_ui(r, 1);
    mpz_mul_2exp(r, r, 256);
    mpz_invert(r, r, m);
    mpz_mul(x, x, y);
    mpz_mul(x, x, r);
    mpz_mod(x, x, m);
    const std::string out = text_of(x);
    mpz_clears(x, y, m, r, nullptr);
    return out;
}

std::string hex(const u64* v)
{
    mpz_t z;
    mpz_init(z);
    to_mpz(z, v);
    const std::string out = text_of(z);
    mpz_clear(z);
    return out;
}

// Operands below p that reach the carries' edges: 0, 1, p - 1, p - 2, all
// ones below p's top limb, and random ones.
std::vector<limbs4> operands(const limbs4& p, unsigned seed)
{
    std::vector<limbs4> out;
    limbs4 v{};
    out.push_back(v);
    v.v[0] = 1;
    out.push_back(v);
    v = p;
    v.v[0] -= 1;
    out.push_back(v);
    v.v[0] -= 1;
    out.push_back(v);
    v = limbs4{{~u64(0), ~u64(0), ~u64(0), p.v[3] - 1}};
    out.push_back(v);
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 60; ++i) {
        for (u64& limb : v.v)
            limb = rng();
        v.v[3] %= p.v[3];
        out.push_back(v);
    }
    return out;
}

} // namespace

TEST(FieldProducts, BothFormsMatchGmpOnFourLimbModuli)
{
    const char* moduli[] = {
        // the "p256r1" prime, a generic 256-bit one
        "a9fb57dba1eea9bc3e660a909d838d726e3bf623d52620282013481d1f6e5377",
        // top limb all ones: the longest carries
        "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f",
        "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff",
        // a 193-bit prime in four limbs (a short field rounds up)
        "1000000000000000000000000000000000000000000000043",
    };
    for (const char* text : moduli) {
        const limbs4 p = from_hex(text);
        field<4> fast;
        fast.setup(p.v);
        field<4> portable = fast;
        portable.adx = false;
        const std::vector<limbs4> ops = operands(p, unsigned(p.v[0]));
        for (const limbs4& a : ops) {
            for (const limbs4& b : ops) {
                const std::string want = reference(a.v, b.v, p.v);
                u64 got[4];
                portable.mul(got, a.v, b.v);
                ASSERT_EQ(hex(got), want) << text << " portable " << hex(a.v) << " * " << hex(b.v);
                fast.mul(got, a.v, b.v);
                ASSERT_EQ(hex(got), want) << text << " fast " << hex(a.v) << " * " << hex(b.v);
            }
            const std::string want = reference(a.v, a.v, p.v);
            u64 got[4];
            portable.sqr(got, a.v);
            ASSERT_EQ(hex(got), want) << text << " portable square of " << hex(a.v);
            fast.sqr(got, a.v);
            ASSERT_EQ(hex(got), want) << text << " fast square of " << hex(a.v);
            u64 same[4] = {a.v[0], a.v[1], a.v[2], a.v[3]};
            fast.sqr(same, same); // in place, as the curve formulas use it
            ASSERT_EQ(hex(same), want) << text << " in-place square of " << hex(a.v);
        }
    }
}

TEST(FieldProducts, TheFastFormIsChosenWhereTheProcessorHasIt)
{
    const limbs4 p = from_hex("a9fb57dba1eea9bc3e660a909d838d726e3bf623d52620282013481d1f6e5377");
    field<4> f4;
    f4.setup(p.v);
    EXPECT_EQ(f4.adx, ecc_fast::cpu_has_mulx_adx());
    u64 p6[6] = {p.v[0], p.v[1], p.v[2], p.v[3], 0, 1};
    field<6> f6;
    f6.setup(p6);
    EXPECT_FALSE(f6.adx);
    if (!ecc_fast::cpu_has_mulx_adx())
        GTEST_SKIP() << "no BMI2/ADX here: only the portable products ran";
}

namespace {

template <int N>
void to_mpz_n(mpz_t out, const u64* v)
{
    mpz_import(out, N, -1, sizeof(u64), 0, 0, v);
}

// Products of every limb count the domains use against GMP's a b R^-1 mod p,
// for moduli with a full top limb and with a short one, and operands at the
// edges (0, 1, p - 1) and at random.
template <int N>
void expect_products_match_gmp(unsigned seed)
{
    std::mt19937_64 rng(seed);
    for (int shape = 0; shape < 4; ++shape) {
        u64 p[N];
        for (u64& limb : p)
            limb = rng();
        p[0] |= 1;
        if (shape & 1)
            p[N - 1] >>= 1 + rng() % 40; // a short top limb
        else
            p[N - 1] |= u64(1) << 63;
        if (shape == 2)
            p[N - 1] = ~u64(0);
        field<N> f;
        f.setup(p);
        mpz_t m, r, x, y;
        mpz_inits(m, r, x, y, nullptr);
        to_mpz_n<N>(m, p);
        mpz_set_ui(r, 1);
        mpz_mul_2exp(r, r, 64 * N);
        mpz_invert(r, r, m);
        std::vector<std::vector<u64>> ops;
        ops.push_back(std::vector<u64>(N, 0));
        ops.push_back(std::vector<u64>(N, 0));
        ops.back()[0] = 1;
        ops.push_back(std::vector<u64>(p, p + N));
        ops.back()[0] -= 1;
        for (int i = 0; i < 20; ++i) {
            std::vector<u64> v(N);
            for (u64& limb : v)
                limb = rng();
            mpz_t z;
            mpz_init(z);
            to_mpz_n<N>(z, v.data());
            mpz_mod(z, z, m);
            std::fill(v.begin(), v.end(), 0);
            mpz_export(v.data(), nullptr, -1, sizeof(u64), 0, 0, z);
            mpz_clear(z);
            ops.push_back(v);
        }
        for (const auto& a : ops)
            for (const auto& b : ops) {
                u64 got[N];
                f.mul(got, a.data(), b.data());
                to_mpz_n<N>(x, a.data());
                to_mpz_n<N>(y, b.data());
                mpz_mul(x, x, y);
                mpz_mul(x, x, r);
                mpz_mod(x, x, m);
                mpz_t g;
                mpz_init(g);
                to_mpz_n<N>(g, got);
                ASSERT_EQ(mpz_cmp(g, x), 0) << N << " limbs, shape " << shape;
                mpz_clear(g);
            }
        mpz_clears(m, r, x, y, nullptr);
    }
}

} // namespace

TEST(FieldProducts, EveryLimbCountMatchesGmp)
{
    expect_products_match_gmp<6>(1);
    expect_products_match_gmp<8>(2);
    expect_products_match_gmp<12>(3);
    expect_products_match_gmp<16>(4);
    expect_products_match_gmp<24>(5);
    expect_products_match_gmp<32>(6);
}
