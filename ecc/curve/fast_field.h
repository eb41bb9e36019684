#pragma once
// Fixed-size prime-field arithmetic in Montgomery form on 64-bit limbs, used
// inside the scalar multiplication. Montgomery form is a ring isomorphism of
// Z/p for odd p, so running the curve formulas here yields exactly the
// residues the big-integer formulas give; only the representation differs.
// Every element is kept fully reduced, below p.
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace ecc_fast {

using u64 = uint64_t;
using u128 = unsigned __int128;

// Carry and borrow chains (the x86-64 intrinsics keep them in the flags).
inline u64 addc(u64 a, u64 b, unsigned char& carry)
{
#if defined(__x86_64__)
    unsigned long long r;
    carry = _addcarry_u64(carry, a, b, &r);
    return r;
#else
    u128 s = (u128)a + b + carry;
    carry = (unsigned char)(s >> 64);
    return (u64)s;
#endif
}

inline u64 subb(u64 a, u64 b, unsigned char& borrow)
{
#if defined(__x86_64__)
    unsigned long long r;
    borrow = _subborrow_u64(borrow, a, b, &r);
    return r;
#else
    u128 d = (u128)a - b - borrow;
    borrow = (unsigned char)((d >> 64) & 1);
    return (u64)d;
#endif
}

// a b + t + c: the low word; c gets the high word.
inline u64 mac(u64 a, u64 b, u64 t, u64& c)
{
    const u128 x = (u128)a * b + t + c;
    c = (u64)(x >> 64);
    return (u64)x;
}

// The 256-bit products below run on mulx and the two carry chains of adcx
// and adox where the processor has them (BMI2 and ADX): both chains keep
// the rows' low and high words apart, so a row needs no carry juggling.
// Branch-free like the portable form: the same instructions whatever the
// operands.
inline bool cpu_has_mulx_adx()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
            return false;
        return (b & (1u << 8)) != 0 && (b & (1u << 19)) != 0; // BMI2, ADX
    }();
    return has;
#else
    return false;
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_FIELD_ADX 1

// t += rdx * src[0..3] on the window T0..T4, T5 its carry limb (zero on
// entry): the low words on the adcx chain, the high words on the adox one.
#define QV_MAC_ROW(src, T0, T1, T2, T3, T4, T5)\
    "xorl %k[lo], %k[lo]\n\t"                                                                      \
    "mulxq 0(%[" src "]), %[lo], %[hi]\n\t"                                                        \
    "adcxq %[lo], %[" T0 "]\n\t"                                                                   \
    "adoxq %[hi], %[" T1 "]\n\t"                                                                   \
    "mulxq 8(%[" src "]), %[lo], %[hi]\n\t"                                                        \
    "adcxq %[lo], %[" T1 "]\n\t"                                                                   \
    "adoxq %[hi], %[" T2 "]\n\t"                                                                   \
    "mulxq 16(%[" src "]), %[lo], %[hi]\n\t"                                                       \
    "adcxq %[lo], %[" T2 "]\n\t"                                                                   \
    "adoxq %[hi], %[" T3 "]\n\t"                                                                   \
    "mulxq 24(%[" src "]), %[lo], %[hi]\n\t"                                                       \
    "adcxq %[lo], %[" T3 "]\n\t"                                                                   \
    "adoxq %[hi], %[" T4 "]\n\t"                                                                   \
    "movl $0, %k[lo]\n\t"                                                                          \
    "adcxq %[lo], %[" T4 "]\n\t"                                                                   \
    "adoxq %[lo], %[" T5 "]\n\t"                                                                   \
    "adcxq %[lo], %[" T5 "]\n\t"

// t += a * b[i]
#define QV_MUL_ROW(off, T0, T1, T2, T3, T4, T5)                                                    \
    "movq " off "(%[b]), %%rdx\n\t" QV_MAC_ROW("a", T0, T1, T2, T3, T4, T5)

// t += m p with m = t0 n0: T0 becomes zero, the window moves up one limb
#define QV_MUL_REDUCE(T0, T1, T2, T3, T4, T5)                                                      \
    "movq %[" T0 "], %%rdx\n\t"                                                                    \
    "imulq %[n0], %%rdx\n\t" QV_MAC_ROW("p", T0, T1, T2, T3, T4, T5)

// t[0..4] = a b / 2^256, below 2p (p of four limbs, n0 = -p^-1 mod 2^64)
inline void mont_mul4_adx(u64* t, const u64* a, const u64* b, const u64* p, u64 n0)
{
    u64 t0, t1, t2, t3, t4, t5, lo, hi;
    __asm__("movq 0(%[b]), %%rdx\n\t"
            "xorl %k[t5], %k[t5]\n\t"
            "mulxq 0(%[a]), %[t0], %[t1]\n\t"
            "mulxq 8(%[a]), %[lo], %[t2]\n\t"
            "addq %[lo], %[t1]\n\t"
            "mulxq 16(%[a]), %[lo], %[t3]\n\t"
            "adcq %[lo], %[t2]\n\t"
            "mulxq 24(%[a]), %[lo], %[t4]\n\t"
            "adcq %[lo], %[t3]\n\t"
            "adcq $0, %[t4]\n\t"
            QV_MUL_REDUCE("t0", "t1", "t2", "t3", "t4", "t5")
            QV_MUL_ROW("8", "t1", "t2", "t3", "t4", "t5", "t0")
            QV_MUL_REDUCE("t1", "t2", "t3", "t4", "t5", "t0")
            QV_MUL_ROW("16", "t2", "t3", "t4", "t5", "t0", "t1")
            QV_MUL_REDUCE("t2", "t3", "t4", "t5", "t0", "t1")
            QV_MUL_ROW("24", "t3", "t4", "t5", "t0", "t1", "t2")
            QV_MUL_REDUCE("t3", "t4", "t5", "t0", "t1", "t2")
            : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),
              [t5] "=&r"(t5), [lo] "=&r"(lo), [hi] "=&r"(hi)
            : [a] "r"(a), [b] "r"(b), [p] "r"(p), [n0] "m"(n0)
            : "rdx", "cc", "memory");
    t[0] = t4;
    t[1] = t5;
    t[2] = t0;
    t[3] = t1;
    t[4] = t2;
}

// One reduction round of the square's low half: W0 becomes the next limb up.
#define QV_SQR_REDUCE(W0, W1, W2, W3)                                                              \
    "movq %[" W0 "], %%rdx\n\t"                                                                    \
    "imulq %[n0], %%rdx\n\t"                                                                       \
    "xorl %k[lo], %k[lo]\n\t"                                                                      \
    "mulxq 0(%[p]), %[lo], %[hi]\n\t"                                                              \
    "adcxq %[lo], %[" W0 "]\n\t"                                                                   \
    "adoxq %[hi], %[" W1 "]\n\t"                                                                   \
    "mulxq 8(%[p]), %[lo], %[hi]\n\t"                                                              \
    "adcxq %[lo], %[" W1 "]\n\t"                                                                   \
    "adoxq %[hi], %[" W2 "]\n\t"                                                                   \
    "mulxq 16(%[p]), %[lo], %[hi]\n\t"                                                             \
    "adcxq %[lo], %[" W2 "]\n\t"                                                                   \
    "adoxq %[hi], %[" W3 "]\n\t"                                                                   \
    "mulxq 24(%[p]), %[lo], %[hi]\n\t"                                                             \
    "adcxq %[lo], %[" W3 "]\n\t"                                                                   \
    "movl $0, %k[lo]\n\t"                                                                          \
    "adoxq %[hi], %[" W0 "]\n\t"                                                                   \
    "adcxq %[lo], %[" W0 "]\n\t"

// t[0..4] = a^2 / 2^256, below 2p: each cross product once, then doubled.
inline void mont_sqr4_adx(u64* t, const u64* a, const u64* p, u64 n0)
{
    u64 t0, t1, t2, t3, t4, t5, t6, t7, lo, hi;
    __asm__(
        // the cross products a_i a_j, i < j, into t1..t6
        "movq 0(%[a]), %%rdx\n\t"
        "mulxq 8(%[a]), %[t1], %[t2]\n\t"
        "mulxq 16(%[a]), %[lo], %[t3]\n\t"
        "addq %[lo], %[t2]\n\t"
        "mulxq 24(%[a]), %[lo], %[t4]\n\t"
        "adcq %[lo], %[t3]\n\t"
        "adcq $0, %[t4]\n\t"
        "movq 8(%[a]), %%rdx\n\t"
        "xorl %k[t5], %k[t5]\n\t"
        "xorl %k[t6], %k[t6]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[t3]\n\t"
        "adoxq %[hi], %[t4]\n\t"
        "mulxq 24(%[a]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[t4]\n\t"
        "adoxq %[hi], %[t5]\n\t"
        "adcxq %[t6], %[t5]\n\t"
        "movq 16(%[a]), %%rdx\n\t"
        "mulxq 24(%[a]), %[lo], %[t6]\n\t"
        "addq %[lo], %[t5]\n\t"
        "adcq $0, %[t6]\n\t"
        // doubled, plus the squares a_i^2
        "xorl %k[t7], %k[t7]\n\t"
        "addq %[t1], %[t1]\n\t"
        "adcq %[t2], %[t2]\n\t"
        "adcq %[t3], %[t3]\n\t"
        "adcq %[t4], %[t4]\n\t"
        "adcq %[t5], %[t5]\n\t"
        "adcq %[t6], %[t6]\n\t"
        "adcq $0, %[t7]\n\t"
        "movq 0(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[t0], %[hi]\n\t"
        "addq %[hi], %[t1]\n\t"
        "movq 8(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t2]\n\t"
        "adcq %[hi], %[t3]\n\t"
        "movq 16(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t4]\n\t"
        "adcq %[hi], %[t5]\n\t"
        "movq 24(%[a]), %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcq %[lo], %[t6]\n\t"
        "adcq %[hi], %[t7]\n\t"
        // the low half reduced (it ends at most p), then the high half added
        QV_SQR_REDUCE("t0", "t1", "t2", "t3")
        QV_SQR_REDUCE("t1", "t2", "t3", "t0")
        QV_SQR_REDUCE("t2", "t3", "t0", "t1")
        QV_SQR_REDUCE("t3", "t0", "t1", "t2")
        "xorl %k[lo], %k[lo]\n\t"
        "addq %[t4], %[t0]\n\t"
        "adcq %[t5], %[t1]\n\t"
        "adcq %[t6], %[t2]\n\t"
        "adcq %[t7], %[t3]\n\t"
        "adcq $0, %[lo]\n\t"
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),
          [t5] "=&r"(t5), [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi)
        : [a] "r"(a), [p] "r"(p), [n0] "m"(n0)
        : "rdx", "cc", "memory");
    t[0] = t0;
    t[1] = t1;
    t[2] = t2;
    t[3] = t3;
    t[4] = lo;
}

#undef QV_MAC_ROW
#undef QV_MUL_ROW
#undef QV_MUL_REDUCE
#undef QV_SQR_REDUCE
#else
#define QV_FIELD_ADX 0
#endif

template <int N>
struct field {
    u64 p[N];
    u64 n0;     // -p^-1 mod 2^64
    u64 one[N]; // R mod p, R = 2^(64N): the Montgomery form of 1
    u64 r2[N];  // R^2 mod p: converts into Montgomery form
    bool adx = false; // the 256-bit products on mulx/adcx/adox (set up for N = 4)

    static bool is_zero(const u64* a)
    {
        u64 acc = 0;
        for (int i = 0; i < N; ++i)
            acc |= a[i];
        return acc == 0;
    }
    static bool equal(const u64* a, const u64* b)
    {
        u64 acc = 0;
        for (int i = 0; i < N; ++i)
            acc |= a[i] ^ b[i];
        return acc == 0;
    }
    static void copy(u64* r, const u64* a) { std::memcpy(r, a, sizeof(u64) * N); }
    // A test's field records its steps here; this one records nothing.
    void note(uint32_t) const {}
    static void clear(u64* r) { std::memset(r, 0, sizeof(u64) * N); }

    // r = a - b over N limbs, returns the borrow.
    static unsigned char sub_raw(u64* r, const u64* a, const u64* b)
    {
        unsigned char borrow = 0;
#pragma GCC unroll 32
        for (int i = 0; i < N; ++i)
            r[i] = subb(a[i], b[i], borrow);
        return borrow;
    }

    // a >= p (a has N limbs)
    bool not_below_p(const u64* a) const
    {
        u64 t[N];
        return sub_raw(t, a, p) == 0;
    }

    // r = s when keep is all ones, else t
    static void select(u64* r, u64 keep, const u64* s, const u64* t)
    {
#pragma GCC unroll 32
        for (int i = 0; i < N; ++i)
            r[i] = (s[i] & keep) | (t[i] & ~keep);
    }

    void add(u64* r, const u64* a, const u64* b) const
    {
        u64 s[N], t[N];
        unsigned char carry = 0;
#pragma GCC unroll 32
        for (int i = 0; i < N; ++i)
            s[i] = addc(a[i], b[i], carry);
        // a + b is below p exactly when there is no carry and subtracting p borrows
        unsigned char below = sub_raw(t, s, p);
        (void)subb((u64)carry, 0, below);
        select(r, (u64)0 - (u64)below, s, t);
    }

    void sub(u64* r, const u64* a, const u64* b) const
    {
        u64 d[N];
        const u64 mask = (u64)0 - (u64)sub_raw(d, a, b);
        unsigned char carry = 0;
#pragma GCC unroll 32
        for (int i = 0; i < N; ++i)
            r[i] = addc(d[i], p[i] & mask, carry);
    }

    void dbl(u64* r, const u64* a) const { add(r, a, a); }

    void neg(u64* r, const u64* a) const
    {
        u64 z[N];
        clear(z);
        sub(r, z, a);
    }

    // row[0..N] = a * b
    static void mul_row(u64* row, const u64* a, u64 b)
    {
        u64 high = 0;
        unsigned char carry = 0;
#pragma GCC unroll 32
        for (int j = 0; j < N; ++j) {
            u128 x = (u128)a[j] * b;
            row[j] = addc((u64)x, high, carry);
            high = (u64)(x >> 64);
        }
        row[N] = high + carry;
    }

    // Montgomery product r = a*b/R mod p; r may alias a or b.
    void mul(u64* r, const u64* a, const u64* b) const
    {
        u64 t[N + 2], row[N + 1];
        mul_row(row, a, b[0]);
        for (int j = 0; j <= N; ++j)
            t[j] = row[j];
        t[N + 1] = 0;
        for (int i = 0;;) {
            // t += m p makes the lowest limb zero; then shift one limb down
            const u64 m = t[0] * n0;
            mul_row(row, p, m);
            unsigned char carry = 0;
#pragma GCC unroll 32
            for (int j = 0; j <= N; ++j)
                t[j] = addc(t[j], row[j], carry);
            t[N + 1] += carry;
#pragma GCC unroll 32
            for (int j = 0; j <= N; ++j)
                t[j] = t[j + 1];
            t[N + 1] = 0;
            if (++i == N)
                break;
            mul_row(row, a, b[i]);
            carry = 0;
#pragma GCC unroll 32
            for (int j = 0; j <= N; ++j)
                t[j] = addc(t[j], row[j], carry);
            t[N + 1] = carry;
        }
        finish(r, t);
    }

    // r = t - p when t (N+1 limbs, below 2p) is not below p, else t
    void finish(u64* r, const u64* t) const
    {
        u64 s[N];
        unsigned char borrow = sub_raw(s, t, p);
        (void)subb(t[N], 0, borrow);
        select(r, (u64)0 - (u64)borrow, t, s);
    }

    void sqr(u64* r, const u64* a) const { mul(r, a, a); }

    // Montgomery form of a value already below p.
    void to_mont(u64* r, const u64* a) const { mul(r, a, r2); }

    void from_mont(u64* r, const u64* a) const
    {
        u64 unit[N];
        clear(unit);
        unit[0] = 1;
        mul(r, a, unit);
    }

    // r = a^e (a and r in Montgomery form), e given as N limbs.
    void pow(u64* r, const u64* a, const u64* e) const
    {
        u64 table[16][N];
        copy(table[0], one);
        copy(table[1], a);
        for (int i = 2; i < 16; ++i)
            mul(table[i], table[i - 1], a);
        u64 acc[N];
        copy(acc, one);
        bool started = false;
        for (int i = N - 1; i >= 0; --i) {
            for (int s = 60; s >= 0; s -= 4) {
                if (started) {
                    sqr(acc, acc);
                    sqr(acc, acc);
                    sqr(acc, acc);
                    sqr(acc, acc);
                }
                unsigned w = (unsigned)(e[i] >> s) & 15;
                if (w) {
                    mul(acc, acc, table[w]);
                    started = true;
                }
            }
        }
        copy(r, acc);
    }

    // Fermat inverse a^(p-2); the caller checks the product, since p need
    // not be prime for a domain read from a file.
    void inv_fermat(u64* r, const u64* a) const
    {
        u64 e[N], two[N];
        clear(two);
        two[0] = 2;
        sub_raw(e, p, two);
        pow(r, a, e);
    }

    // Sets up the constants for an odd modulus p > 2 of at most N limbs.
    void setup(const u64* modulus)
    {
        copy(p, modulus);
        adx = N == 4 && QV_FIELD_ADX && cpu_has_mulx_adx();
        u64 inv = p[0]; // Newton iteration for p^-1 mod 2^64
        for (int i = 0; i < 6; ++i)
            inv *= 2 - p[0] * inv;
        n0 = (u64)0 - inv;
        // R mod p and R^2 mod p by doubling 1 modulo p.
        u64 x[N];
        clear(x);
        x[0] = 1;
        if (not_below_p(x)) // p = 1 cannot happen for odd p > 2
            clear(x);
        for (int i = 0; i < 64 * N; ++i)
            add(x, x, x);
        copy(one, x);
        for (int i = 0; i < 64 * N; ++i)
            add(x, x, x);
        copy(r2, x);
    }
};

// The 256-bit case written out: the limbs stay in registers.
template <>
inline void field<4>::mul(u64* r, const u64* a, const u64* b) const
{
#if QV_FIELD_ADX
    if (adx) {
        u64 t[5];
        mont_mul4_adx(t, a, b, p, n0);
        finish(r, t);
        return;
    }
#endif
    const u64 a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    const u64 p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
    u64 t0 = 0, t1 = 0, t2 = 0, t3 = 0, t4 = 0, c;
    for (int i = 0; i < 4; ++i) {
        const u64 bi = b[i];
        c = 0;
        t0 = mac(a0, bi, t0, c);
        t1 = mac(a1, bi, t1, c);
        t2 = mac(a2, bi, t2, c);
        t3 = mac(a3, bi, t3, c);
        u128 x = (u128)t4 + c;
        t4 = (u64)x;
        const u64 t5 = (u64)(x >> 64);
        // add m p, which clears the lowest limb, and shift down one limb
        const u64 m = t0 * n0;
        c = 0;
        (void)mac(m, p0, t0, c);
        t0 = mac(m, p1, t1, c);
        t1 = mac(m, p2, t2, c);
        t2 = mac(m, p3, t3, c);
        x = (u128)t4 + c;
        t3 = (u64)x;
        t4 = t5 + (u64)(x >> 64);
    }
    const u64 t[5] = {t0, t1, t2, t3, t4};
    finish(r, t);
}

// Sums and differences written out for four limbs, so that they inline into
// the curve formulas; branch-free as the general ones.
template <>
inline void field<4>::add(u64* r, const u64* a, const u64* b) const
{
    unsigned char carry = 0;
    const u64 s0 = addc(a[0], b[0], carry), s1 = addc(a[1], b[1], carry);
    const u64 s2 = addc(a[2], b[2], carry), s3 = addc(a[3], b[3], carry);
    unsigned char borrow = 0;
    const u64 t0 = subb(s0, p[0], borrow), t1 = subb(s1, p[1], borrow);
    const u64 t2 = subb(s2, p[2], borrow), t3 = subb(s3, p[3], borrow);
    (void)subb((u64)carry, 0, borrow);
    const u64 keep = (u64)0 - (u64)borrow; // a + b below p: keep the sum
    r[0] = (s0 & keep) | (t0 & ~keep);
    r[1] = (s1 & keep) | (t1 & ~keep);
    r[2] = (s2 & keep) | (t2 & ~keep);
    r[3] = (s3 & keep) | (t3 & ~keep);
}

template <>
inline void field<4>::sub(u64* r, const u64* a, const u64* b) const
{
    unsigned char borrow = 0;
    const u64 d0 = subb(a[0], b[0], borrow), d1 = subb(a[1], b[1], borrow);
    const u64 d2 = subb(a[2], b[2], borrow), d3 = subb(a[3], b[3], borrow);
    const u64 mask = (u64)0 - (u64)borrow;
    unsigned char carry = 0;
    r[0] = addc(d0, p[0] & mask, carry);
    r[1] = addc(d1, p[1] & mask, carry);
    r[2] = addc(d2, p[2] & mask, carry);
    r[3] = addc(d3, p[3] & mask, carry);
}

template <>
inline void field<4>::sqr(u64* r, const u64* a) const
{
#if QV_FIELD_ADX
    if (adx) {
        u64 t[5];
        mont_sqr4_adx(t, a, p, n0);
        finish(r, t);
        return;
    }
#endif
    mul(r, a, a);
}

// The doubling and sum formulas alone, for any field type F with the
// operations of field<N> (the fast field, or a test's recording one). They
// test nothing: Z3 = 2 Y Z comes out zero for the neutral point and Y = 0.

// (X, Y, Z) := 2 (X, Y, Z) for A = -3.
template <class F, int N>
void double_a3(const F& f, u64* X, u64* Y, u64* Z)
{
    u64 delta[N], gamma[N], beta[N], alpha[N], t[N], u[N], X3[N], Y3[N], Z3[N];
    f.sqr(delta, Z);
    f.sqr(gamma, Y);
    f.mul(beta, X, gamma);
    f.sub(t, X, delta);
    f.add(u, X, delta);
    f.mul(alpha, t, u);
    f.add(t, alpha, alpha);
    f.add(alpha, alpha, t); // alpha = 3 (X - delta)(X + delta)
    f.sqr(X3, alpha);
    f.add(t, beta, beta);
    f.add(t, t, t);
    f.add(u, t, t); // u = 8 beta, t = 4 beta
    f.sub(X3, X3, u);
    f.add(Z3, Y, Z);
    f.sqr(Z3, Z3);
    f.sub(Z3, Z3, gamma);
    f.sub(Z3, Z3, delta);
    f.sub(t, t, X3);
    f.mul(Y3, alpha, t);
    f.sqr(u, gamma);
    f.add(u, u, u);
    f.add(u, u, u);
    f.add(u, u, u);
    f.sub(Y3, Y3, u);
    f.copy(X, X3);
    f.copy(Y, Y3);
    f.copy(Z, Z3);
}

// (X, Y, Z) := 2 (X, Y, Z) for a general A from W = A Z^4; carry_w: W
// becomes A Z3^4 (16 YY^2 W).
template <class F, int N, bool carry_w>
void double_general(const F& f, u64* X, u64* Y, u64* Z, u64* W)
{
    u64 XX[N], YY[N], S[N], M[N], t[N], X3[N], Y3[N], eight_y4[N];
    f.sqr(XX, X);
    f.sqr(YY, Y);
    f.mul(S, YY, X);
    f.add(S, S, S);
    f.add(S, S, S); // S = 4 YY X
    f.add(t, XX, XX);
    f.add(t, t, XX);
    f.add(M, W, t); // M = A ZZ^2 + 3 XX
    f.sqr(X3, M);
    f.add(t, S, S);
    f.sub(X3, X3, t); // X3 = M^2 - 2 S
    f.sub(t, S, X3);
    f.mul(Y3, M, t);
    f.sqr(eight_y4, YY);
    f.add(eight_y4, eight_y4, eight_y4);
    f.add(eight_y4, eight_y4, eight_y4);
    f.add(eight_y4, eight_y4, eight_y4);
    f.sub(Y3, Y3, eight_y4); // Y3 = M (S - X3) - 8 YY^2
    f.mul(t, Z, Y);
    f.add(Z, t, t); // Z3 = 2 Z Y
    if (carry_w) {
        f.mul(t, eight_y4, W);
        f.add(W, t, t);
    }
    f.copy(X, X3);
    f.copy(Y, Y3);
}

// The terms of the sum of (X1, Y1, Z1) and (X2, Y2, Z2): U1 = X1 Z2^2,
// U2 = X2 Z1^2, S1 = Y1 Z2^3, S2 = Y2 Z1^3; unit_z: Z2 is one (not read).
template <class F, int N, bool unit_z>
void sum_terms(const F& f, const u64* X1, const u64* Y1, const u64* Z1, const u64* X2,
               const u64* Y2, const u64* Z2, u64* Z1Z1, u64* Z2Z2, u64* U1, u64* U2, u64* S1,
               u64* S2)
{
    u64 t[N];
    f.sqr(Z1Z1, Z1);
    if (unit_z) {
        f.copy(Z2Z2, f.one);
        f.copy(U1, X1);
        f.copy(S1, Y1);
    } else {
        f.sqr(Z2Z2, Z2);
        f.mul(U1, X1, Z2Z2);
        f.mul(t, Z2, Z2Z2);
        f.mul(S1, Y1, t);
    }
    f.mul(U2, X2, Z1Z1);
    f.mul(t, Z1, Z1Z1);
    f.mul(S2, Y2, t);
}

// X3, Y3 of the general sum from H = U2 - U1 and r = S2 - S1:
// X3 = r^2 - H^3 - 2 U1 H^2, Y3 = (U1 H^2 - X3) r - S1 H^3.
template <class F, int N>
void sum_xy(const F& f, u64* X3, u64* Y3, const u64* H, const u64* r, const u64* U1,
            const u64* S1)
{
    u64 HH[N], HHH[N], V[N], t[N];
    f.sqr(HH, H);
    f.mul(HHH, HH, H);
    f.mul(V, U1, HH);
    f.sqr(X3, r);
    f.sub(X3, X3, HHH);
    f.add(t, V, V);
    f.sub(X3, X3, t);
    f.sub(t, V, X3);
    f.mul(Y3, t, r);
    f.mul(t, S1, HHH);
    f.sub(Y3, Y3, t);
}

// A Jacobian point on limbs, coordinates in Montgomery form.
template <int N>
struct jpoint {
    u64 X[N], Y[N], Z[N];
    unsigned char neutral;
};

// The curve: the field, A in Montgomery form and the a = -3 choice of formulas.
template <int N>
struct curve {
    const field<N>* f;
    u64 A[N];
    bool a_minus3;

    static void store(jpoint<N>& P, const u64* X3, const u64* Y3, const u64* Z3)
    {
        field<N>::copy(P.X, X3);
        field<N>::copy(P.Y, Y3);
        field<N>::copy(P.Z, Z3);
    }

    void set_neutral(jpoint<N>& P) const
    {
        field<N>::clear(P.X);
        field<N>::copy(P.Y, f->one);
        field<N>::clear(P.Z);
        P.neutral = 1;
    }

    int doubling(jpoint<N>& P) const
    {
        if (P.neutral)
            return 0;
        if (a_minus3)
            return doubling_a3(P);
        if (field<N>::is_zero(P.Y)) {
            set_neutral(P);
            return 0;
        }
        u64 W[N];
        set_w(P, W);
        return doubling_general<false>(P, W);
    }

    // W := A Z^4 of P, for doubling_with_w.
    void set_w(const jpoint<N>& P, u64* W) const
    {
        u64 t[N];
        f->sqr(t, P.Z);
        f->sqr(t, t);
        f->mul(W, A, t);
    }

    // doubling() for a run of doublings, with W = A Z^4 carried along
    // (modified Jacobian): W3 = 16 YY^2 W = A Z3^4 costs one product where
    // A ZZ^2 would cost three. X3, Y3 and Z3 are the very residues doubling()
    // gives; W is left as it was when the point is or becomes neutral.
    int doubling_with_w(jpoint<N>& P, u64* W) const { return doubling_general<true>(P, W); }

    // The general-A doubling from W = A Z^4; carry_w: W becomes A Z3^4.
    template <bool carry_w>
    int doubling_general(jpoint<N>& P, u64* W) const
    {
        if (P.neutral)
            return 0;
        if (field<N>::is_zero(P.Y)) {
            set_neutral(P);
            return 0;
        }
        double_general<field<N>, N, carry_w>(*f, P.X, P.Y, P.Z, W);
        return 1;
    }

    int doubling_a3(jpoint<N>& P) const
    {
        if (P.neutral)
            return 0;
        if (field<N>::is_zero(P.Y)) {
            set_neutral(P);
            return 0;
        }
        double_a3<field<N>, N>(*f, P.X, P.Y, P.Z);
        return 1;
    }

    int add(jpoint<N>& P, const jpoint<N>& Q) const { return add_to<false>(P, Q); }
    // The same sum for a Q whose Z is one (an affine table entry): the
    // products by Z2 = 1 are left out, every coordinate comes out the same.
    int add_unit_z(jpoint<N>& P, const jpoint<N>& Q) const { return add_to<true>(P, Q); }

    template <bool unit_z>
    int add_to(jpoint<N>& P, const jpoint<N>& Q) const
    {
        if (Q.neutral)
            return 0;
        if (P.neutral) {
            P = Q;
            return 0;
        }
        const field<N>& F = *f;
        u64 Z1Z1[N], Z2Z2[N], U1[N], U2[N], S1[N], S2[N], t[N];
        sum_terms<field<N>, N, unit_z>(F, P.X, P.Y, P.Z, Q.X, Q.Y, Q.Z, Z1Z1, Z2Z2, U1, U2, S1, S2);
        if (field<N>::equal(U1, U2)) {
            if (field<N>::equal(S1, S2))
                return doubling(P);
            set_neutral(P);
            return 0;
        }
        u64 H[N], r[N], V[N], X3[N], Y3[N], Z3[N];
        F.sub(H, U2, U1);
        if (!a_minus3) {
            F.sub(r, S2, S1);
            sum_xy<field<N>, N>(F, X3, Y3, H, r, U1, S1);
            if (unit_z)
                F.mul(Z3, P.Z, H);
            else {
                F.mul(t, P.Z, Q.Z);
                F.mul(Z3, t, H); // Z3 = Z1 Z2 H
            }
        } else {
            u64 I[N], J[N];
            F.dbl(t, H);
            F.sqr(I, t);
            F.mul(J, H, I);
            F.sub(r, S2, S1);
            F.dbl(r, r);
            F.mul(V, U1, I);
            F.sqr(X3, r);
            F.sub(X3, X3, J);
            F.dbl(t, V);
            F.sub(X3, X3, t); // X3 = r^2 - J - 2 V
            F.sub(t, V, X3);
            F.mul(Y3, r, t);
            F.mul(t, S1, J);
            F.dbl(t, t);
            F.sub(Y3, Y3, t); // Y3 = r (V - X3) - 2 S1 J
            if (unit_z)
                F.dbl(t, P.Z); // (Z1 + 1)^2 - Z1Z1 - 1
            else {
                F.add(t, P.Z, Q.Z);
                F.sqr(t, t);
                F.sub(t, t, Z1Z1);
                F.sub(t, t, Z2Z2);
            }
            F.mul(Z3, t, H); // Z3 = ((Z1 + Z2)^2 - Z1Z1 - Z2Z2) H
        }
        if (field<N>::is_zero(Z3)) {
            set_neutral(P);
            return 0;
        }
        store(P, X3, Y3, Z3);
        return 1;
    }

    int subtract(jpoint<N>& P, const jpoint<N>& Q) const { return subtract_from<false>(P, Q); }
    int subtract_unit_z(jpoint<N>& P, const jpoint<N>& Q) const { return subtract_from<true>(P, Q); }

    template <bool unit_z>
    int subtract_from(jpoint<N>& P, const jpoint<N>& Q) const
    {
        if (Q.neutral)
            return 0;
        jpoint<N> negQ = Q;
        f->neg(negQ.Y, Q.Y);
        return add_to<unit_z>(P, negQ);
    }
};

} // namespace ecc_fast
