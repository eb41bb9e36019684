// longnumber modular arithmetic: reductions, modular sums and products, powers.
#include "bignum/limb_math.h"
#include "bignum/longnumber.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"

using namespace lnum;

namespace {

const char division_by_zero[] = "Division by 0 in lonumodulo_qqq";

// A modulus loaded into limbs; n = 0 for a zero modulus.
struct modulus {
    limbs buf;
    size_t n = 0;
    const longnumber& x;
    explicit modulus(const longnumber& m) : x(m) { n = norm(buf.data(), load(m, buf)); }
    const u64* data() const { return buf.data(); }
    bool ok() const { return buf.ok(); }
};

// x := a mod m (a: an limbs).
bool store_mod(longnumber& x, const u64* a, size_t an, const modulus& m)
{
    limbs r(m.n);
    if (x.secret || m.x.secret)
        r.set_wipe();
    if (!r.ok() || !remainder(r.data(), a, an, m.data(), m.n, m.x))
        return false;
    return store(x, r.data(), m.n);
}

int set_zero(longnumber& x)
{
    const u64 zero = 0;
    store(x, &zero, 0);
    return 0;
}

// Shared body of the full reductions.
int reduce_full(longnumber& x, const longnumber& mod)
{
    modulus m(mod);
    if (m.n == 0) {
        newsbox(translated(division_by_zero));
        set_zero(x);
        return 0;
    }
    limbs a;
    const size_t an = load(x, a);
    if (!m.ok() || !a.ok())
        return 0;
    if (cmp(a.data(), an, m.data(), m.n) < 0)
        return 1;
    return store_mod(x, a.data(), an, m) ? 1 : 0;
}

// x := x * y mod m (or x^2 when y is null).
int mult_mod(longnumber& x, const longnumber* y, const longnumber& mod)
{
    // Moduli of up to 256 bits (the common curve size) with operands of no
    // more limbs than the modulus: fixed-size loops straight from the bytes.
    // Beyond that the general loops are as fast.
    const uint32_t ml = sig_len(mod), xl = sig_len(x), yl = y ? sig_len(*y) : xl;
    const size_t n = limbs_for(ml);
    if (ml && n <= 4 && !mod.lean && limbs_for(xl) <= n && limbs_for(yl) <= n) {
        u64 mm[4] = {}, ax[4] = {}, bx[4] = {}, r[4];
        std::memcpy(mm, mod.digits, ml);
        std::memcpy(ax, x.digits, xl);
        std::memcpy(bx, y ? y->digits : x.digits, yl);
        mulmod_fixed(r, ax, bx, mm, n);
        const bool ok = store(x, r, n);
        if (x.secret || (y && y->secret) || mod.secret) {
            secure_wipe(ax, sizeof ax);
            secure_wipe(bx, sizeof bx);
            secure_wipe(r, sizeof r);
        }
        return ok ? 1 : 0;
    }
    modulus m(mod);
    if (m.n == 0)
        return set_zero(x);
    limbs a, b, prod;
    const size_t an = norm(a.data(), load(x, a));
    size_t bn = 0;
    if (y) {
        bn = norm(b.data(), load(*y, b));
        if (y->secret)
            prod.set_wipe();
    }
    if (x.secret)
        prod.set_wipe();
    const size_t pn = an + (y ? bn : an);
    if (!prod.reserve(pn + 1) || !a.ok() || !b.ok() || !m.ok())
        return 0;
    if (y)
        mul(prod.data(), a.data(), an, b.data(), bn);
    else
        sqr(prod.data(), a.data(), an);
    return store_mod(x, prod.data(), pn, m) ? 1 : 0;
}

// x := (x ± y) mod m straight from the bytes when m has at most 8 limbs and
// both operands are below it (the curve case); false when that does not hold.
bool small_sum(longnumber& x, const longnumber& y, const longnumber& mod, bool subtract)
{
    const uint32_t ml = sig_len(mod), xl = sig_len(x), yl = sig_len(y);
    if (!ml || ml > 64 || xl > ml || yl > ml)
        return false;
    const size_t n = limbs_for(ml);
    u64 m[8] = {}, a[8] = {}, b[8] = {};
    std::memcpy(m, mod.digits, ml);
    std::memcpy(a, x.digits, xl);
    std::memcpy(b, y.digits, yl);
    bool done = false;
    if (cmp_n(a, m, n) < 0 && cmp_n(b, m, n) < 0) {
        if (!subtract) {
            if (add_n(a, a, b, n) || cmp_n(a, m, n) >= 0)
                sub_n(a, a, m, n);
        } else if (sub_n(a, a, b, n)) {
            add_n(a, a, m, n);
        }
        done = store(x, a, n);
    }
    if (x.secret || y.secret) {
        secure_wipe(a, sizeof a);
        secure_wipe(b, sizeof b);
    }
    return done;
}

// a := x below m (n limbs), b := y (reduced too when reduce_y), bn its limbs.
bool load_operands(const longnumber& x, const longnumber& y, const modulus& m, bool reduce_y, limbs& a,
                   limbs& b, size_t& bn)
{
    const size_t n = m.n;
    const size_t an = norm(a.data(), load(x, a, n));
    bn = norm(b.data(), load(y, b, n));
    if (!a.ok() || !b.ok() || !m.ok())
        return false;
    if (cmp(a.data(), an, m.data(), n) >= 0 && !remainder(a.data(), a.data(), an, m.data(), n, m.x))
        return false;
    if (reduce_y && cmp(b.data(), bn, m.data(), n) >= 0) {
        if (!remainder(b.data(), b.data(), bn, m.data(), n, m.x))
            return false;
        bn = norm(b.data(), n);
    }
    return true;
}

} // namespace

int longnumber::lonumodulo_qqq(const longnumber& m)
{
    if (&m == this) {
        modulus mm(m);
        if (mm.n == 0) {
            newsbox(translated(division_by_zero));
            return set_zero(*this);
        }
        set_zero(*this);
        return 1;
    }
    return reduce_full(*this, m);
}

int longnumber::lonumodulo_qqq_b(const longnumber& mod)
{
    // Bit-aligned shift and subtract: the divisor is shifted up to the
    // dividend's top bit and subtracted wherever it fits.
    modulus m(mod);
    if (m.n == 0) {
        newsbox(translated(division_by_zero));
        return set_zero(*this);
    }
    limbs a, d;
    size_t an = norm(a.data(), load(*this, a));
    if (!a.ok() || !m.ok())
        return 0;
    if (cmp(a.data(), an, m.data(), m.n) < 0)
        return 1;
    const long abits = long(an * 64 - __builtin_clzll(a[an - 1]));
    const long mbits = long(m.n * 64 - __builtin_clzll(m.data()[m.n - 1]));
    if (!d.reserve(an + 1))
        return 0;
    if (secret)
        d.set_wipe();
    for (long shift = abits - mbits; shift >= 0; --shift) {
        // d := m << shift
        const size_t ls = size_t(shift) / 64;
        std::memset(d.data(), 0, an * sizeof(u64));
        const size_t dn = m.n + ls + 1;
        if (dn > an + 1)
            continue;
        d[dn - 1] = lshift(d.data() + ls, m.data(), m.n, unsigned(shift % 64));
        const size_t dl = norm(d.data(), dn);
        if (cmp(a.data(), an, d.data(), dl) >= 0)
            sub(a.data(), a.data(), an, d.data(), dl);
    }
    return store(*this, a.data(), an) ? 1 : 0;
}

int longnumber::reduce(const longnumber& m)
{
    if (&m == this)
        return lonumodulo_qqq(m);
    return reduce_full(*this, m);
}

int longnumber::cheapmod(const longnumber& mod)
{
    modulus m(mod);
    limbs a;
    const size_t an = norm(a.data(), load(*this, a, m.n));
    if (!a.ok() || !m.ok())
        return 0;
    const int c = cmp(a.data(), an, m.data(), m.n);
    if (c == 0)
        return set_zero(*this), 1;
    if (c > 0) {
        sub(a.data(), a.data(), an, m.data(), m.n);
        return store(*this, a.data(), an) ? 1 : 0;
    }
    return 1;
}

int longnumber::addmodul(const longnumber& other, const longnumber& mod, int check)
{
    if (small_sum(*this, other, mod, false))
        return 1;
    modulus m(mod);
    if (m.n == 0)
        return set_zero(*this);
    limbs a, b;
    size_t an = norm(a.data(), load(*this, a));
    size_t bn = norm(b.data(), load(other, b));
    if (!a.ok() || !b.ok() || !m.ok())
        return 0;
    // Reduced operands (or ones the caller keeps below m) make one
    // conditional subtraction enough; anything larger is reduced in full.
    const bool small = !check && cmp(a.data(), an, m.data(), m.n) < 0 &&
                       cmp(b.data(), bn, m.data(), m.n) < 0;
    if (!small) {
        if (cmp(a.data(), an, m.data(), m.n) >= 0) {
            if (!remainder(a.data(), a.data(), an, m.data(), m.n, mod))
                return 0;
            an = norm(a.data(), m.n);
        }
        if (cmp(b.data(), bn, m.data(), m.n) >= 0) {
            if (!remainder(b.data(), b.data(), bn, m.data(), m.n, mod))
                return 0;
            bn = norm(b.data(), m.n);
        }
    }
    const size_t n = m.n;
    if (!a.reserve(n + 1))
        return 0;
    for (size_t i = an; i <= n; ++i)
        a[i] = 0;
    a[n] = add(a.data(), a.data(), n, b.data(), bn);
    if (cmp(a.data(), n + 1, m.data(), n) >= 0)
        sub(a.data(), a.data(), n + 1, m.data(), n);
    return store(*this, a.data(), n) ? 1 : 0;
}

int longnumber::subtrmodul(const longnumber& other, const longnumber& mod)
{
    if (small_sum(*this, other, mod, true))
        return 1;
    modulus m(mod);
    if (m.n == 0)
        return set_zero(*this);
    limbs a, b;
    size_t an = norm(a.data(), load(*this, a, m.n));
    size_t bn = norm(b.data(), load(other, b, m.n));
    if (!a.ok() || !b.ok() || !m.ok())
        return 0;
    // Operands at or above m are reduced first, so the result is the true residue.
    if (cmp(a.data(), an, m.data(), m.n) >= 0) {
        if (!remainder(a.data(), a.data(), an, m.data(), m.n, mod))
            return 0;
    }
    if (cmp(b.data(), bn, m.data(), m.n) >= 0) {
        if (!remainder(b.data(), b.data(), bn, m.data(), m.n, mod))
            return 0;
    }
    const size_t n = m.n;
    if (sub_n(a.data(), a.data(), b.data(), n))
        add_n(a.data(), a.data(), m.data(), n);
    return store(*this, a.data(), n) ? 1 : 0;
}

int longnumber::triplemodul(const longnumber& mod)
{
    modulus m(mod);
    limbs a;
    const size_t an = norm(a.data(), load(*this, a));
    if (!a.ok() || !m.ok() || !a.reserve(an + 1))
        return 0;
    a[an] = mul_1(a.data(), a.data(), an, 3);
    size_t n = an + 1;
    // 3a < 3m for a below m: two subtractions may be needed to land below m.
    for (int k = 0; k < 2 && m.n && cmp(a.data(), n, m.data(), m.n) >= 0; ++k)
        sub(a.data(), a.data(), n, m.data(), m.n);
    return store(*this, a.data(), n) ? 1 : 0;
}

int longnumber::multmodul_s(const longnumber& other, const longnumber& m, longnumber* scratch)
{
    // The product lives in limb buffers (on the stack for everyday sizes),
    // so the scratch number is not needed to avoid allocations.
    (void)scratch;
    return mult_mod(*this, &other, m);
}

int longnumber::quadmodul_s(const longnumber& m, longnumber* scratch)
{
    (void)scratch;
    return mult_mod(*this, nullptr, m);
}

int longnumber::multmodul_bit(const longnumber& other, const longnumber& mod, int reduce_first)
{
    (void)reduce_first; // operands are always brought below m: the steps rely on it
    // Double-and-add over the bits of other with a conditional subtraction
    // after each step; operands are brought below m first so that one
    // subtraction per step keeps the accumulator reduced.
    modulus m(mod);
    if (m.n == 0)
        return set_zero(*this);
    const size_t n = m.n;
    limbs a, b, acc;
    size_t bn = 0;
    if (!load_operands(*this, other, m, true, a, b, bn) || !acc.reserve(n + 1))
        return 0;
    if (secret || other.secret)
        acc.set_wipe();
    std::memset(acc.data(), 0, (n + 1) * sizeof(u64));
    const long bits = bn ? long(bn * 64 - __builtin_clzll(b[bn - 1])) : 0;
    for (long i = bits - 1; i >= 0; --i) {
        acc[n] = lshift(acc.data(), acc.data(), n, 1);
        if (cmp(acc.data(), n + 1, m.data(), n) >= 0)
            sub(acc.data(), acc.data(), n + 1, m.data(), n);
        if ((b[size_t(i) / 64] >> (i % 64)) & 1) {
            acc[n] = add_n(acc.data(), acc.data(), a.data(), n);
            if (cmp(acc.data(), n + 1, m.data(), n) >= 0)
                sub(acc.data(), acc.data(), n + 1, m.data(), n);
        }
    }
    return store(*this, acc.data(), n) ? 1 : 0;
}

int longnumber::multnum_qqq_w(const longnumber& other, const longnumber& mod, int reduce_first)
{
    // Horner's scheme over 16-bit pieces of other: acc := acc * 2^16 + a * piece,
    // reduced after each step.
    modulus m(mod);
    if (m.n == 0)
        return set_zero(*this);
    const size_t n = m.n;
    limbs a, b, acc;
    size_t bn = 0;
    if (!load_operands(*this, other, m, reduce_first != 0, a, b, bn) || !acc.reserve(n + 2))
        return 0;
    if (secret || other.secret)
        acc.set_wipe();
    std::memset(acc.data(), 0, (n + 2) * sizeof(u64));
    for (size_t piece = bn * 4; piece-- > 0;) {
        const u64 w = (b[piece / 4] >> (16 * (piece % 4))) & 0xffff;
        acc[n] = lshift(acc.data(), acc.data(), n, 16);
        acc[n + 1] = 0;
        if (w) {
            const u64 c = addmul_1(acc.data(), a.data(), n, w);
            const u128 t = u128(acc[n]) + c;
            acc[n] = u64(t);
            acc[n + 1] = u64(t >> 64);
        }
        if (!remainder(acc.data(), acc.data(), n + 2, m.data(), n, mod))
            return 0;
        acc[n] = acc[n + 1] = 0;
    }
    return store(*this, acc.data(), n) ? 1 : 0;
}

int longnumber::quadmodul(const longnumber& m, int reduce_first)
{
    if (reduce_first && !reduce(m))
        return 0;
    return mult_mod(*this, nullptr, m);
}

int longnumber::quadmodul_qqq(const longnumber& m, int reduce_first)
{
    if (reduce_first && !reduce(m))
        return 0;
    return mult_mod(*this, nullptr, m);
}

int longnumber::quadmodul_l(const longnumber& m, int reduce_first)
{
    if (reduce_first && !reduce(m))
        return 0;
    return mult_mod(*this, nullptr, m);
}

int longnumber::powmodul(const longnumber& e, const longnumber& mod)
{
    modulus m(mod);
    if (m.n == 0)
        return set_zero(*this);
    limbs a, x, r;
    const size_t an = norm(a.data(), load(*this, a, m.n));
    const size_t xn = norm(x.data(), load(e, x));
    if (!a.ok() || !x.ok() || !m.ok() || !r.reserve(m.n))
        return 0;
    if (secret || e.secret)
        r.set_wipe();
    if (cmp(a.data(), an, m.data(), m.n) >= 0 &&
        !remainder(a.data(), a.data(), an, m.data(), m.n, mod))
        return 0;
    if (!powmod(r.data(), a.data(), x.data(), xn, m.data(), m.n))
        return 0;
    return store(*this, r.data(), m.n) ? 1 : 0;
}
