#pragma once
// Fixed-size prime-field arithmetic in Montgomery form on 64-bit limbs, used
// inside the scalar multiplication. Montgomery form is a ring isomorphism of
// Z/p for odd p, so running the curve formulas here yields exactly the
// residues the big-integer formulas give; only the representation differs.
// Every element is kept fully reduced, below p.
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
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

template <int N>
struct field {
    u64 p[N];
    u64 n0;     // -p^-1 mod 2^64
    u64 one[N]; // R mod p, R = 2^(64N): the Montgomery form of 1
    u64 r2[N];  // R^2 mod p: converts into Montgomery form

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
        const field<N>& F = *f;
        u64 XX[N], YY[N], ZZ[N], S[N], M[N], t[N], X3[N], Y3[N];
        F.sqr(XX, P.X);
        F.sqr(YY, P.Y);
        F.sqr(ZZ, P.Z);
        F.mul(S, YY, P.X);
        F.dbl(S, S);
        F.dbl(S, S); // S = 4 YY X
        F.sqr(t, ZZ);
        F.mul(M, A, t);
        F.dbl(t, XX);
        F.add(t, t, XX);
        F.add(M, M, t); // M = A ZZ^2 + 3 XX
        F.sqr(X3, M);
        F.dbl(t, S);
        F.sub(X3, X3, t); // X3 = M^2 - 2 S
        F.sub(t, S, X3);
        F.mul(Y3, M, t);
        F.sqr(t, YY);
        F.dbl(t, t);
        F.dbl(t, t);
        F.dbl(t, t);
        F.sub(Y3, Y3, t); // Y3 = M (S - X3) - 8 YY^2
        F.mul(t, P.Z, P.Y);
        F.dbl(P.Z, t); // Z3 = 2 Z Y
        field<N>::copy(P.X, X3);
        field<N>::copy(P.Y, Y3);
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
        const field<N>& F = *f;
        u64 delta[N], gamma[N], beta[N], alpha[N], t[N], u[N], X3[N], Y3[N], Z3[N];
        F.sqr(delta, P.Z);
        F.sqr(gamma, P.Y);
        F.mul(beta, P.X, gamma);
        F.sub(t, P.X, delta);
        F.add(u, P.X, delta);
        F.mul(alpha, t, u);
        F.dbl(t, alpha);
        F.add(alpha, alpha, t); // alpha = 3 (X - delta)(X + delta)
        F.sqr(X3, alpha);
        F.dbl(t, beta);
        F.dbl(t, t);
        F.dbl(u, t); // u = 8 beta, t = 4 beta
        F.sub(X3, X3, u);
        F.add(Z3, P.Y, P.Z);
        F.sqr(Z3, Z3);
        F.sub(Z3, Z3, gamma);
        F.sub(Z3, Z3, delta);
        F.sub(t, t, X3);
        F.mul(Y3, alpha, t);
        F.sqr(u, gamma);
        F.dbl(u, u);
        F.dbl(u, u);
        F.dbl(u, u);
        F.sub(Y3, Y3, u);
        store(P, X3, Y3, Z3);
        return 1;
    }

    int add(jpoint<N>& P, const jpoint<N>& Q) const
    {
        if (Q.neutral)
            return 0;
        if (P.neutral) {
            P = Q;
            return 0;
        }
        const field<N>& F = *f;
        u64 Z1Z1[N], Z2Z2[N], U1[N], U2[N], S1[N], S2[N], t[N];
        F.sqr(Z1Z1, P.Z);
        F.sqr(Z2Z2, Q.Z);
        F.mul(U1, P.X, Z2Z2);
        F.mul(U2, Q.X, Z1Z1);
        F.mul(t, Q.Z, Z2Z2);
        F.mul(S1, P.Y, t);
        F.mul(t, P.Z, Z1Z1);
        F.mul(S2, Q.Y, t);
        if (field<N>::equal(U1, U2)) {
            if (field<N>::equal(S1, S2))
                return doubling(P);
            set_neutral(P);
            return 0;
        }
        u64 H[N], r[N], V[N], X3[N], Y3[N], Z3[N];
        F.sub(H, U2, U1);
        if (!a_minus3) {
            u64 HH[N], HHH[N];
            F.sqr(HH, H);
            F.mul(HHH, HH, H);
            F.sub(r, S2, S1);
            F.mul(V, U1, HH);
            F.sqr(X3, r);
            F.sub(X3, X3, HHH);
            F.dbl(t, V);
            F.sub(X3, X3, t); // X3 = r^2 - HHH - 2 V
            F.sub(t, V, X3);
            F.mul(Y3, t, r);
            F.mul(t, S1, HHH);
            F.sub(Y3, Y3, t); // Y3 = (V - X3) r - S1 HHH
            F.mul(t, P.Z, Q.Z);
            F.mul(Z3, t, H); // Z3 = Z1 Z2 H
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
            F.add(t, P.Z, Q.Z);
            F.sqr(t, t);
            F.sub(t, t, Z1Z1);
            F.sub(t, t, Z2Z2);
            F.mul(Z3, t, H); // Z3 = ((Z1 + Z2)^2 - Z1Z1 - Z2Z2) H
        }
        if (field<N>::is_zero(Z3)) {
            set_neutral(P);
            return 0;
        }
        store(P, X3, Y3, Z3);
        return 1;
    }

    int subtract(jpoint<N>& P, const jpoint<N>& Q) const
    {
        if (Q.neutral)
            return 0;
        jpoint<N> negQ = Q;
        f->neg(negQ.Y, Q.Y);
        return add(P, negQ);
    }
};

} // namespace ecc_fast
