// The scalar multiplication on the Montgomery form of the domain's field.
#include "ecc/ellipdomain.h"
#include "ecc/ellpoint.h"
#include "ecc/fast_field.h"
#include "ecc/jacpoint.h"
#include "ecc/modular.h"
#include "ecc/mult_engine.h"

#include <atomic>
#include <cstring>

namespace ecc_detail {

namespace {

using ecc_fast::curve;
using ecc_fast::field;
using ecc_fast::jpoint;
using ecc_fast::u64;

// Relaxed order is enough because the flag guards no other data. A change takes effect at the next
// dispatch, and a multiplication already running finishes on the path it began.
std::atomic<bool> fast_on{true};

// Sizes the modulus buffer in dispatch, so it must not fall below the largest entry of sizes in
// limbs_for_modulus.
constexpr int max_limbs = 32;

// Limbs of a number's significant bytes (at most n limbs; the caller checked).
void load_limbs(u64* out, int n, const longnumber& v, uint32_t bytes)
{
    // Clearing all n limbs first gives a shorter number zero high limbs. The plain byte copy that
    // follows relies on digits being least significant first and on a little-endian machine.
    std::memset(out, 0, sizeof(u64) * size_t(n));
    std::memcpy(out, v.digits, bytes);
}

// The limb count of the fast form for p, or 0 when p has none.
int limbs_for_modulus(const longnumber& p, u64* limbs)
{
    const uint32_t bytes = significant_bytes(p);
    // Montgomery reduction needs an odd modulus, so even ones are turned away here along with zero
    // and oversized ones.
    if (bytes == 0 || bytes > 8 * max_limbs || !(p.digits[0] & 1))
        return 0;
    // Of the odd one-byte values this drops only p = 1.
    if (bytes == 1 && p.digits[0] < 3)
        return 0;
    // Rounds up to whole limbs, and the loop then takes the first size that fits: a 66-byte
    // modulus needs 9 limbs and gets 12.
    const int need = int((bytes + 7) / 8);
    // Must stay ascending, and each size needs its case in dispatch, or a modulus of that size is
    // refused there.
    static const int sizes[] = {4, 6, 8, 12, 16, 24, 32};
    for (int n : sizes) {
        if (n >= need) {
            load_limbs(limbs, n, p, bytes);
            return n;
        }
    }
    return 0;
}

// The field of p, set up once per thread and modulus: nothing is cached in
// the domain, which other threads read at the same time.
template <int N>
const field<N>& field_for(const u64* p)
{
    struct cache {
        field<N> f[4];
        bool valid[4];
        int next;
    };
    // Value-initialised, so every valid flag starts false and next at 0. Each thread has its own
    // cache for each N.
    thread_local cache c{};
    for (int i = 0; i < 4; ++i) {
        if (c.valid[i] && field<N>::equal(c.f[i].p, p))
            return c.f[i];
    }
    // Slots are reused in turn: the fifth distinct modulus overwrites slot 0. A returned reference
    // therefore holds only until its slot comes round again, at most four misses later.
    const int slot = c.next;
    c.next = (c.next + 1) % 4;
    c.f[slot].setup(p);
    c.valid[slot] = true;
    return c.f[slot];
}

// Ties one modulus of N limbs to one curve. It borrows the cached field and the domain's modulus,
// so it must not outlive either and is built afresh for each call.
template <int N>
struct engine {
    field<N> const* F;
    curve<N> C;
    const longnumber* p;

    engine(const u64* p_limbs, const ellipdomain& dom)
    {
        // F and p come first because to_fast, which converts the coefficient below, uses both.
        F = &field_for<N>(p_limbs);
        p = &dom.modul;
        C.f = F;
        C.a_minus3 = dom.a_minus3 != 0;
        to_fast(C.A, dom.coeff_a);
    }

    // Montgomery form of v mod p.
    void to_fast(u64* out, const longnumber& v) const
    {
        const uint32_t bytes = significant_bytes(v);
        u64 limbs[N];
        // A longer value would overrun limbs, and one of p or more is outside the range to_mont is
        // given here; both go through the big-integer reduction below.
        if (bytes <= 8 * N) {
            load_limbs(limbs, N, v, bytes);
            if (!F->not_below_p(limbs)) {
                F->to_mont(out, limbs);
                return;
            }
        }
        const longnumber r = ecc_mod::reduced(v, *p);
        load_limbs(limbs, N, r, significant_bytes(r));
        F->to_mont(out, limbs);
    }

    void from_fast(longnumber& out, const u64* a) const
    {
        u64 limbs[N];
        F->from_mont(limbs, a);
        store(out, limbs);
    }

    // Writes the limbs into the number's buffer (grown when it is too small).
    static void store(longnumber& out, const u64* limbs)
    {
        uint32_t bytes = 8 * N;
        const unsigned char* src = reinterpret_cast<const unsigned char*>(limbs);
        // Drops high zero bytes, so the value zero ends with bytes = 0.
        while (bytes && !src[bytes - 1])
            --bytes;
        if (out.capacity < bytes)
            out.resize(bytes + 4, 0);
        if (out.capacity < bytes) // no memory: keep the number as it was
            return;
        std::memcpy(out.digits, src, bytes);
        // Clears what a longer earlier value left above the new top byte.
        std::memset(out.digits + bytes, 0, out.capacity - bytes);
        out.setsize(1);
    }

    void load(jpoint<N>& J, const jacpoint& src) const
    {
        J.neutral = src.neutral;
        to_fast(J.X, src.X);
        to_fast(J.Y, src.Y);
        to_fast(J.Z, src.Z);
    }

    void save(jacpoint& dst, const jpoint<N>& J) const
    {
        from_fast(dst.X, J.X);
        from_fast(dst.Y, J.Y);
        from_fast(dst.Z, J.Z);
        dst.neutral = J.neutral;
    }

    void load(jpoint<N>& J, const ellpoint& src) const
    {
        J.neutral = src.neutral;
        to_fast(J.X, src.x);
        to_fast(J.Y, src.y);
        // An affine point is the Jacobian point with Z = 1, and F->one is that 1 in Montgomery
        // form.
        field<N>::copy(J.Z, F->one);
    }

    // The group operations as signed_binary_rounds receives them. It points at the engine's curve,
    // so the engine must outlive it.
    struct ops {
        const curve<N>* c;
        void dbl(jpoint<N>& P) const { c->doubling(P); }
        void add(jpoint<N>& P, const jpoint<N>& Q) const { c->add(P, Q); }
        void sub(jpoint<N>& P, const jpoint<N>& Q) const { c->subtract(P, Q); }
        void neutral(jpoint<N>& P) const { c->set_neutral(P); }
    };

    // Double-and-add from the top bit down, where t is the index of k's highest set bit and R = P
    // already accounts for it. For k = 13 (1101), t = 3: 2P + P = 3P, then 6P, then 12P + P = 13P.
    // The returned count is the number of set bits, here 3.
    int small(jpoint<N>& P, const scalar_bits& k, int t) const
    {
        jpoint<N> R = P;
        int count = 1;
        for (int i = t - 1; i >= 0; --i) {
            C.doubling(R);
            if (limb_bit(k, i)) {
                C.add(R, P);
                ++count;
            }
        }
        P = R;
        wipe_point(R);
        return count;
    }

    // jacpoint::multiply from step 3 on (k reduced, t >= -1).
    int multiply(jpoint<N>& P, const longnumber& k, int t, bool threaded) const
    {
        // t = -1 means k = 0, and t = 0 means k = 1, which leaves P as it is.
        if (t < 0) {
            C.set_neutral(P);
            return 0;
        }
        if (t == 0)
            return 0;
        // Scalars of at most ten bits, up to 1023, skip the signed recoding.
        if (t <= 9)
            return small(P, scalar_limbs(k), t);
        split_scalar s;
        split_signed_binary(k, t, s);
        ops o{&C};
        return signed_binary_rounds(P, s, o, threaded);
    }

    // to_affine; false when Fermat's inverse does not check out (Z not
    // invertible, or p not prime), for the caller to take the slow path.
    bool affine(ellpoint& out, const jpoint<N>& J) const
    {
        if (J.neutral) {
            out.neutral = 1;
            out.x.clear();
            out.y.clear();
            return true;
        }
        u64 inv[N], t[N], u[N];
        // Z^(p-2) is the inverse only for prime p and nonzero Z, hence the product test. With p =
        // 7, Z = 3 it gives 5, and 5 * 3 = 1 mod 7; with p = 9, Z = 2 it gives 2, and 2 * 2 = 4
        // fails. Failure returns before out is touched.
        F->inv_fermat(inv, J.Z);
        F->mul(t, inv, J.Z);
        if (!field<N>::equal(t, F->one))
            return false;
        // x = X / Z^2 and y = Y / Z^3, so t holds the inverse square here and is multiplied by inv
        // once more for y.
        F->sqr(t, inv);
        F->mul(u, J.X, t);
        from_fast(out.x, u);
        F->mul(t, t, inv);
        F->mul(u, J.Y, t);
        from_fast(out.y, u);
        out.neutral = 0;
        return true;
    }
};

// Turns the limb count, known only at run time, into the template argument N and runs Body<N>.
// False means the switch is off or p has no fast form; nothing in args has been changed then, and
// the caller must compute the result another way.
template <template <int> class Body, class... Args>
bool dispatch(const ellipdomain& dom, Args&&... args)
{
    u64 p[max_limbs];
    if (!fast_on.load(std::memory_order_relaxed))
        return false;
    switch (limbs_for_modulus(dom.modul, p)) {
    case 4: return Body<4>::run(p, dom, args...);
    case 6: return Body<6>::run(p, dom, args...);
    case 8: return Body<8>::run(p, dom, args...);
    case 12: return Body<12>::run(p, dom, args...);
    case 16: return Body<16>::run(p, dom, args...);
    case 24: return Body<24>::run(p, dom, args...);
    case 32: return Body<32>::run(p, dom, args...);
    default: return false;
    }
}

// The point is overwritten only by save, after the whole multiplication, and the working copy is
// wiped last.
template <int N>
struct multiply_body {
    static bool run(const u64* p, const ellipdomain& dom, jacpoint& point, const longnumber& k,
                    int t, bool threaded, int& rounds)
    {
        engine<N> e(p, dom);
        jpoint<N> J;
        e.load(J, point);
        rounds = e.multiply(J, k, t, threaded);
        e.save(point, J);
        wipe_point(J);
        return true;
    }
};

template <int N>
struct small_body {
    static bool run(const u64* p, const ellipdomain& dom, jacpoint& point, const longnumber& k,
                    int t, int& count)
    {
        engine<N> e(p, dom);
        jpoint<N> J;
        e.load(J, point);
        count = e.small(J, scalar_limbs(k), t);
        e.save(point, J);
        wipe_point(J);
        return true;
    }
};

// Takes and returns an affine point, so it ends with the division by Z; the count from multiply is
// dropped.
template <int N>
struct kmult_body {
    static bool run(const u64* p, const ellipdomain& dom, ellpoint& point, const longnumber& k,
                    int t, bool threaded)
    {
        engine<N> e(p, dom);
        jpoint<N> J;
        e.load(J, point);
        e.multiply(J, k, t, threaded);
        if (!e.affine(point, J)) {
            // Z has no Fermat inverse: convert as the big-integer path does.
            jacpoint slow(point);
            e.save(slow, J);
            slow.to_affine(point, dom);
        }
        wipe_point(J);
        return true;
    }
};

} // namespace

void set_fast_arithmetic(bool on)
{
    fast_on.store(on, std::memory_order_relaxed);
}

bool fast_arithmetic()
{
    return fast_on.load(std::memory_order_relaxed);
}

// On false, point and rounds are as they were.
bool fast_multiply(jacpoint& point, const longnumber& k, int t, const ellipdomain& dom,
                   bool threaded, int& rounds)
{
    return dispatch<multiply_body>(dom, point, k, t, threaded, rounds);
}

// Needs t >= 0 with bit t the highest set in k: small has no case for k = 0, and t = -1 would
// return the point unchanged with count 1.
bool fast_multiply_small(jacpoint& point, const longnumber& k, int t, const ellipdomain& dom,
                         int& count)
{
    return dispatch<small_body>(dom, point, k, t, count);
}

bool fast_kmult(ellpoint& point, const longnumber& k, int t, const ellipdomain& dom, bool threaded)
{
    return dispatch<kmult_body>(dom, point, k, t, threaded);
}

} // namespace ecc_detail
