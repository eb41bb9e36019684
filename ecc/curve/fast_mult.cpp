// The scalar multiplication on the Montgomery form of the domain's field.
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/ct_mult.h"
#include "ecc/curve/fast_field.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/curve/modular.h"
#include "ecc/curve/mult_engine.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace ecc_detail {

namespace {

// Below this many limbs of p a doubling costs less than handing it to the
// worker and waiting for it (256 bits: the threaded form ran at 0.7 times the
// plain one; from 768 bits on it is at least as fast), so the threaded form
// runs unthreaded there: the same rounds and the same point.
constexpr int worker_limbs = 12;


using ecc_fast::curve;
using ecc_fast::field;
using ecc_fast::jpoint;
using ecc_fast::u64;

std::atomic<bool> fast_on{true};

constexpr int max_limbs = 32;

// Limbs of a number's significant bytes (at most n limbs; the caller checked).
void load_limbs(u64* out, int n, const longnumber& v, uint32_t bytes)
{
    std::memset(out, 0, sizeof(u64) * size_t(n));
    std::memcpy(out, v.digits, bytes);
}

// The limb count of the fast form for p, or 0 when p has none.
int limbs_for_modulus(const longnumber& p, u64* limbs)
{
    const uint32_t bytes = significant_bytes(p);
    if (bytes == 0 || bytes > 8 * max_limbs || !(p.digits[0] & 1))
        return 0;
    if (bytes == 1 && p.digits[0] < 3)
        return 0;
    const int need = int((bytes + 7) / 8);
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
    thread_local cache c{};
    for (int i = 0; i < 4; ++i) {
        if (c.valid[i] && field<N>::equal(c.f[i].p, p))
            return c.f[i];
    }
    const int slot = c.next;
    c.next = (c.next + 1) % 4;
    c.f[slot].setup(p);
    c.valid[slot] = true;
    return c.f[slot];
}

template <int N>
struct engine {
    field<N> const* F;
    curve<N> C;
    const longnumber* p;

    engine(const u64* p_limbs, const ellipdomain& dom)
    {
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
        while (bytes && !src[bytes - 1])
            --bytes;
        if (out.capacity < bytes)
            out.resize(bytes + 4, 0);
        if (out.capacity < bytes) // no memory: keep the number as it was
            return;
        std::memcpy(out.digits, src, bytes);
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
        field<N>::copy(J.Z, F->one);
    }

    struct ops {
        const curve<N>* c;
        void dbl(jpoint<N>& P) const { c->doubling(P); }
        void add(jpoint<N>& P, const jpoint<N>& Q) const { c->add(P, Q); }
        void sub(jpoint<N>& P, const jpoint<N>& Q) const { c->subtract(P, Q); }
        void neutral(jpoint<N>& P) const { c->set_neutral(P); }
    };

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
        if (t < 0) {
            C.set_neutral(P);
            return 0;
        }
        if (t == 0)
            return 0;
        if (t <= 9)
            return small(P, scalar_limbs(k), t);
        split_scalar s;
        split_signed_binary(k, t, s);
        ops o{&C};
        return signed_binary_rounds(P, s, o, threaded && N >= worker_limbs);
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
        F->inv_fermat(inv, J.Z);
        F->mul(t, inv, J.Z);
        if (!field<N>::equal(t, F->one))
            return false;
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

// Body<N>::run for the limb count of modulus m (p, or q for scalar work).
template <template <int> class Body, class... Args>
bool dispatch_on(const longnumber& m, const ellipdomain& dom, Args&&... args)
{
    u64 p[max_limbs];
    if (!fast_on.load(std::memory_order_relaxed))
        return false;
    switch (limbs_for_modulus(m, p)) {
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

template <template <int> class Body, class... Args>
bool dispatch(const ellipdomain& dom, Args&&... args)
{
    return dispatch_on<Body>(dom.modul, dom, args...);
}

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



// ---- u1 G + u2 Q in one pass, G's odd multiples kept per domain ----

// Width-w non-adjacent form of k: digit i (odd, |d| < 2^(w-1), or 0) for bit
// i; k = sum d_i 2^i, the top digit nonzero. The form is unique; it is read
// off the bits with a carry, window by window, instead of shifting k down.
// The digits of a key are wiped by the caller.
std::vector<int16_t> wnaf_digits(const longnumber& k, int w)
{
    const scalar_bits x = scalar_limbs(k); // one zero limb on top: room for the carry
    const int len = int(x.size()) * 64;
    auto bits = [&x, len](int at, int count) {
        u64 v = x[size_t(at) >> 6] >> (at & 63);
        if ((at & 63) + count > 64 && at + 64 < len)
            v |= x[(size_t(at) >> 6) + 1] << (64 - (at & 63));
        return v & ((u64(1) << count) - 1);
    };
    std::vector<int16_t> d(size_t(len), 0);
    int carry = 0;
    size_t used = 0;
    for (int at = 0; at < len;) {
        if (int(bits(at, 1)) == carry) {
            ++at;
            continue;
        }
        const int count = w < len - at ? w : len - at;
        int64_t digit = int64_t(bits(at, count)) + carry;
        carry = int((digit >> (w - 1)) & 1);
        digit -= int64_t(carry) << w;
        d[size_t(at)] = int16_t(digit);
        used = size_t(at) + 1;
        at += count;
    }
    d.resize(used);
    return d;
}

constexpr int base_window = 8;  // 64 odd multiples of G
constexpr int point_window = 5; // 8 odd multiples of Q, made per call
constexpr int known_point_window = 7; // 32 of a Q met before, kept
constexpr size_t tables_kept = 16; // per store, and points remembered as met once

// G's odd multiples 1G, 3G, ... in affine Montgomery form, for one field,
// A and G; built once and then only read.
struct base_table {
    int n = 0;
    std::vector<u64> key; // p, A, G.x, G.y in Montgomery form, the a = -3 mark
    std::vector<u64> xy;  // x, y of each multiple, n limbs each
    bool usable = false;
};

// At most tables_kept tables, the newest last; the caller holds lock.
struct base_table_store {
    std::mutex lock;
    std::vector<std::shared_ptr<const base_table>> tables;

    std::shared_ptr<const base_table> find(int n, const std::vector<u64>& key) const
    {
        for (const auto& t : tables)
            if (t->n == n && t->key == key)
                return t;
        return nullptr;
    }
    // The table for key, made by make(table) when there is none yet.
    template <class Make>
    std::shared_ptr<const base_table> obtain(int n, const std::vector<u64>& key, Make make)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (auto t = find(n, key))
                return t;
        }
        auto made = std::make_shared<base_table>();
        made->key = key;
        make(*made);
        std::lock_guard<std::mutex> hold(lock);
        return keep(made); // another thread may have been quicker
    }
    // made, or the equal table another thread kept first.
    std::shared_ptr<const base_table> keep(const std::shared_ptr<const base_table>& made)
    {
        if (auto t = find(made->n, made->key))
            return t;
        if (tables.size() >= tables_kept)
            tables.erase(tables.begin());
        tables.push_back(made);
        return made;
    }
};

// Made on first use and never destroyed: the start-up key multiplies G
// during static initialisation, and a multiplication may run at exit.
base_table_store& base_tables()
{
    static base_table_store* store = new base_table_store;
    return *store;
}

// Tables of public points met more than once, and the points met once; the
// newest last. Only public values are kept.
struct point_table_store : base_table_store {
    std::vector<std::vector<u64>> seen;
};

point_table_store& point_tables()
{
    static point_table_store* store = new point_table_store;
    return *store;
}

template <int N>
struct joint_engine : engine<N> {
    using engine<N>::engine;
    using engine<N>::C;
    using engine<N>::F;

    std::vector<u64> table_key(const u64* p_limbs, const ellipdomain& dom) const
    {
        std::vector<u64> key(4 * N + 1);
        field<N>::copy(key.data(), p_limbs);
        field<N>::copy(key.data() + N, C.A);
        this->to_fast(key.data() + 2 * N, dom.d0.x);
        this->to_fast(key.data() + 3 * N, dom.d0.y);
        key[4 * N] = C.a_minus3 ? 1 : 0;
        return key;
    }

    // The table, or none when p fails Fermat's test to base 2 (the group law
    // then means nothing) or a multiple cannot be made affine.
    void build(base_table& t, const ellipdomain& dom) const
    {
        t.n = N;
        u64 two[N], e[N], r[N], unit[N];
        field<N>::clear(unit);
        unit[0] = 1;
        field<N>::sub_raw(e, F->p, unit); // p - 1
        F->add(two, F->one, F->one);
        F->pow(r, two, e);
        if (!field<N>::equal(r, F->one) || dom.d0.neutral)
            return;
        jpoint<N> first;
        this->load(first, dom.d0);
        odd_multiples(t, first, base_window);
    }

    // The 2^(window-2) odd multiples P, 3P, ... of first in affine form;
    // t.usable stays false when one of them cannot be made affine.
    void odd_multiples(base_table& t, const jpoint<N>& first, int window) const
    {
        t.n = N;
        const int count = 1 << (window - 2);
        std::vector<jpoint<N>> pts(static_cast<size_t>(count));
        pts[0] = first;
        jpoint<N> twice = pts[0];
        C.doubling(twice);
        for (int i = 1; i < count; ++i) {
            pts[size_t(i)] = pts[size_t(i) - 1];
            C.add(pts[size_t(i)], twice);
        }
        affine_table(t, pts);
    }

    // t.xy := the points of pts in affine form, one inversion for all;
    // t.usable stays false when one of them cannot be made affine.
    void affine_table(base_table& t, const std::vector<jpoint<N>>& pts) const
    {
        t.n = N;
        const int count = int(pts.size());
        // One inversion for all: prefix products of Z, then back down.
        std::vector<u64> prefix(size_t(count) * N);
        u64 acc[N];
        field<N>::copy(acc, F->one);
        for (int i = 0; i < count; ++i) {
            if (pts[size_t(i)].neutral)
                return;
            field<N>::copy(&prefix[size_t(i) * N], acc);
            F->mul(acc, acc, pts[size_t(i)].Z);
        }
        u64 inv[N], check[N];
        F->inv_fermat(inv, acc);
        F->mul(check, inv, acc);
        if (!field<N>::equal(check, F->one))
            return;
        t.xy.assign(size_t(count) * 2 * N, 0);
        for (int i = count - 1; i >= 0; --i) {
            const jpoint<N>& P = pts[size_t(i)];
            u64 zinv[N], z2[N], z3[N];
            F->mul(zinv, inv, &prefix[size_t(i) * N]); // 1 / Z_i
            F->mul(inv, inv, P.Z);                       // 1 / (Z_0 ... Z_{i-1})
            F->sqr(z2, zinv);
            F->mul(z3, z2, zinv);
            F->mul(&t.xy[size_t(i) * 2 * N], P.X, z2);
            F->mul(&t.xy[size_t(i) * 2 * N + N], P.Y, z3);
        }
        t.usable = true;
    }

    // The odd multiples of a public point verified against before (the same
    // signer file after file), or none for a point seen the first time: a
    // table costs more than it saves on a single verification.
    std::shared_ptr<const base_table> point_table(const u64* p_limbs, const ellipdomain& dom,
                                                  const ellpoint& q) const
    {
        if (q.neutral)
            return nullptr;
        std::vector<u64> key = table_key(p_limbs, dom);
        key.resize(6 * N + 1);
        this->to_fast(key.data() + 4 * N + 1, q.x);
        this->to_fast(key.data() + 5 * N + 1, q.y);
        point_table_store& store = point_tables();
        {
            std::lock_guard<std::mutex> hold(store.lock);
            if (auto t = store.find(N, key))
                return t;
            bool seen = false;
            for (const auto& k : store.seen)
                seen = seen || k == key;
            if (!seen) {
                if (store.seen.size() >= tables_kept)
                    store.seen.erase(store.seen.begin());
                store.seen.push_back(key);
                return nullptr;
            }
        }
        auto made = std::make_shared<base_table>();
        made->key = key;
        jpoint<N> first;
        this->load(first, q);
        odd_multiples(*made, first, known_point_window);
        if (!made->usable)
            return nullptr;
        std::lock_guard<std::mutex> hold(store.lock);
        return store.keep(made);
    }

    std::shared_ptr<const base_table> table(const u64* p_limbs, const ellipdomain& dom) const
    {
        return base_tables().obtain(N, table_key(p_limbs, dom),
                                    [&](base_table& made) { build(made, dom); });
    }

    void add_digit(jpoint<N>& R, const jpoint<N>& P, int digit) const
    {
        if (digit > 0)
            C.add(R, P);
        else
            C.subtract(R, P);
    }

    // The same for an entry of G's table, whose Z is one.
    void add_base_digit(jpoint<N>& R, const jpoint<N>& P, int digit) const
    {
        if (digit > 0)
            C.add_unit_z(R, P);
        else
            C.subtract_unit_z(R, P);
    }

    void base_entry(jpoint<N>& P, const base_table& t, int digit) const
    {
        const size_t i = size_t((digit < 0 ? -digit : digit) >> 1);
        field<N>::copy(P.X, &t.xy[i * 2 * N]);
        field<N>::copy(P.Y, &t.xy[i * 2 * N + N]);
        field<N>::copy(P.Z, F->one);
        P.neutral = 0;
    }

    // out := u1 G (+ u2 Q when q_point is given), left to right with both
    // digit strings interleaved. False when the sum cannot be made affine.
    bool run_joint(ellpoint& out, const base_table& t, const longnumber& u1,
                   const ellpoint* q_point, const longnumber* u2, const base_table* known = nullptr) const
    {
        std::vector<int16_t> d1 = wnaf_digits(u1, base_window);
        std::vector<int16_t> d2;
        jpoint<N> qt[1 << (point_window - 2)];
        if (q_point && known) {
            d2 = wnaf_digits(*u2, known_point_window);
        } else if (q_point) {
            d2 = wnaf_digits(*u2, point_window);
            this->load(qt[0], *q_point);
            jpoint<N> twice = qt[0];
            C.doubling(twice);
            for (int i = 1; i < (1 << (point_window - 2)); ++i) {
                qt[i] = qt[i - 1];
                C.add(qt[i], twice);
            }
        }
        jpoint<N> R, G;
        C.set_neutral(R);
        // For a general A the doublings carry W = A Z^4 of R, made anew
        // after each addition.
        u64 W[N] = {};
        bool w_current = false;
        const size_t len = d1.size() > d2.size() ? d1.size() : d2.size();
        for (size_t i = len; i-- > 0;) {
            if (C.a_minus3)
                C.doubling(R);
            else {
                if (!w_current && !R.neutral)
                    C.set_w(R, W);
                w_current = true;
                C.doubling_with_w(R, W);
            }
            if (i < d1.size() && d1[i]) {
                base_entry(G, t, d1[i]);
                add_base_digit(R, G, d1[i]);
                w_current = false;
            }
            if (i < d2.size() && d2[i]) {
                if (known) {
                    base_entry(G, *known, d2[i]);
                    add_base_digit(R, G, d2[i]);
                } else {
                    add_digit(R, qt[(d2[i] < 0 ? -d2[i] : d2[i]) >> 1], d2[i]);
                }
                w_current = false;
            }
        }
        secure_wipe(W, sizeof W);
        const bool ok = this->affine(out, R);
        secure_wipe(d1.data(), d1.size() * sizeof(int16_t));
        wipe_point(R);
        wipe_point(G);
        return ok;
    }
};

template <int N>
struct joint_body {
    static bool run(const u64* p, const ellipdomain& dom, ellpoint& out, const longnumber& u1,
                    const ellpoint* q_point, const longnumber* u2)
    {
        joint_engine<N> e(p, dom);
        const std::shared_ptr<const base_table> t = e.table(p, dom);
        if (!t->usable)
            return false;
        const std::shared_ptr<const base_table> known = q_point ? e.point_table(p, dom, *q_point) : nullptr;
        return e.run_joint(out, *t, u1, q_point, u2, known.get());
    }
};


// ---- multiplication by a secret scalar (ecc/curve/ct_mult.h) ----

std::atomic<unsigned long> ct_counts[3];

void count_run(ct_entry e)
{
    ct_counts[int(e)].fetch_add(1, std::memory_order_relaxed);
}

// Bit length of a domain number, read without writing it.
int bit_length(const longnumber& v)
{
    const uint32_t bytes = significant_bytes(v);
    if (!bytes)
        return 0;
    return int(8 * (bytes - 1)) + 32 - __builtin_clz(unsigned(v.digits[bytes - 1]));
}

// k's limbs, limbs of them, read over k's whole buffer whatever its value:
// k is below q, so what lies above the limbs is zero.
void load_secret(u64* out, int limbs, const longnumber& k)
{
    std::memset(out, 0, sizeof(u64) * size_t(limbs));
    const size_t room = sizeof(u64) * size_t(limbs);
    std::memcpy(out, k.digits, k.capacity < room ? k.capacity : room);
}

// A secret scalar in limbs, enough of them for every window of the recoding.
struct secret_scalar {
    int bits = 0;  // q's length
    int limbs = 0;
    scalar_bits k;
    secret_scalar(const longnumber& v, const ellipdomain& dom)
        : bits(bit_length(dom.q_modul)), limbs(bits / 64 + 2), k(size_t(limbs), 0)
    {
        load_secret(k.data(), limbs, v);
    }
};

// G's table of the constant-time multiplication, kept apart from the verifier's.
base_table_store& ct_base_tables()
{
    static base_table_store* store = new base_table_store;
    return *store;
}

template <int N>
struct ct_engine : joint_engine<N> {
    using engine<N>::C;
    using engine<N>::F;
    ecc_ct::curve<field<N>, N> ct;

    ct_engine(const u64* p_limbs, const ellipdomain& dom) : joint_engine<N>(p_limbs, dom)
    {
        ct.f = F;
        field<N>::copy(ct.A, C.A);
        ct.a_minus3 = C.a_minus3;
    }

    std::shared_ptr<const base_table> base(const u64* p_limbs, const ellipdomain& dom) const
    {
        std::vector<u64> key = this->table_key(p_limbs, dom);
        key.push_back(u64(bit_length(dom.q_modul))); // the rows the windows of q take
        return ct_base_tables().obtain(N, key, [&](base_table& made) { build_base(made, dom); });
    }

    void build_base(base_table& made, const ellipdomain& dom) const
    {
        if (dom.d0.neutral)
            return;
        u64 x[N], y[N];
        this->to_fast(x, dom.d0.x);
        this->to_fast(y, dom.d0.y);
        const int bits = bit_length(dom.q_modul);
        const int count = ecc_ct::base_entries<N>(bits);
        std::vector<u64> jac;
        ecc_ct::base_multiples(ct, jac, x, y, bits);
        std::vector<jpoint<N>> pts(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const u64* e = &jac[size_t(i) * 3 * N];
            field<N>::copy(pts[size_t(i)].X, e);
            field<N>::copy(pts[size_t(i)].Y, e + N);
            field<N>::copy(pts[size_t(i)].Z, e + 2 * N);
            pts[size_t(i)].neutral = field<N>::is_zero(e + 2 * N) ? 1 : 0;
        }
        this->affine_table(made, pts);
    }

    // point := the affine form of R (the result's neutrality is no secret).
    void finish(ellpoint& point, ecc_ct::point<N>& R, const ellipdomain& dom) const
    {
        jpoint<N> J;
        field<N>::copy(J.X, R.X);
        field<N>::copy(J.Y, R.Y);
        field<N>::copy(J.Z, R.Z);
        J.neutral = field<N>::is_zero(R.Z) ? 1 : 0;
        if (!this->affine(point, J)) {
            jacpoint slow(point);
            this->save(slow, J);
            slow.to_affine(point, dom);
        }
        wipe_point(J);
        secure_wipe(&R, sizeof R);
    }
};

template <int N>
struct ct_point_body {
    static bool run(const u64* p, const ellipdomain& dom, ellpoint& point, const longnumber& k)
    {
        ct_engine<N> e(p, dom);
        if (point.neutral)
            return true;
        secret_scalar s(k, dom);
        u64 x[N], y[N];
        e.to_fast(x, point.x);
        e.to_fast(y, point.y);
        ecc_ct::point<N> R;
        ecc_ct::multiply_point(e.ct, R, x, y, s.k.data(), s.limbs, s.bits);
        e.finish(point, R, dom);
        count_run(ct_entry::point);
        return true;
    }
};

template <int N>
struct ct_base_body {
    static bool run(const u64* p, const ellipdomain& dom, ellpoint& point, const longnumber& k)
    {
        ct_engine<N> e(p, dom);
        const std::shared_ptr<const base_table> t = e.base(p, dom);
        if (!t->usable)
            return false;
        secret_scalar s(k, dom);
        ecc_ct::point<N> R;
        ecc_ct::multiply_base(e.ct, R, t->xy.data(), s.k.data(), s.limbs, s.bits);
        e.finish(point, R, dom);
        count_run(ct_entry::base);
        return true;
    }
};

// out := k^-1 mod q as k^(q-2) on q's Montgomery form; false when that is no
// inverse (k = 0, or q not prime) or q has no fast form.
template <int N>
struct ct_inverse_body {
    static bool run(const u64* q, const ellipdomain&, longnumber& out, const longnumber& k)
    {
        const field<N>& f = field_for<N>(q);
        u64 kl[N], km[N], e[N], two[N], inv[N], check[N];
        load_secret(kl, N, k);
        f.mul(km, kl, f.r2); // k R mod q, k below 2^(64 N)
        field<N>::clear(two);
        two[0] = 2;
        field<N>::sub_raw(e, f.p, two);
        ecc_ct::pow_public<field<N>, N>(f, inv, km, e);
        f.mul(check, inv, km);
        bool ok = field<N>::equal(check, f.one);
        if (ok) {
            f.from_mont(kl, inv);
            const uint32_t bytes = 8 * N;
            if (out.capacity < bytes)
                ok = out.resize(bytes, 0);
            if (ok) {
                std::memcpy(out.digits, kl, bytes);
                std::memset(out.digits + bytes, 0, out.capacity - bytes);
                out.setsize(1);
                count_run(ct_entry::inverse);
            }
        }
        secure_wipe(kl, sizeof kl);
        secure_wipe(km, sizeof km);
        secure_wipe(inv, sizeof inv);
        secure_wipe(check, sizeof check);
        return ok;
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

bool fast_multiply(jacpoint& point, const longnumber& k, int t, const ellipdomain& dom,
                   bool threaded, int& rounds)
{
    return dispatch<multiply_body>(dom, point, k, t, threaded, rounds);
}

bool fast_multiply_small(jacpoint& point, const longnumber& k, int t, const ellipdomain& dom,
                         int& count)
{
    return dispatch<small_body>(dom, point, k, t, count);
}

bool secret_kmult(ellpoint& point, const longnumber& k, const ellipdomain& dom)
{
    if (significant_bytes(dom.q_modul) == 0)
        return false;
    return dispatch<ct_point_body>(dom, point, k);
}

bool fast_base_mult(ellpoint& point, const longnumber& k, const ellipdomain& dom)
{
    if (significant_bytes(dom.q_modul) == 0)
        return false;
    return dispatch<ct_base_body>(dom, point, k);
}

bool secret_inverse(longnumber& out, const longnumber& k, const ellipdomain& dom)
{
    return dispatch_on<ct_inverse_body>(dom.q_modul, dom, out, k);
}

unsigned long secret_runs(ct_entry e)
{
    return ct_counts[int(e)].load(std::memory_order_relaxed);
}

bool fast_joint_mult(ellpoint& out, const longnumber& u1, const ellpoint& q_point,
                     const longnumber& u2, const ellipdomain& dom)
{
    return dispatch<joint_body>(dom, out, u1, &q_point, &u2);
}

} // namespace ecc_detail
