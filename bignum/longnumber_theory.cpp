// longnumber number theory: inverses, square roots, recoding, primality,
// the lean form of a modulus and the Chinese-remainder power.
#include <sys/random.h>
#include "bignum/limb_math.h"
#include "bignum/longnumber.h"

#include <atomic>
#include <cstring>

using namespace lnum;

// ---- the random bases of isprime ----

namespace {

// splitmix64: a last-resort generator for the fallback bases.
inline u64 splitmix(u64& state)
{
    u64 z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

thread_local u64 fallback_state = 0x51a7e5eedULL;

// Until the pool installs itself the bases come from the kernel, so a program
// that never links the pool still gets unpredictable bases; the generator only
// covers a kernel that refuses.
void fallback_bytes(unsigned char* out, size_t count)
{
    while (count) {
        const ssize_t got = getrandom(out, count, 0);
        if (got <= 0)
            break;
        out += got;
        count -= size_t(got);
    }
    while (count) {
        const u64 w = splitmix(fallback_state);
        const size_t k = count < 8 ? count : 8;
        std::memcpy(out, &w, k);
        out += k;
        count -= k;
    }
}

std::atomic<random_byte_source> base_source{nullptr};

const unsigned char small_primes[] = {2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,
                                      41,  43,  47,  53,  59,  61,  67,  71,  73,  79,  83,  89,
                                      97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151,
                                      157, 163, 167, 173, 179, 181, 191, 193, 197, 199};

u64 mod_small(const u64* a, size_t n, u64 d)
{
    u64 r = 0;
    for (size_t i = n; i-- > 0;)
        r = u64(((u128(r) << 64) | a[i]) % d);
    return r;
}

} // namespace

void set_isprime_base_source(random_byte_source source)
{
    base_source.store(source);
}

random_byte_source isprime_base_source()
{
    random_byte_source s = base_source.load();
    return s ? s : fallback_bytes;
}

// ---- inverse ----

namespace {

// r := a x - b y over n limbs, the caller knowing the result is not negative
// and fits (Lehmer's combinations of two remainders).
void comb_sub(u64* r, const u64* x, const u64* y, size_t n, u64 a, u64 b)
{
    u64 cx = 0, cy = 0;
    unsigned char borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 px = u128(x[i]) * a + cx;
        const u128 py = u128(y[i]) * b + cy;
        cx = u64(px >> 64);
        cy = u64(py >> 64);
        const u64 lo = u64(px), sub = u64(py);
        const u64 d = lo - sub - borrow;
        borrow = (lo < sub) || (lo - sub < u64(borrow));
        r[i] = d;
    }
}

// r := a x + b y over n limbs (the magnitudes of the cofactors); returns the carry.
u64 comb_add(u64* r, const u64* x, const u64* y, size_t n, u64 a, u64 b)
{
    u64 c = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 s = u128(x[i]) * a + c;
        const u128 t = u128(y[i]) * b + u64(s);
        r[i] = u64(t);
        c = u64(s >> 64) + u64(t >> 64);
    }
    return c;
}

// 64 bits of a (n limbs) from bit s up.
u64 bits_from(const u64* a, size_t n, size_t s)
{
    const size_t w = s / 64, b = s % 64;
    const u64 lo = w < n ? a[w] : 0;
    if (b == 0)
        return lo;
    const u64 hi = w + 1 < n ? a[w + 1] : 0;
    return (lo >> b) | (hi << (64 - b));
}

// The quotients of Euclid's steps on (x, y) that follow from x's leading
// 62 bits and y's bits at the same place alone (Knuth's algorithm L): the
// signed cofactors with A x + B y, C x + D y the remainders after `steps`
// steps. steps = 0 when not even the first quotient is sure.
struct lehmer_step {
    int64_t A = 1, B = 0, C = 0, D = 1;
    unsigned long steps = 0;
};

lehmer_step lehmer_quotients(const u64* x, size_t xn, const u64* y)
{
    lehmer_step m;
    const size_t top = 64 * (xn - 1) + size_t(63 - __builtin_clzll(x[xn - 1]));
    const size_t s = top > 61 ? top - 61 : 0;
    int64_t xh = int64_t(bits_from(x, xn, s)), yh = int64_t(bits_from(y, xn, s));
    for (;;) {
        const int64_t yc = yh + m.C, yd = yh + m.D;
        const int64_t xa = xh + m.A, xb = xh + m.B;
        if (yc <= 0 || yd <= 0 || xa < 0 || xb < 0)
            break;
        const int64_t q = xa / yc;
        if (q != xb / yd)
            break;
        int64_t t = m.A - q * m.C;
        m.A = m.C;
        m.C = t;
        t = m.B - q * m.D;
        m.B = m.D;
        m.D = t;
        t = xh - q * yh;
        xh = yh;
        yh = t;
        ++m.steps;
    }
    return m;
}

inline u64 magnitude(int64_t v) { return v < 0 ? u64(0) - u64(v) : u64(v); }

} // namespace

int longnumber::modinverse(longnumber& out, const longnumber& mod) const
{
    limbs mb;
    const size_t mn = norm(mb.data(), load(mod, mb));
    limbs a;
    size_t an = norm(a.data(), load(*this, a, mn + 1));
    if (!mb.ok() || !a.ok())
        return 0;
    if (an == 0) {
        out.setint(0);
        return 0;
    }
    if (mn == 0) {
        out.setint(1);
        return 0;
    }
    const size_t n = mn + 1;
    limbs r0(n), r1(n), t0(n), t1(n), q(n + 1), r2(n), r3(n), prod(2 * n + 2);
    if (!r0.ok() || !r1.ok() || !t0.ok() || !t1.ok() || !q.ok() || !r2.ok() || !r3.ok() ||
        !prod.ok())
        return 0;
    if (secret || mod.secret) {
        a.set_wipe();
        r0.set_wipe();
        r1.set_wipe();
        t0.set_wipe();
        t1.set_wipe();
        q.set_wipe();
        r2.set_wipe();
        r3.set_wipe();
        prod.set_wipe();
    }
    // r1 := this mod m, r0 := m; t are the magnitudes of a's Bezout
    // coefficients, whose signs alternate.
    std::memset(r1.data(), 0, n * sizeof(u64));
    if (cmp(a.data(), an, mb.data(), mn) >= 0)
        remainder(r1.data(), a.data(), an, mb.data(), mn, mod);
    else
        std::memcpy(r1.data(), a.data(), an * sizeof(u64));
    std::memset(r0.data(), 0, n * sizeof(u64));
    std::memcpy(r0.data(), mb.data(), mn * sizeof(u64));
    std::memset(t0.data(), 0, n * sizeof(u64));
    std::memset(t1.data(), 0, n * sizeof(u64));
    t1[0] = 1;
    size_t n0 = mn, n1 = norm(r1.data(), mn);
    unsigned long k = 1; // index of the current (r1, t1) pair
    if (n1 == 0) {
        // this is a multiple of m, the zero residue: no inverse (mod 1 every
        // value is its own inverse 0)
        out.setint(0);
        return mn == 1 && mb[0] == 1 ? 1 : 0;
    }
    // Euclid's remainders and cofactors, the quotients found by Lehmer's
    // method where the leading bits decide them: the same sequence as one
    // division per step, so the same result for every input.
    while (n1 != 0) {
        if (n0 == 1) {
            // Both remainders fit in a word: the remaining steps exactly,
            // the cofactor matrix (magnitudes, at most m) applied once.
            u64 x = r0[0], y = r1[0];
            u64 ua = 1, ub = 0, uc = 0, ud = 1;
            while (y != 0) {
                const u64 qq = x / y, rr = x % y;
                x = y;
                y = rr;
                const u64 nc = ua + qq * uc, nd = ub + qq * ud;
                ua = uc;
                ub = ud;
                uc = nc;
                ud = nd;
                ++k;
            }
            comb_add(r2.data(), t0.data(), t1.data(), n, ua, ub);
            std::memcpy(t0.data(), r2.data(), n * sizeof(u64));
            r0[0] = x;
            r1[0] = 0;
            n1 = 0;
            break;
        }
        const lehmer_step st = lehmer_quotients(r0.data(), n0, r1.data());
        if (st.steps == 0) {
            // (r0, r1) := (r1, r0 mod r1), (t0, t1) := (t1, t0 + q t1)
            size_t qn = n0 - n1 + 1;
            std::memset(q.data(), 0, (qn + 1) * sizeof(u64));
            std::memset(r2.data(), 0, n * sizeof(u64));
            if (!divrem(q.data(), r2.data(), r0.data(), n0, r1.data(), n1))
                return 0;
            qn = norm(q.data(), qn);
            const size_t tn = norm(t1.data(), n);
            std::memset(prod.data(), 0, (qn + tn + 1 > n ? qn + tn + 1 : n) * sizeof(u64));
            mul(prod.data(), q.data(), qn, t1.data(), tn);
            // t2 = t0 + q t1 (never above m)
            add(t0.data(), prod.data(), n, t0.data(), n);
            std::swap_ranges(t0.data(), t0.data() + n, t1.data());
            std::memcpy(r0.data(), r1.data(), n * sizeof(u64));
            std::memcpy(r1.data(), r2.data(), n * sizeof(u64));
            n0 = n1;
            n1 = norm(r1.data(), n1);
            ++k;
            continue;
        }
        // A, D have the sign of (-1)^steps, B, C the other one.
        const bool even = st.steps % 2 == 0;
        const u64 ua = magnitude(st.A), ub = magnitude(st.B), uc = magnitude(st.C),
                  ud = magnitude(st.D);
        if (even) {
            comb_sub(r2.data(), r0.data(), r1.data(), n0, ua, ub);
            comb_sub(r3.data(), r1.data(), r0.data(), n0, ud, uc);
        } else {
            comb_sub(r2.data(), r1.data(), r0.data(), n0, ub, ua);
            comb_sub(r3.data(), r0.data(), r1.data(), n0, uc, ud);
        }
        std::memcpy(r0.data(), r2.data(), n0 * sizeof(u64));
        std::memcpy(r1.data(), r3.data(), n0 * sizeof(u64));
        comb_add(r2.data(), t0.data(), t1.data(), n, ua, ub);
        comb_add(r3.data(), t0.data(), t1.data(), n, uc, ud);
        std::memcpy(t0.data(), r2.data(), n * sizeof(u64));
        std::memcpy(t1.data(), r3.data(), n * sizeof(u64));
        k += st.steps;
        n0 = norm(r0.data(), n0);
        n1 = norm(r1.data(), n0);
    }
    // the last non-zero remainder is r0 with coefficient t0 = (-1)^(k) ...
    // index of (r0, t0) is k - 1; its sign is + for odd index.
    const unsigned long idx = k - 1;
    limbs res(mn);
    if (secret)
        res.set_wipe();
    const size_t t0n = norm(t0.data(), n);
    if (idx % 2 == 1 || t0n == 0) {
        std::memset(res.data(), 0, mn * sizeof(u64));
        std::memcpy(res.data(), t0.data(), (t0n < mn ? t0n : mn) * sizeof(u64));
        if (cmp(t0.data(), t0n, mb.data(), mn) >= 0)
            sub(res.data(), t0.data(), mn, mb.data(), mn);
    } else {
        sub(res.data(), mb.data(), mn, t0.data(), t0n < mn ? t0n : mn);
    }
    if (mn == 1 && mb[0] == 1)
        res[0] = 0;
    return store(out, res.data(), mn) ? 1 : 0;
}

// ---- square root ----

int longnumber::sqrtmodul(const longnumber& p, longnumber& root, int choice) const
{
    if (!p.is_3mod4())
        return 0;
    longnumber value(*this); // root may be this number
    limbs pb;
    const size_t pn = norm(pb.data(), load(p, pb, 1));
    if (!pb.ok() || !pb.reserve(pn + 1))
        return 0;
    // e = (p + 1) / 4 and h = (p - 1) / 2
    limbs e(pn + 1), h(pn + 1);
    if (!e.ok() || !h.ok())
        return 0;
    e[pn] = add_1(e.data(), pb.data(), pn, 1);
    rshift(e.data(), e.data(), pn + 1, 2);
    sub_1(h.data(), pb.data(), pn, 1);
    rshift(h.data(), h.data(), pn, 1);
    longnumber exponent(8), half(8);
    store(exponent, e.data(), pn + 1);
    store(half, h.data(), pn);
    root.assign(value, 0);
    root.powmodul(exponent, p);
    const bool above = root.compare(half) > 0;
    if ((choice && above) || (!choice && !above)) {
        // root := p - root
        limbs r;
        const size_t rn = norm(r.data(), load(root, r, pn));
        sub(r.data(), pb.data(), pn, r.data(), rn);
        store(root, r.data(), pn);
    }
    longnumber check(root);
    check.quadmodul_s(p);
    value.reduce(p);
    return check.compare(value) == 0 ? 1 : 0;
}

// ---- signed binary ----

int longnumber::signed_binary(longnumber& plus, longnumber& minus) const
{
    const uint32_t n = sig_len(*this);
    if (n == 0) {
        plus.setint(0);
        minus.setint(0);
        return -1;
    }
    // Work on copies: plus or minus may be this number.
    limbs kb, pb, mb;
    const size_t kn = load(*this, kb, limbs_for(n + 1) + 1);
    if (!kb.ok() || !pb.reserve(kn + 1) || !mb.reserve(kn + 1))
        return 0;
    if (secret) {
        pb.set_wipe();
        mb.set_wipe();
    }
    std::memcpy(pb.data(), kb.data(), (kn + 1) * sizeof(u64));
    std::memset(mb.data(), 0, (kn + 1) * sizeof(u64));
    auto bit = [&](long i) { return int((kb[size_t(i) / 64] >> (i % 64)) & 1); };
    auto set = [](u64* w, long i) { w[size_t(i) / 64] |= u64(1) << (i % 64); };
    auto unset = [](u64* w, long i) { w[size_t(i) / 64] &= ~(u64(1) << (i % 64)); };
    const long top = top_bit_of(digits, n);
    long low = 0;
    while (!bit(low))
        ++low;
    bool run = false;
    for (long i = low; i <= top + 1; ++i) {
        const int b0 = bit(i), b1 = bit(i + 1), b2 = bit(i + 2);
        if (!run) {
            if (b0 && b1 && b2) {
                unset(pb.data(), i);
                set(mb.data(), i);
                run = true;
            }
        } else if (b0) {
            unset(pb.data(), i);
        } else if (b1 && b2) {
            set(mb.data(), i);
        } else {
            set(pb.data(), i);
            run = false;
        }
    }
    store(plus, pb.data(), kn + 1);
    store(minus, mb.data(), kn + 1);
    return 0;
}

// ---- primality ----

int longnumber::isprime(int rounds) const
{
    limbs nb;
    const size_t nn = norm(nb.data(), load(*this, nb));
    if (!nb.ok() || nn == 0)
        return 0;
    if (nn == 1 && nb[0] < 200) {
        for (unsigned char p : small_primes)
            if (nb[0] == p)
                return 1;
        return 0;
    }
    for (unsigned char p : small_primes)
        if (mod_small(nb.data(), nn, p) == 0)
            return 0;
    // Miller-Rabin: n - 1 = d 2^s.
    limbs d(nn), nm1(nn), nm3(nn), x(nn), t(2 * nn + 2), draw(nn + 2), base(nn);
    if (!d.ok() || !nm1.ok() || !nm3.ok() || !x.ok() || !t.ok() || !draw.ok() || !base.ok())
        return 0;
    sub_1(nm1.data(), nb.data(), nn, 1);
    sub_1(nm3.data(), nb.data(), nn, 3);
    const size_t nm3n = norm(nm3.data(), nn);
    size_t s = 0;
    while (((nm1[s / 64] >> (s % 64)) & 1) == 0)
        ++s;
    std::memset(d.data(), 0, nn * sizeof(u64));
    {
        const size_t ls = s / 64;
        rshift(d.data(), nm1.data() + ls, nn - ls, unsigned(s % 64));
    }
    const size_t dn = norm(d.data(), nn);
    // Fresh bases on every call: bases fixed by n alone could be met by a
    // composite built for them (a curve domain read from a file is tested here).
    const random_byte_source source = isprime_base_source();
    for (int round = 0; round < rounds; ++round) {
        // base := 2 + (random mod (n - 3)), from 8 bytes more than n has
        std::memset(draw.data(), 0, (nn + 2) * sizeof(u64));
        const size_t bytes = nn * 8 + 8;
        source(reinterpret_cast<unsigned char*>(draw.data()), bytes);
        divrem(nullptr, base.data(), draw.data(), nn + 1, nm3.data(), nm3n);
        for (size_t i = nm3n; i < nn; ++i)
            base[i] = 0;
        add_1(base.data(), base.data(), nn, 2);
        if (!powmod(x.data(), base.data(), d.data(), dn, nb.data(), nn))
            return 0;
        if ((x[0] == 1 && norm(x.data(), nn) == 1) || cmp_n(x.data(), nm1.data(), nn) == 0)
            continue;
        bool witness = true;
        for (size_t r = 1; r < s; ++r) {
            sqr(t.data(), x.data(), nn);
            divrem(nullptr, x.data(), t.data(), 2 * nn, nb.data(), nn);
            if (cmp_n(x.data(), nm1.data(), nn) == 0) {
                witness = false;
                break;
            }
            if (x[0] == 1 && norm(x.data(), nn) == 1)
                break; // 1 without passing n - 1: composite
        }
        if (witness)
            return 0;
    }
    return 1;
}

// ---- lean form ----

int longnumber::makelean()
{
    if (lean)
        return 1;
    const uint32_t n = setsize(0);
    if (n < 5 || n > 253)
        return 0;
    // Fewest non-zero signed base-256 digits, by dynamic programming over
    // the incoming carry: a byte d (with carry) is either the digit d or
    // the digit d - 256 with a carry into the next byte.
    unsigned cost[256][2];
    unsigned char choice[256][2]; // 1: negative digit (carry out)
    cost[n][0] = 0;
    cost[n][1] = 1; // a final carry is the digit 1 at index n
    for (int i = int(n) - 1; i >= 0; --i) {
        for (int c = 0; c < 2; ++c) {
            const unsigned d = unsigned(digits[i]) + unsigned(c);
            if (d == 0) {
                cost[i][c] = cost[i + 1][0];
                choice[i][c] = 0;
            } else if (d == 256) {
                cost[i][c] = cost[i + 1][1];
                choice[i][c] = 1;
            } else {
                const unsigned pos = 1 + cost[i + 1][0], neg = 1 + cost[i + 1][1];
                choice[i][c] = neg < pos ? 1 : 0;
                cost[i][c] = neg < pos ? neg : pos;
            }
        }
    }
    if (cost[0][0] * 2 > n)
        return 0;
    auto* plus = new (std::nothrow) lean_list;
    auto* minus = new (std::nothrow) lean_list;
    if (!plus || !minus) {
        delete plus;
        delete minus;
        return 0;
    }
    int c = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned d = unsigned(digits[i]) + unsigned(c);
        if (choice[i][c]) {
            if (d != 256) {
                minus->pairs[2 * minus->count] = static_cast<unsigned char>(i);
                minus->pairs[2 * minus->count + 1] = static_cast<unsigned char>(256 - d);
                ++minus->count;
            }
            c = 1;
        } else {
            if (d != 0) {
                plus->pairs[2 * plus->count] = static_cast<unsigned char>(i);
                plus->pairs[2 * plus->count + 1] = static_cast<unsigned char>(d);
                ++plus->count;
            }
            c = 0;
        }
    }
    if (c) {
        plus->pairs[2 * plus->count] = static_cast<unsigned char>(n);
        plus->pairs[2 * plus->count + 1] = 1;
        ++plus->count;
    }
    lean_plus = plus;
    lean_minus = minus;
    lean = 1;
    return 1;
}

// ---- Chinese remainder ----

chinrem_record::chinrem_record(const longnumber& value, const longnumber& p_, const longnumber& q_)
    : p(p_), q(q_), value_p(value), value_q(value), half_p(8), half_q(8)
{
    if (value.secret || p_.secret || q_.secret) {
        p.set_secret();
        q.set_secret();
        value_p.set_secret();
        value_q.set_secret();
        half_p.set_secret();
        half_q.set_secret();
    }
    p.drop_lean();
    q.drop_lean();
    value_p.lonumodulo_qqq(p);
    value_q.lonumodulo_qqq(q);
}

namespace {

// out := v^(e mod (prime - 1)) mod prime; an exponent that reduces to 0
// while e is not 0 uses prime - 1 instead, so that a residue 0 stays 0.
void half_power(longnumber& out, const longnumber& v, const longnumber& e, const longnumber& prime)
{
    longnumber order(prime);
    order.decrement();
    longnumber ex(e); // a secret exponent keeps its copy secret
    ex.lonumodulo_qqq(order);
    const longnumber zero(1);
    if (ex.compare(zero) == 0 && e.compare(zero) != 0)
        ex.assign(order, 0);
    out.assign(v, 0);
    out.powmodul(ex, prime);
}

} // namespace

int chinrem_record::powhalves(const longnumber& e)
{
    longnumber one(1);
    one.setint(1);
    if (p.compare(one) <= 0 || q.compare(one) <= 0)
        return 0;
    half_power(half_p, value_p, e, p);
    half_power(half_q, value_q, e, q);
    return 1;
}

int chinrem_record::combine(longnumber& out) const
{
    // Garner: out = half_q + q * ((half_p - half_q) q^-1 mod p)
    longnumber qinv(8);
    longnumber qp(q);
    qp.lonumodulo_qqq(p);
    if (!qp.modinverse(qinv, p))
        return 0;
    longnumber h(half_p);
    longnumber hq(half_q);
    hq.lonumodulo_qqq(p);
    if (h.secret || hq.secret)
        h.set_secret();
    h.subtrmodul(hq, p);
    h.multmodul_s(qinv, p);
    h.squeeze(q);
    // h < (p - 1) q and half_q < q, so the sum stays below p q.
    longnumber pq(p);
    pq.squeeze(q);
    h.addmodul(half_q, pq, 0);
    out.assign(h, 0);
    return 1;
}

int longnumber::powmodul_chinrem(const longnumber& e, const longnumber& p, const longnumber& q)
{
    chinrem_record record(*this, p, q);
    if (!record.powhalves(e))
        return 0;
    return record.combine(*this);
}
