// Limb kernels: the word-level arithmetic under longnumber.
#include "bignum/limb_math.h"

#include <cstdlib>
#include <utility>

#include "core/secure_memory.h"

namespace lnum {

// Works from the top down. With n = 20 and byte 4 the highest non-zero one, bytes 12 to 19 are
// skipped as one word, the word at 4 to 11 stops the first loop, and the byte loop ends at 5.
// memcpy keeps the unaligned reads legal.
uint32_t scan_len(const unsigned char* p, uint32_t n)
{
    if (!p)
        return 0;
    // Word steps over the zero top, then bytes.
    while (n >= 8) {
        u64 w;
        std::memcpy(&w, p + n - 8, 8);
        if (w)
            break;
        n -= 8;
    }
    while (n && p[n - 1] == 0)
        --n;
    return n;
}

int32_t top_bit_of(const unsigned char* p, uint32_t n)
{
    if (n == 0)
        return -1;
    // The top byte must be non-zero, since __builtin_clz(0) is undefined. For two bytes with top
    // byte 1 this gives 8 + 31 - 31 = 8.
    return int32_t((n - 1) * 8 + 31 - __builtin_clz(unsigned(p[n - 1])));
}

int compare_bytes(const unsigned char* a, const unsigned char* b, uint32_t n)
{
    // Little-endian loading puts the highest byte of each group in the word's top bits, so
    // comparing words orders them as comparing bytes from the top would.
    while (n >= 8) {
        u64 x, y;
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        if (x != y)
            return x < y ? -1 : 1;
        n -= 8;
    }
    while (n) {
        --n;
        if (a[n] != b[n])
            return a[n] < b[n] ? -1 : 1;
    }
    return 0;
}

// ---- limb buffers ----

limbs::~limbs()
{
    // n_ is the full capacity, never below the inline size, so the wipe also covers limbs the
    // caller did not use.
    if (wipe_)
        secure_wipe(p_, n_ * sizeof(u64));
    if (heap_)
        std::free(p_);
}

// Growing discards the old contents. On failure the old buffer stays owned and usable, but ok_
// turns false and a later successful reserve does not set it back.
bool limbs::reserve(size_t n)
{
    if (n <= n_)
        return true;
    u64* fresh = static_cast<u64*>(std::malloc(n * sizeof(u64)));
    if (!fresh) {
        ok_ = false;
        return false;
    }
    // The old block must be wiped and freed while p_ and n_ still describe it.
    if (wipe_)
        secure_wipe(p_, n_ * sizeof(u64));
    if (heap_)
        std::free(p_);
    p_ = fresh;
    n_ = n;
    heap_ = true;
    return true;
}

// Returns 0 both for a zero value and for failed memory; out.ok() tells them apart.
size_t load_bytes(const unsigned char* p, uint32_t n, limbs& out, size_t min)
{
    const size_t k = limbs_for(n);
    const size_t room = k > min ? k : min;
    if (!out.reserve(room ? room : 1))
        return 0;
    // Clearing first leaves zeros in the unused bytes of the top limb: 13 bytes fill two limbs,
    // and bytes 13 to 15 must read as zero.
    if (room)
        std::memset(out.data(), 0, room * sizeof(u64));
    if (n)
        std::memcpy(out.data(), p, n);
    return k;
}

size_t load(const longnumber& x, limbs& out, size_t min)
{
    // Set before loading, so the buffer is already marked when the digits arrive.
    if (x.secret)
        out.set_wipe();
    return load_bytes(x.digits, sig_len(x), out, min);
}

bool store(longnumber& x, const u64* a, size_t n)
{
    n = norm(a, n);
    uint32_t bytes = uint32_t(n * 8);
    if (n) {
        const u64 top = a[n - 1];
        // Drops whole zero bytes from the top limb. A single limb 0x1234 has 51 leading zero bits,
        // 51 / 8 = 6, so 8 - 6 = 2 bytes remain.
        bytes -= uint32_t(__builtin_clzll(top) / 8);
    }
    // Taken before x.len is overwritten, because the clearing below needs the old length.
    const uint32_t old = sig_len(x);
    if (x.capacity < bytes || !x.digits) {
        if (!x.resize(bytes + 4, 0))
            return false;
    }
    if (x.lean)
        x.drop_lean(); // the lean form described the old value
    // Bytes above the length must be zero: sig_len scans the whole capacity when size_valid is not
    // set, and leftovers would count as digits.
    if (old > bytes)
        std::memset(x.digits + bytes, 0, old - bytes);
    if (bytes)
        std::memcpy(x.digits, a, bytes);
    x.len = bytes;
    x.top_bit = top_bit_of(x.digits, bytes);
    x.size_valid = 1;
    return true;
}

// ---- kernels ----

u64 add_n(u64* r, const u64* a, const u64* b, size_t n)
{
    u64 c = 0;
    for (size_t i = 0; i < n; ++i) {
        // Two full limbs plus a carry of 1 make at most 2^65 - 1, so the carry out is 0 or 1.
        u128 s = u128(a[i]) + b[i] + c;
        r[i] = u64(s);
        c = u64(s >> 64);
    }
    return c;
}

u64 sub_n(u64* r, const u64* a, const u64* b, size_t n)
{
    u64 borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        // A negative difference wraps in 128 bits and fills the upper half with ones; its lowest
        // bit is the borrow. For 3 - 5 the limb is 2^64 - 2 and the borrow 1.
        u128 d = u128(a[i]) - b[i] - borrow;
        r[i] = u64(d);
        borrow = u64(d >> 64) & 1;
    }
    return borrow;
}

u64 add_1(u64* r, const u64* a, size_t n, u64 b)
{
    for (size_t i = 0; i < n; ++i) {
        u64 s = a[i] + b;
        // An unsigned sum is below its addend exactly when it wrapped. From the second limb on, b
        // is just a carry of 0 or 1; the loop still runs to the end to copy the remaining limbs
        // into r.
        b = s < b;
        r[i] = s;
    }
    return b;
}

u64 sub_1(u64* r, const u64* a, size_t n, u64 b)
{
    for (size_t i = 0; i < n; ++i) {
        // x keeps the old limb because r may be a, and the borrow test needs it after the write.
        u64 x = a[i];
        r[i] = x - b;
        b = x < b;
    }
    return b;
}

u64 add(u64* r, const u64* a, size_t an, const u64* b, size_t bn)
{
    // The common low limbs are added first, then the carry runs through the rest of a, which is
    // why bn must not exceed an.
    u64 c = add_n(r, a, b, bn);
    return add_1(r + bn, a + bn, an - bn, c);
}

u64 sub(u64* r, const u64* a, size_t an, const u64* b, size_t bn)
{
    u64 c = sub_n(r, a, b, bn);
    return sub_1(r + bn, a + bn, an - bn, c);
}

u64 mul_1(u64* r, const u64* a, size_t n, u64 b)
{
    u64 c = 0;
    for (size_t i = 0; i < n; ++i) {
        u128 p = u128(a[i]) * b + c;
        r[i] = u64(p);
        c = u64(p >> 64);
    }
    return c;
}

u64 addmul_1(u64* r, const u64* a, size_t n, u64 b)
{
    u64 c = 0;
    for (size_t i = 0; i < n; ++i) {
        // The largest case, (2^64 - 1)^2 + 2(2^64 - 1), is exactly 2^128 - 1, so product, old limb
        // and carry fit together.
        u128 p = u128(a[i]) * b + r[i] + c;
        r[i] = u64(p);
        c = u64(p >> 64);
    }
    return c;
}

u64 submul_1(u64* r, const u64* a, size_t n, u64 b)
{
    u64 c = 0;
    for (size_t i = 0; i < n; ++i) {
        u128 p = u128(a[i]) * b + c;
        u64 lo = u64(p);
        c = u64(p >> 64);
        u64 x = r[i];
        r[i] = x - lo;
        // The borrow joins the product's high half. This cannot overflow: the high half reaches
        // 2^64 - 1 only when lo is 0, and then nothing is borrowed.
        c += x < lo;
    }
    return c;
}

int cmp_n(const u64* a, const u64* b, size_t n)
{
    while (n--) {
        if (a[n] != b[n])
            return a[n] < b[n] ? -1 : 1;
    }
    return 0;
}

int cmp(const u64* a, size_t an, const u64* b, size_t bn)
{
    // Zero limbs on top are removed first, so that differing counts alone decide the order.
    an = norm(a, an);
    bn = norm(b, bn);
    if (an != bn)
        return an < bn ? -1 : 1;
    return cmp_n(a, b, an);
}

void mul(u64* r, const u64* a, size_t an, const u64* b, size_t bn)
{
    if (an == 0 || bn == 0) {
        std::memset(r, 0, (an + bn) * sizeof(u64));
        return;
    }
    // The first row writes r rather than adding to it, so r needs no clearing. Each later row puts
    // its carry into r[an + j], a limb no earlier row has touched.
    r[an] = mul_1(r, a, an, b[0]);
    for (size_t j = 1; j < bn; ++j)
        r[an + j] = addmul_1(r + j, a, an, b[j]);
}

void sqr(u64* r, const u64* a, size_t n)
{
    if (n == 0)
        return;
    if (n == 1) {
        u128 p = u128(a[0]) * a[0];
        r[0] = u64(p);
        r[1] = u64(p >> 64);
        return;
    }
    // Off-diagonal products once, doubled, plus the squares.
    r[0] = 0;
    // Row i multiplies a[i] by the limbs above it, starting at r[2i + 1]. For n = 3, row 0 fills
    // r[1] to r[3] and row 1 adds a[1]a[2] at r[3] with its carry in r[4]; the shift then doubles
    // r[1] to r[4] and yields r[5].
    r[n] = mul_1(r + 1, a + 1, n - 1, a[0]);
    for (size_t i = 1; i + 1 < n; ++i)
        r[n + i] = addmul_1(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    r[2 * n - 1] = lshift(r + 1, r + 1, 2 * n - 2, 1);
    u64 c = 0;
    for (size_t i = 0; i < n; ++i) {
        u128 p = u128(a[i]) * a[i];
        u128 s = u128(r[2 * i]) + u64(p) + c;
        r[2 * i] = u64(s);
        s = u128(r[2 * i + 1]) + u64(p >> 64) + u64(s >> 64);
        r[2 * i + 1] = u64(s);
        c = u64(s >> 64);
    }
}

u64 lshift(u64* r, const u64* a, size_t n, unsigned s)
{
    if (n == 0)
        return 0;
    // A shift by 0 needs its own path, since shifting a 64-bit value by 64 - 0 is undefined.
    if (s == 0) {
        if (r != a)
            std::memmove(r, a, n * sizeof(u64));
        return 0;
    }
    const u64 out = a[n - 1] >> (64 - s);
    // Runs from the top down, so each source limb is read before an in-place shift overwrites it.
    for (size_t i = n - 1; i > 0; --i)
        r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
    r[0] = a[0] << s;
    return out;
}

u64 rshift(u64* r, const u64* a, size_t n, unsigned s)
{
    if (n == 0)
        return 0;
    if (s == 0) {
        if (r != a)
            std::memmove(r, a, n * sizeof(u64));
        return 0;
    }
    // The lost bits come back at the top of the word: shifting 5 right by 1 returns 2^63. The loop
    // runs upwards, which keeps r == a valid.
    const u64 out = a[0] << (64 - s);
    for (size_t i = 0; i + 1 < n; ++i)
        r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
    r[n - 1] = a[n - 1] >> s;
    return out;
}

namespace {

// (hi:lo) / d with hi < d: quotient and remainder.
inline u64 div_2by1(u64 hi, u64 lo, u64 d, u64* rem)
{
#if defined(__x86_64__)
    u64 q, r;
    // divq faults when the quotient exceeds 64 bits, so hi < d is a hard precondition.
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
    *rem = r;
    return q;
#else
    u128 n = (u128(hi) << 64) | lo;
    *rem = u64(n % d);
    return u64(n / d);
#endif
}

// The reciprocal of a normalised d (top bit set): floor((B^2 - 1) / d) - B.
inline u64 reciprocal(u64 d)
{
    u64 r;
    // The dividend ~d : ~0 equals B^2 - 1 - dB with B = 2^64, which takes B off the quotient. A
    // set top bit in d makes ~d < d, as the division requires.
    return div_2by1(~d, ~u64(0), d, &r);
}

// (u1:u0) / d for a normalised d with u1 < d, by multiplication with its
// reciprocal v (Moeller and Granlund): no hardware division in the loop.
inline u64 div_2by1_preinv(u64 u1, u64 u0, u64 d, u64 v, u64* rem)
{
    // The upper half of q plus 1 is a candidate quotient, mended by the two tests below. For d =
    // 2^63, v = 2^64 - 1 and the dividend 2^64, q is 2^65 - 1, the candidate is 2 and r is 0, so
    // neither test fires.
    u128 q = u128(v) * u1 + ((u128(u1) << 64) | u0);
    u64 q1 = u64(q >> 64) + 1;
    const u64 q0 = u64(q);
    u64 r = u0 - q1 * d;
    if (r > q0) {
        --q1;
        r += d;
    }
    if (r >= d) {
        ++q1;
        r -= d;
    }
    *rem = r;
    return q1;
}

} // namespace

namespace {

// Knuth's algorithm D on a normalised divisor. sub_window(w, v, qhat) does
// w[0..mn] -= qhat * v over the mn+1 limbs of the window and says whether it
// went below zero.
template <class SubWindow>
bool knuth_d(u64* q, u64* r, const u64* a, size_t an, const u64* m, size_t mn, unsigned s,
             SubWindow&& sub_window)
{
    // The dividend gets one extra limb for the bits its shift pushes out. mn must be at least 2,
    // because v[mn - 2] is read below; both callers see to that.
    limbs vbuf(mn), ubuf(an + 1);
    if (!vbuf.ok() || !ubuf.ok())
        return false;
    u64* v = vbuf.data();
    u64* u = ubuf.data();
    // Scaling both numbers by 2^s leaves the quotient unchanged and sets the divisor's top bit,
    // which the reciprocal needs and which keeps each estimate close. The remainder comes out
    // scaled too, hence the final right shift.
    lshift(v, m, mn, s);
    u[an] = lshift(u, a, an, s);
    const u64 vt = v[mn - 1], vs = v[mn - 2];
    const u64 vinv = reciprocal(vt);
    for (size_t j = an - mn + 1; j-- > 0;) {
        const u64 u2 = u[j + mn], u1 = u[j + mn - 1], u0 = u[j + mn - 2];
        u64 qhat, rhat;
        bool rhat_big = false;
        // Each window's upper part stays below the divisor, so here u2 can only equal vt. The true
        // quotient digit would not fit the two-limb division, so the largest digit is tried.
        if (u2 >= vt) {
            qhat = ~u64(0);
            rhat = u1 + vt; // u2:u1 - qhat * vt when u2 == vt
            rhat_big = rhat < u1;
        } else {
            qhat = div_2by1_preinv(u2, u1, vt, vinv, &rhat);
        }
        // Checks the estimate against the second divisor limb. Once rhat passes 2^64 the test
        // could no longer fail, so the loop ends.
        while (!rhat_big) {
            if (u128(qhat) * vs <= ((u128(rhat) << 64) | u0))
                break;
            --qhat;
            const u64 nr = rhat + vt;
            rhat_big = nr < rhat;
            rhat = nr;
        }
        // A negative window means qhat is still one too large. Adding the divisor back once
        // repairs it, and the carry cancels the wrapped top limb.
        if (sub_window(u + j, v, qhat)) {
            --qhat;
            u[j + mn] += add_n(u + j, u + j, v, mn);
        }
        if (q)
            q[j] = qhat;
    }
    rshift(r, u, mn, s);
    return true;
}

// w (ww limbs, two's complement) += or -= x * 2^sh, x below 2^72.
inline void add_term(u64* w, size_t ww, u128 x, unsigned sh, bool subtract)
{
    // Splits the shift into limbs and bits: sh = 70 starts at limb 1 with 6 bits. A value below
    // 2^72 shifted by at most 63 bits fits the three pieces.
    const size_t lo = sh / 64;
    const unsigned b = sh % 64;
    u64 piece[3];
    piece[0] = u64(x) << b;
    const u128 rest = b ? (x >> (64 - b)) : (x >> 64);
    piece[1] = u64(rest);
    piece[2] = u64(rest >> 64);
    u64 carry = 0;
    for (size_t i = lo; i < ww; ++i) {
        const u64 add = (i - lo < 3 ? piece[i - lo] : 0);
        // Past the three pieces only a carry or borrow can change anything. One leaving the top
        // limb is dropped, as two's complement expects.
        if (i - lo >= 3 && carry == 0)
            break;
        if (!subtract) {
            u128 t = u128(w[i]) + add + carry;
            w[i] = u64(t);
            carry = u64(t >> 64);
        } else {
            u128 t = u128(w[i]) - add - carry;
            w[i] = u64(t);
            carry = u64(t >> 64) & 1;
        }
    }
}

} // namespace

bool divrem(u64* q, u64* r, const u64* a, size_t an, const u64* m, size_t mn)
{
    an = norm(a, an);
    // A dividend with fewer limbs than the modulus is its own remainder; it is padded to mn limbs,
    // and only q[0] is written.
    if (an < mn) {
        std::memmove(r, a, an * sizeof(u64));
        std::memset(r + an, 0, (mn - an) * sizeof(u64));
        if (q)
            q[0] = 0;
        return true;
    }
    if (mn == 1) {
        u64 rem = 0;
        const u64 d = m[0];
        for (size_t i = an; i-- > 0;) {
            // rem starts at 0 and stays below d, which keeps div_2by1's precondition true at each
            // step.
            const u64 qq = div_2by1(rem, a[i], d, &rem);
            if (q)
                q[i] = qq;
        }
        r[0] = rem;
        return true;
    }
    const unsigned s = unsigned(__builtin_clzll(m[mn - 1]));
    return knuth_d(q, r, a, an, m, mn, s, [mn](u64* w, const u64* v, u64 qhat) {
        const u64 borrow = submul_1(w, v, mn, qhat);
        const u64 top = w[mn];
        w[mn] = top - borrow;
        return top < borrow;
    });
}

bool divrem_lean(u64* r, const u64* a, size_t an, const u64* m, size_t mn, const lean_list& plus,
                 const lean_list& minus)
{
    an = norm(a, an);
    // The upper limit of 36 limbs keeps the window plus its sign room, mn + 3 limbs, inside the
    // 40-limb scratch array.
    if (an < mn || mn < 2 || mn > 36)
        return divrem(nullptr, r, a, an, m, mn);
    const unsigned s = unsigned(__builtin_clzll(m[mn - 1]));
    const size_t ww = mn + 3;
    return knuth_d(nullptr, r, a, an, m, mn, s, [&](u64* w, const u64*, u64 qhat) {
        u64 t[40];
        std::memcpy(t, w, (mn + 1) * sizeof(u64));
        // Two more zero limbs let the sum go negative or briefly grow past the window without
        // losing its sign.
        t[mn + 1] = t[mn + 2] = 0;
        // The modulus is the plus digits minus the minus digits, so taking away qhat * m adds the
        // minus terms and subtracts the plus terms. The first number of a pair is a byte position:
        // position 4 with s = 3 shifts by 35 bits.
        for (int i = 0; i < minus.count; ++i)
            add_term(t, ww, u128(qhat) * minus.pairs[2 * i + 1], 8u * minus.pairs[2 * i] + s, false);
        for (int i = 0; i < plus.count; ++i)
            add_term(t, ww, u128(qhat) * plus.pairs[2 * i + 1], 8u * plus.pairs[2 * i] + s, true);
        std::memcpy(w, t, (mn + 1) * sizeof(u64));
        // The top bit of the widened value is its sign; when set, knuth_d adds the divisor back to
        // the window.
        return (t[ww - 1] >> 63) != 0;
    });
}

bool remainder(u64* r, const u64* a, size_t an, const u64* m, size_t mn, const longnumber& x)
{
    if (x.lean && x.lean_plus && x.lean_minus)
        return divrem_lean(r, a, an, m, mn, *x.lean_plus, *x.lean_minus);
    return divrem(nullptr, r, a, an, m, mn);
}

// ---- fixed-size products modulo small moduli ----

namespace {

template <size_t N>
void mulmod_fixed_n(u64* r, const u64* a, const u64* b, const u64* m)
{
    // u := (a b) << s, with one limb on top for the normalisation.
    u64 u[2 * N + 1] = {};
    for (size_t i = 0; i < N; ++i) {
        u64 c = 0;
        for (size_t j = 0; j < N; ++j) {
            const u128 p = u128(a[j]) * b[i] + u[i + j] + c;
            u[i + j] = u64(p);
            c = u64(p >> 64);
        }
        // Assigned, not added: no earlier row has reached this limb.
        u[i + N] = c;
    }
    const unsigned s = unsigned(__builtin_clzll(m[N - 1]));
    u64 v[N];
    if (s) {
        for (size_t i = N - 1; i > 0; --i)
            v[i] = (m[i] << s) | (m[i - 1] >> (64 - s));
        v[0] = m[0] << s;
        u[2 * N] = u[2 * N - 1] >> (64 - s);
        for (size_t i = 2 * N - 1; i > 0; --i)
            u[i] = (u[i] << s) | (u[i - 1] >> (64 - s));
        u[0] <<= s;
    } else {
        for (size_t i = 0; i < N; ++i)
            v[i] = m[i];
    }
    const u64 vt = v[N - 1], vs = v[N - 2];
    const u64 vinv = reciprocal(vt);
    // There are N + 1 quotient digits because a and b may exceed m. The first window is valid for
    // them too: its top limb holds fewer than s + 1 bits, so it is below vt.
    for (size_t j = N + 1; j-- > 0;) {
        const u64 u2 = u[j + N], u1 = u[j + N - 1], u0 = u[j + N - 2];
        u64 qhat, rhat;
        bool rhat_big = false;
        if (u2 >= vt) {
            qhat = ~u64(0);
            rhat = u1 + vt;
            rhat_big = rhat < u1;
        } else {
            qhat = div_2by1_preinv(u2, u1, vt, vinv, &rhat);
        }
        while (!rhat_big && u128(qhat) * vs > ((u128(rhat) << 64) | u0)) {
            --qhat;
            const u64 nr = rhat + vt;
            rhat_big = nr < rhat;
            rhat = nr;
        }
        // From here the step matches knuth_d with submul_1 and add_n written out: subtract, then
        // add the divisor back if the top limb borrowed.
        u64 c = 0;
        for (size_t i = 0; i < N; ++i) {
            const u128 p = u128(v[i]) * qhat + c;
            const u64 lo = u64(p);
            c = u64(p >> 64);
            const u64 x = u[j + i];
            u[j + i] = x - lo;
            c += x < lo;
        }
        const u64 top = u[j + N];
        u[j + N] = top - c;
        if (top < c) {
            u64 carry = 0;
            for (size_t i = 0; i < N; ++i) {
                const u128 t = u128(u[j + i]) + v[i] + carry;
                u[j + i] = u64(t);
                carry = u64(t >> 64);
            }
            u[j + N] += carry;
        }
    }
    if (s) {
        for (size_t i = 0; i + 1 < N; ++i)
            r[i] = (u[i] >> s) | (u[i + 1] << (64 - s));
        r[N - 1] = u[N - 1] >> s;
    } else {
        for (size_t i = 0; i < N; ++i)
            r[i] = u[i];
    }
}

void mulmod_fixed_1(u64* r, const u64* a, const u64* b, const u64* m)
{
    const u128 p = u128(a[0]) * b[0];
    r[0] = u64(p % m[0]);
}

using fixed_mulmod_fn = void (*)(u64*, const u64*, const u64*, const u64*);
// Indexed by the limb count. Entry 0 is null and nothing checks n, so callers must pass 1 to 4.
const fixed_mulmod_fn fixed_mulmod_table[] = {
    nullptr, mulmod_fixed_1, mulmod_fixed_n<2>, mulmod_fixed_n<3>, mulmod_fixed_n<4>,
};

} // namespace

void mulmod_fixed(u64* r, const u64* a, const u64* b, const u64* m, size_t n)
{
    fixed_mulmod_table[n](r, a, b, m);
}

// ---- Montgomery ----

namespace {

// r := a b / R mod m, product and reduction interleaved word by word (CIOS).
template <size_t N>
void mont_mul_fixed(u64* r, const u64* a, const u64* b, const u64* m, u64 m_inv)
{
    u64 t[N + 2] = {};
    for (size_t i = 0; i < N; ++i) {
        u64 c = 0;
        const u64 bi = b[i];
        for (size_t j = 0; j < N; ++j) {
            const u128 p = u128(a[j]) * bi + t[j] + c;
            t[j] = u64(p);
            c = u64(p >> 64);
        }
        u128 s = u128(t[N]) + c;
        t[N] = u64(s);
        t[N + 1] = u64(s >> 64);
        // k is chosen so that t + k * m ends in a zero limb, which can be dropped. In decimal
        // digits with m = 7, the factor is 7; t = 4 gives k = 8, and 4 + 56 = 60.
        const u64 k = t[0] * m_inv;
        u128 p = u128(k) * m[0] + t[0];
        c = u64(p >> 64);
        for (size_t j = 1; j < N; ++j) {
            p = u128(k) * m[j] + t[j] + c;
            // Storing at j - 1 divides by 2^64. After N rounds the total division is by R.
            t[j - 1] = u64(p);
            c = u64(p >> 64);
        }
        s = u128(t[N]) + c;
        t[N - 1] = u64(s);
        t[N] = t[N + 1] + u64(s >> 64);
    }
    // t < 2m: one conditional subtraction
    u64 d[N];
    u64 borrow = 0;
    for (size_t j = 0; j < N; ++j) {
        const u128 x = u128(t[j]) - m[j] - borrow;
        d[j] = u64(x);
        borrow = u64(x >> 64) & 1;
    }
    // With t[N] set, the borrow is paid by that extra limb, so d is right even when borrow is 1. r
    // is first written below, which lets it alias a or b.
    const bool keep = t[N] == 0 && borrow; // t < m
    for (size_t j = 0; j < N; ++j)
        r[j] = keep ? t[j] : d[j];
}

using fixed_mul_fn = void (*)(u64*, const u64*, const u64*, const u64*, u64);

template <size_t... I>
fixed_mul_fn pick_fixed(size_t n, std::index_sequence<I...>)
{
    // The sequence 0 to 7 becomes kernels for 1 to 8 limbs, placed so that the index equals the
    // limb count.
    static const fixed_mul_fn table[] = {nullptr, &mont_mul_fixed<I + 1>...};
    return n < sizeof table / sizeof table[0] ? table[n] : nullptr;
}

} // namespace

montgomery::montgomery(const u64* mod, size_t limbs_n) : m(mod), n(limbs_n)
{
    // Only an odd number has an inverse modulo 2^64; otherwise ok stays false. The object keeps
    // the pointer mod, so those limbs must outlive it.
    if (n == 0 || !(m[0] & 1))
        return;
    u64 inv = m[0]; // correct to 3 bits for odd m0; Newton doubles the bits
    // Correct bits go 3, 6, 12, 24, 48, 96, so five rounds cover 64. For m[0] = 3 the first round
    // gives -21, and 3 * -21 = -63 is 1 modulo 64.
    for (int i = 0; i < 5; ++i)
        inv *= 2 - m[0] * inv;
    m_inv = u64(0) - inv;
    fixed_mul = n <= 8 ? pick_fixed(n, std::make_index_sequence<8>()) : nullptr;
    limbs big(2 * n + 1);
    if (!big.ok() || !r2.reserve(n))
        return;
    std::memset(big.data(), 0, (2 * n + 1) * sizeof(u64));
    // A single 1 at limb 2n is R^2, which the division reduces to r2.
    big[2 * n] = 1;
    ok = divrem(nullptr, r2.data(), big.data(), 2 * n + 1, m, n);
}

namespace {

// t (2n+1 limbs, holding a product) := t / R mod m into r (n limbs).
inline void redc(u64* r, u64* t, const u64* m, size_t n, u64 m_inv)
{
    // extra carries at most one bit from round to round, the part that does not fit t[i + n]. Each
    // round zeroes t[i], so the upper half ends up holding the quotient by R; t is destroyed.
    u64 extra = 0;
    for (size_t i = 0; i < n; ++i) {
        const u64 k = t[i] * m_inv;
        u64 c = addmul_1(t + i, m, n, k);
        // propagate into t[i+n ...]
        u128 s = u128(t[i + n]) + c + extra;
        t[i + n] = u64(s);
        extra = u64(s >> 64);
    }
    // result t[n..2n) + extra * R, below 2m
    if (extra || cmp_n(t + n, m, n) >= 0)
        sub_n(r, t + n, m, n);
    else
        std::memcpy(r, t + n, n * sizeof(u64));
}

} // namespace

void montgomery::mul(u64* r, const u64* a, const u64* b, u64* t) const
{
    // The fixed kernels keep their own scratch and ignore t. Larger sizes build the full product
    // in t first, so r may still alias an input.
    if (fixed_mul)
        return fixed_mul(r, a, b, m, m_inv);
    lnum::mul(t, a, n, b, n);
    redc(r, t, m, n, m_inv);
}

void montgomery::sqr(u64* r, const u64* a, u64* t) const
{
    if (fixed_mul)
        return fixed_mul(r, a, a, m, m_inv);
    lnum::sqr(t, a, n);
    redc(r, t, m, n, m_inv);
}

void montgomery::to(u64* r, const u64* a, u64* t) const
{
    // Multiplying by R^2 and dividing by R leaves a * R mod m, the form in which mul and sqr keep
    // their results.
    mul(r, a, r2.data(), t);
}

void montgomery::from(u64* r, const u64* a, u64* t) const
{
    // With a zero upper half, reduction alone divides by R and so undoes to().
    std::memcpy(t, a, n * sizeof(u64));
    std::memset(t + n, 0, n * sizeof(u64));
    redc(r, t, m, n, m_inv);
}

// ---- modular powers ----

namespace {

// Window width for an exponent of the given bit length.
int window_bits(size_t bits)
{
    // A wider window saves products but needs 2^(w - 1) table entries. A 256-bit exponent gets w =
    // 5 and 16 entries.
    if (bits <= 8)
        return 1;
    if (bits <= 24)
        return 2;
    if (bits <= 80)
        return 3;
    if (bits <= 240)
        return 4;
    if (bits <= 672)
        return 5;
    return 6;
}

// Left-to-right sliding-window power in some representation: ops.mul(r, a,
// b) and ops.sqr(r, a) work on n-limb values; `one` is 1 in it.
template <class Ops>
bool window_power(u64* r, const u64* base, const u64* e, size_t en, size_t n, const Ops& ops,
                  const u64* one)
{
    en = norm(e, en);
    if (en == 0) {
        std::memcpy(r, one, n * sizeof(u64));
        return true;
    }
    const size_t bits = en * 64 - size_t(__builtin_clzll(e[en - 1]));
    const int w = window_bits(bits);
    const size_t table_n = size_t(1) << (w - 1); // odd powers base^1, ^3, ...
    limbs table(table_n * n), sq(n), acc(n);
    if (!table.ok() || !sq.ok() || !acc.ok())
        return false;
    table.set_wipe();
    acc.set_wipe();
    sq.set_wipe();
    std::memcpy(table.data(), base, n * sizeof(u64));
    ops.sqr(sq.data(), base);
    // Entry i holds base^(2i + 1), made from the previous entry times base^2. Even powers are not
    // needed, since each window ends in a one.
    for (size_t i = 1; i < table_n; ++i)
        ops.mul(table.data() + i * n, table.data() + (i - 1) * n, sq.data());
    auto bit = [&](long i) { return (e[size_t(i) / 64] >> (i % 64)) & 1; };
    bool started = false;
    long i = long(bits) - 1;
    // With w = 3 and exponent 91, binary 1011011, the windows are 101, 101 and 1. acc starts as
    // base^5, three squarings and a product give base^45, then one squaring and a product give
    // base^91.
    while (i >= 0) {
        if (!bit(i)) {
            if (started)
                ops.sqr(acc.data(), acc.data());
            --i;
            continue;
        }
        // The longest window of at most w bits that ends in a one.
        long low = i - w + 1;
        if (low < 0)
            low = 0;
        // Bit i is one, so this stops at i at the latest. It makes value odd, and value >> 1 is
        // then its table index.
        while (!bit(low))
            ++low;
        u64 value = 0;
        for (long k = i; k >= low; --k)
            value = (value << 1) | bit(k);
        if (started) {
            for (long k = i; k >= low; --k)
                ops.sqr(acc.data(), acc.data());
            ops.mul(acc.data(), acc.data(), table.data() + (value >> 1) * n);
        } else {
            std::memcpy(acc.data(), table.data() + (value >> 1) * n, n * sizeof(u64));
            started = true;
        }
        i = low - 1;
    }
    std::memcpy(r, acc.data(), n * sizeof(u64));
    return true;
}

} // namespace

bool powmod(u64* r, const u64* a, const u64* e, size_t en, const u64* m, size_t mn)
{
    // Modulo 1 the only residue is 0; without this case a zero exponent would return 1.
    if (mn == 1 && m[0] == 1) {
        r[0] = 0;
        return true;
    }
    if (m[0] & 1) {
        montgomery mont(m, mn);
        limbs t(2 * mn + 2), base(mn), one(mn), res(mn);
        if (!mont.ok || !t.ok() || !base.ok() || !one.ok() || !res.ok())
            return false;
        t.set_wipe();
        base.set_wipe();
        res.set_wipe();
        u64* tp = t.data();
        mont.to(base.data(), a, tp);
        std::memset(one.data(), 0, mn * sizeof(u64));
        one[0] = 1;
        // Turns 1 into R mod m, the neutral value for Montgomery products; window_power returns it
        // for a zero exponent.
        mont.to(one.data(), one.data(), tp);
        struct {
            const montgomery* mt;
            u64* t;
            void mul(u64* x, const u64* y, const u64* z) const { mt->mul(x, y, z, t); }
            void sqr(u64* x, const u64* y) const { mt->sqr(x, y, t); }
        } ops{&mont, tp};
        if (!window_power(res.data(), base.data(), e, en, mn, ops, one.data()))
            return false;
        mont.from(r, res.data(), tp);
        return true;
    }
    // Even modulus: plain products reduced by division.
    limbs t(2 * mn + 1), one(mn);
    if (!t.ok() || !one.ok())
        return false;
    t.set_wipe();
    std::memset(one.data(), 0, mn * sizeof(u64));
    one[0] = 1;
    struct {
        const u64* m;
        size_t n;
        u64* t;
        void mul(u64* x, const u64* y, const u64* z) const
        {
            // The product is completed in t before x is written, so window_power can square acc in
            // place.
            lnum::mul(t, y, n, z, n);
            divrem(nullptr, x, t, 2 * n, m, n);
        }
        void sqr(u64* x, const u64* y) const
        {
            lnum::sqr(t, y, n);
            divrem(nullptr, x, t, 2 * n, m, n);
        }
    } ops{m, mn, t.data()};
    return window_power(r, a, e, en, mn, ops, one.data());
}

} // namespace lnum
