#pragma once
// Multiplication by a secret scalar (nonces, private keys, their inverses) on
// the Montgomery form: every scalar of a domain takes the same field
// operations in the same order and reads the same memory. The scalar runs
// through a fixed number of signed windows given by the bit length of q
// (leading zero windows included), every window adds, the table is read whole
// with masks, and the neutral, equal and opposite cases of an addition are
// chosen by masks after computing all of them. Z = 0 marks the neutral point.
//
// Everything is a template over the field type so that a test can run the
// very same code on a field that records each operation.
#include "core/secure_memory.h"
#include "ecc/curve/fast_field.h"

#include <cstdint>
#include <vector>

namespace ecc_ct {

using ecc_fast::u64;

// Keeps the optimiser from turning a mask back into a branch.
inline u64 opaque(u64 v)
{
#if defined(__GNUC__)
    __asm__("" : "+r"(v));
#endif
    return v;
}

// All ones when v is zero, else zero.
inline u64 zero_mask(u64 v)
{
    return opaque((u64)0 - ((~v & (v - 1)) >> 63));
}

template <int N>
u64 zero_mask(const u64* a)
{
    u64 acc = 0;
    for (int i = 0; i < N; ++i)
        acc |= a[i];
    return zero_mask(acc);
}

// What a traced field is told besides its arithmetic.
enum trace_mark : uint32_t { mark_select = 0x100, mark_read = 0x200 };

template <class F, int N>
void select(const F& f, u64* r, u64 keep, const u64* s, const u64* t)
{
    f.note(mark_select);
    for (int i = 0; i < N; ++i)
        r[i] = (s[i] & keep) | (t[i] & ~keep);
}

template <int N>
struct point {
    u64 X[N], Y[N], Z[N];
};

template <class F, int N>
void select_point(const F& f, point<N>& r, u64 keep, const point<N>& s, const point<N>& t)
{
    select<F, N>(f, r.X, keep, s.X, t.X);
    select<F, N>(f, r.Y, keep, s.Y, t.Y);
    select<F, N>(f, r.Z, keep, s.Z, t.Z);
}

// The curve's formulas without a branch; f is the field, A in Montgomery form.
template <class F, int N>
struct curve {
    const F* f;
    u64 A[N];
    bool a_minus3; // public: the domain's choice of formulas

    // W := A Z^4, carried through a run of general-A doublings.
    void start_w(const point<N>& P, u64* W) const
    {
        u64 t[N];
        f->sqr(t, P.Z);
        f->sqr(t, t);
        f->mul(W, A, t);
    }

    // P := 2P; Z3 = 2 Y Z is zero for the neutral point and for Y = 0. For a
    // general A, W = A Z^4 on entry and A Z3^4 on return.
    void dbl(point<N>& P, u64* W) const
    {
        if (a_minus3)
            ecc_fast::double_a3<F, N>(*f, P.X, P.Y, P.Z);
        else
            ecc_fast::double_general<F, N, true>(*f, P.X, P.Y, P.Z, W);
    }

    // A run of doublings with W made once at its start.
    void dbl_run(point<N>& P, int times) const
    {
        u64 W[N];
        if (!a_minus3)
            start_w(P, W);
        for (int i = 0; i < times; ++i)
            dbl(P, W);
    }

    // R := R + T for public points (tables of a public point): the special
    // cases by branches, as the variable-time addition takes them.
    void add_public(point<N>& R, const point<N>& T) const
    {
        const F& Fd = *f;
        if (zero_mask<N>(T.Z))
            return;
        if (zero_mask<N>(R.Z)) {
            R = T;
            return;
        }
        u64 Z1Z1[N], Z2Z2[N], U1[N], U2[N], S1[N], S2[N], t[N], H[N], r[N];
        ecc_fast::sum_terms<F, N, false>(Fd, R.X, R.Y, R.Z, T.X, T.Y, T.Z, Z1Z1, Z2Z2, U1, U2, S1,
                                         S2);
        Fd.sub(H, U2, U1);
        Fd.sub(r, S2, S1);
        if (zero_mask<N>(H)) {
            if (zero_mask<N>(r))
                dbl_run(R, 1);
            else
                F::clear(R.Z);
            return;
        }
        ecc_fast::sum_xy<F, N>(Fd, R.X, R.Y, H, r, U1, S1);
        Fd.mul(t, R.Z, T.Z);
        Fd.mul(R.Z, t, H);
    }

    // R := R + T. unit_z: T is affine (its Z is taken as one; only its
    // neutral mark counts). t_neutral: all ones when T is the neutral point.
    // twice_t: 2 T when the table holds it, else 2 R is computed for the case
    // R = T. Sum, doubling and the operands themselves are all at hand;
    // masks pick.
    template <bool unit_z>
    void add(point<N>& R, const point<N>& T, u64 t_neutral, const point<N>* twice_t = nullptr) const
    {
        const F& Fd = *f;
        u64 Z1Z1[N], Z2Z2[N], U1[N], U2[N], S1[N], S2[N], t[N], H[N], r[N];
        point<N> S;
        ecc_fast::sum_terms<F, N, unit_z>(Fd, R.X, R.Y, R.Z, T.X, T.Y, T.Z, Z1Z1, Z2Z2, U1, U2, S1,
                                          S2);
        Fd.sub(H, U2, U1);
        Fd.sub(r, S2, S1);
        ecc_fast::sum_xy<F, N>(Fd, S.X, S.Y, H, r, U1, S1);
        if (unit_z)
            Fd.mul(S.Z, R.Z, H);
        else {
            Fd.mul(t, R.Z, T.Z);
            Fd.mul(S.Z, t, H); // Z3 = Z1 Z2 H: zero for opposite points
        }
        point<N> D = twice_t ? *twice_t : R;
        if (!twice_t)
            dbl_run(D, 1);
        const u64 r_neutral = zero_mask<N>(R.Z);
        const u64 equal = zero_mask<N>(H) & zero_mask<N>(r) & ~r_neutral & ~t_neutral;
        select_point<F, N>(Fd, S, equal, D, S);
        point<N> Tj = T;
        if (unit_z) // the affine T as a Jacobian point, Z = 1 (0 when neutral)
            select<F, N>(Fd, Tj.Z, ~t_neutral, Fd.one, T.Z);
        select_point<F, N>(Fd, S, r_neutral, Tj, S);
        select_point<F, N>(Fd, R, t_neutral, R, S);
    }
};

// Booth-recoded window i of k (bits w i - 1 ... w i + w - 1, bit -1 zero):
// the digit's magnitude (0 ... 2^(w-1)); neg gets all ones for a negative one.
inline u64 booth_window(const u64* k, int limbs, int i, int w, u64& neg)
{
    const int at = w * i - 1;
    u64 b;
    if (at < 0)
        b = (k[0] << 1) & ((u64(2) << w) - 1);
    else {
        const int limb = at >> 6, shift = at & 63;
        b = k[limb] >> shift;
        if (shift + w + 1 > 64 && limb + 1 < limbs)
            b |= k[limb + 1] << (64 - shift);
        b &= (u64(2) << w) - 1;
    }
    const u64 s = (u64)0 - (b >> w); // all ones: the top bit is set
    u64 d = ((u64(2) << w) - 1 - b) & s;
    d |= b & ~s;
    neg = opaque(s);
    return (d >> 1) + (d & 1);
}

// Windows of width w for scalars below 2^bits: the top window's top bit must
// be zero for the recoding to end.
inline int window_count(int bits, int w)
{
    return (bits + 1 + w - 1) / w;
}

// T := entry `digit` (1 based) of a table of `count` points stored as
// `stride` limbs each (X, Y and, for Jacobian tables, Z), every entry read;
// digit 0 gives all zeros (Z = 0: the neutral point). twice: the table goes
// on with the doubles of its points, and *twice gets the chosen one's.
template <class F, int N>
void lookup(const F& f, point<N>& T, const u64* table, int count, int stride, u64 digit,
            point<N>* twice = nullptr)
{
    point<N>* out[2] = {&T, twice};
    for (point<N>* o : out)
        if (o) {
            F::clear(o->X);
            F::clear(o->Y);
            F::clear(o->Z);
        }
    for (int i = 0; i < count; ++i) {
        f.note(mark_read | uint32_t(i));
        const u64 hit = zero_mask(u64(i + 1) ^ digit);
        for (int half = 0; half < (twice ? 2 : 1); ++half) {
            const u64* e = table + (size_t(half) * size_t(count) + size_t(i)) * size_t(stride);
            point<N>& o = *out[half];
            for (int j = 0; j < N; ++j) {
                o.X[j] |= e[j] & hit;
                o.Y[j] |= e[N + j] & hit;
            }
            if (stride == 3 * N)
                for (int j = 0; j < N; ++j)
                    o.Z[j] |= e[2 * N + j] & hit;
        }
    }
}

// T.Y := -T.Y when neg is all ones.
template <class F, int N>
void negate_if(const F& f, point<N>& T, u64 neg)
{
    u64 m[N];
    f.neg(m, T.Y);
    select<F, N>(f, T.Y, neg, m, T.Y);
}

// R := k T over `windows` windows of width w; table holds 1 T ... 2^(w-1) T
// and, with doubles, 2 T ... 2^w T after them.
template <bool unit_z, class F, int N>
void run_windows(const curve<F, N>& c, point<N>& R, const u64* table, int stride, bool doubles,
                 const u64* k, int limbs, int windows, int w)
{
    const F& f = *c.f;
    F::clear(R.X);
    F::copy(R.Y, f.one);
    F::clear(R.Z);
    point<N> T, D;
    for (int i = windows - 1; i >= 0; --i) {
        if (i != windows - 1)
            c.dbl_run(R, w);
        u64 neg;
        const u64 digit = booth_window(k, limbs, i, w, neg);
        lookup<F, N>(f, T, table, 1 << (w - 1), stride, digit, doubles ? &D : nullptr);
        negate_if<F, N>(f, T, neg);
        if (doubles)
            negate_if<F, N>(f, D, neg);
        const u64 t_neutral = unit_z ? zero_mask(digit) : zero_mask<N>(T.Z);
        c.template add<unit_z>(R, T, t_neutral, doubles ? &D : nullptr);
    }
    secure_wipe(&T, sizeof T);
    secure_wipe(&D, sizeof D);
}

constexpr int point_window = 5; // 16 multiples of a point, made per call
constexpr int base_window = 7;  // 64 multiples of G, made once per domain

// Jacobian multiples 1 P ... count P of the affine point (x, y).
template <class F, int N>
void point_multiples(const curve<F, N>& c, std::vector<u64>& table, const u64* x, const u64* y,
                     int count)
{
    table.assign(size_t(count) * 3 * N, 0);
    point<N> P, acc;
    F::copy(P.X, x);
    F::copy(P.Y, y);
    F::copy(P.Z, c.f->one);
    acc = P;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            c.add_public(acc, P);
        F::copy(&table[size_t(i) * 3 * N], acc.X);
        F::copy(&table[size_t(i) * 3 * N + N], acc.Y);
        F::copy(&table[size_t(i) * 3 * N + 2 * N], acc.Z);
    }
}

// R := k P for the affine point (x, y); k has `limbs` limbs and is below
// 2^bits (bits: q's length).
template <class F, int N>
void multiply_point(const curve<F, N>& c, point<N>& R, const u64* x, const u64* y, const u64* k,
                    int limbs, int bits)
{
    // P's multiples and their doubles: public points, so the doubling the
    // case R = T needs comes from the table.
    const int count = 1 << (point_window - 1);
    std::vector<u64> table;
    point_multiples(c, table, x, y, count);
    table.resize(table.size() * 2);
    for (int i = 0; i < count; ++i) {
        point<N> D;
        const u64* e = &table[size_t(i) * 3 * N];
        F::copy(D.X, e);
        F::copy(D.Y, e + N);
        F::copy(D.Z, e + 2 * N);
        c.dbl_run(D, 1);
        u64* out = &table[size_t(count + i) * 3 * N];
        F::copy(out, D.X);
        F::copy(out + N, D.Y);
        F::copy(out + 2 * N, D.Z);
    }
    run_windows<false>(c, R, table.data(), 3 * N, true, k, limbs, window_count(bits, point_window),
                       point_window);
    secure_wipe(table.data(), table.size() * sizeof(u64));
}

// G's table. Up to 768-bit fields it holds a row per window, row j the
// multiples 1 ... 64 of 2^(7 j) G, and k G costs one addition per window and
// no doubling (1.4 MB at 768 bits, made once per domain); larger fields would
// need more, so there it holds 1 G ... 64 G only and the windows are doubled
// into place.
template <int N>
constexpr bool base_rows()
{
    return N <= 12;
}

template <int N>
int base_entries(int bits)
{
    const int row = 1 << (base_window - 1);
    return base_rows<N>() ? row * window_count(bits, base_window) : row;
}

// The table's points in Jacobian form (3 N limbs each), for scalars below 2^bits.
template <class F, int N>
void base_multiples(const curve<F, N>& c, std::vector<u64>& table, const u64* gx, const u64* gy,
                    int bits)
{
    const int row = 1 << (base_window - 1);
    const int rows = base_entries<N>(bits) / row;
    table.assign(size_t(rows) * size_t(row) * 3 * N, 0);
    point<N> B; // 2^(7 j) G
    F::copy(B.X, gx);
    F::copy(B.Y, gy);
    F::copy(B.Z, c.f->one);
    for (int j = 0; j < rows; ++j) {
        point<N> acc = B;
        u64* out = &table[size_t(j) * size_t(row) * 3 * N];
        for (int i = 0; i < row; ++i) {
            if (i > 0)
                c.add_public(acc, B);
            F::copy(out + size_t(i) * 3 * N, acc.X);
            F::copy(out + size_t(i) * 3 * N + N, acc.Y);
            F::copy(out + size_t(i) * 3 * N + 2 * N, acc.Z);
        }
        c.dbl_run(acc, 1); // 128 2^(7 j) G
        B = acc;
    }
}

// R := k G from the affine form of that table (x, y per entry).
template <class F, int N>
void multiply_base(const curve<F, N>& c, point<N>& R, const u64* table, const u64* k, int limbs,
                   int bits)
{
    const int windows = window_count(bits, base_window);
    if (!base_rows<N>()) {
        run_windows<true>(c, R, table, 2 * N, false, k, limbs, windows, base_window);
        return;
    }
    const F& f = *c.f;
    const int row = 1 << (base_window - 1);
    F::clear(R.X);
    F::copy(R.Y, f.one);
    F::clear(R.Z);
    point<N> T;
    for (int i = 0; i < windows; ++i) {
        u64 neg;
        const u64 digit = booth_window(k, limbs, i, base_window, neg);
        lookup<F, N>(f, T, table + size_t(i) * size_t(row) * 2 * N, row, 2 * N, digit);
        negate_if<F, N>(f, T, neg);
        c.template add<true>(R, T, zero_mask(digit));
    }
    secure_wipe(&T, sizeof T);
}

// r := a^e for a public exponent e of N limbs: the squarings and products
// follow e alone, so a secret a is safe; a and r in Montgomery form.
template <class F, int N>
void pow_public(const F& f, u64* r, const u64* a, const u64* e)
{
    u64 table[16][N];
    F::copy(table[0], f.one);
    F::copy(table[1], a);
    for (int i = 2; i < 16; ++i)
        f.mul(table[i], table[i - 1], a);
    u64 acc[N];
    F::copy(acc, f.one);
    bool started = false;
    for (int i = N - 1; i >= 0; --i) {
        for (int s = 60; s >= 0; s -= 4) {
            if (started)
                for (int j = 0; j < 4; ++j)
                    f.sqr(acc, acc);
            const unsigned w = unsigned(e[i] >> s) & 15;
            if (w) {
                f.mul(acc, acc, table[w]);
                started = true;
            }
        }
    }
    F::copy(r, acc);
    secure_wipe(table, sizeof table);
    secure_wipe(acc, sizeof acc);
}

} // namespace ecc_ct
