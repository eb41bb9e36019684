// The multiplications by a secret scalar run the same steps for every scalar:
// the very code of ecc/curve/ct_mult.h, run on a field that records each
// operation (product, square, sum, difference, negation, masked choice) and
// each table position read, gives one trace per domain for scalars of every
// class. Each traced result is also checked against the signed-binary
// multiplication (and the inverse against modinverse). The scalars include
// a chain of passphrase stretching's rounds. The last tests show that the
// program's secret-scalar callers reach this code.
#include "ecc/curve/ct_mult.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/curve/mult_engine.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/cap/ell_encap.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/keys/kyprep.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ephem_prec.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/ecc/sign_test_util.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ecc_fast::u64;

enum op : uint32_t { op_mul = 1, op_sqr, op_add, op_sub, op_neg };

template <int N>
struct traced_field : ecc_fast::field<N> {
    using base = ecc_fast::field<N>;
    std::vector<uint32_t>* sink = nullptr;
    void mul(u64* r, const u64* a, const u64* b) const
    {
        sink->push_back(op_mul);
        base::mul(r, a, b);
    }
    void sqr(u64* r, const u64* a) const
    {
        sink->push_back(op_sqr);
        base::sqr(r, a);
    }
    void add(u64* r, const u64* a, const u64* b) const
    {
        sink->push_back(op_add);
        base::add(r, a, b);
    }
    void sub(u64* r, const u64* a, const u64* b) const
    {
        sink->push_back(op_sub);
        base::sub(r, a, b);
    }
    void neg(u64* r, const u64* a) const
    {
        sink->push_back(op_neg);
        base::neg(r, a);
    }
    void note(uint32_t mark) const { sink->push_back(mark); }
};

template <int N>
void limbs_of(u64* out, const longnumber& v)
{
    std::memset(out, 0, sizeof(u64) * N);
    uint32_t bytes = v.capacity;
    while (bytes && !v.digits[bytes - 1])
        --bytes;
    ASSERT_LE(bytes, 8u * N);
    std::memcpy(out, v.digits, bytes);
}

template <int N>
longnumber number_of(const u64* limbs)
{
    longnumber n(8 * N);
    std::memcpy(n.digits, limbs, 8 * N);
    n.setsize(1);
    return n;
}

int bits_of(const longnumber& v)
{
    longnumber c(v);
    return c.topbit() + 1;
}

// Every class of scalar whose timing could tell it apart, below q.
std::vector<longnumber> scalar_classes(const ellipdomain& dom)
{
    const longnumber& q = dom.q_modul;
    const int bits = bits_of(q);
    std::vector<longnumber> out;
    auto below_q = [&](longnumber k) {
        k.reduce(q);
        return k;
    };
    auto small = [](uint32_t v) {
        longnumber n(8);
        n.setint(v);
        return n;
    };
    out.push_back(small(1));
    out.push_back(small(2));
    out.push_back(small(0x35));             // short
    out.push_back(small(0xffffffffu));      // short and dense
    longnumber qm1(q);
    qm1.decrement();
    out.push_back(qm1);                     // q - 1
    longnumber qm2(qm1);
    qm2.decrement();
    out.push_back(qm2);
    longnumber half(q);
    half.shiftbits(-1);
    out.push_back(half);                    // (q - 1) / 2
    for (unsigned seed = 1; seed <= 3; ++seed)
        out.push_back(below_q(seeded_scalar(seed, bits)));  // long
    for (int top_zero : {8, 16, 32})                        // nonces with leading zeros
        out.push_back(below_q(seeded_scalar(40u + unsigned(top_zero), bits - top_zero)));
    longnumber sparse(small(1)); // 2^(bits-2) + 1
    sparse.makeroom(bits / 8 + 2);
    sparse.shiftbits(bits - 2);
    sparse.increment();
    out.push_back(sparse);
    longnumber dense(small(1)); // 2^(bits-1) - 1: all ones
    dense.makeroom(bits / 8 + 2);
    dense.shiftbits(bits - 1);
    dense.decrement();
    out.push_back(below_q(dense));
    longnumber gaps = below_q(seeded_scalar(77, bits)); // runs of zero windows
    for (uint32_t i = 2; i + 8 < gaps.capacity && i < uint32_t(bits / 8) - 2; i += 5)
        std::memset(gaps.digits + i, 0, 3);
    gaps.setsize(1);
    out.push_back(gaps);
    // The scalars of passphrase stretching: each round's k is the last
    // round's y | 0x00 | x reduced modulo q.
    longnumber k = below_q(seeded_scalar(91, bits));
    for (int round = 0; round < 3; ++round) {
        ellpoint r(dom.d0);
        longnumber kk(k);
        jacpoint j(r);
        j.multiply(kk, dom, 0);
        j.to_affine(r, dom);
        const uint32_t ylen = r.y.setsize(1), xlen = r.x.setsize(1);
        longnumber next(ylen + 1 + xlen + 1);
        std::memcpy(next.digits, r.y.digits, ylen);
        std::memcpy(next.digits + ylen + 1, r.x.digits, xlen);
        next.setsize(1);
        k = below_q(next);
        out.push_back(k);
    }
    return out;
}

// The domain's numbers on the Montgomery form of a traced field.
template <int N>
struct setup {
    traced_field<N> f;
    ecc_ct::curve<traced_field<N>, N> c;
    u64 gx[N], gy[N];
    std::vector<uint32_t> trace;

    explicit setup(const ellipdomain& dom)
    {
        u64 p[N], a[N], x[N], y[N];
        limbs_of<N>(p, dom.modul);
        f.setup(p);
        f.sink = &trace;
        limbs_of<N>(a, dom.coeff_a);
        limbs_of<N>(x, dom.d0.x);
        limbs_of<N>(y, dom.d0.y);
        f.to_mont(c.A, a);
        f.to_mont(gx, x);
        f.to_mont(gy, y);
        c.f = &f;
        c.a_minus3 = dom.a_minus3 != 0;
    }

    // The affine point of R as numbers, through Fermat's inverse of Z.
    ellpoint affine(const ecc_ct::point<N>& R)
    {
        ellpoint out;
        if (ecc_fast::field<N>::is_zero(R.Z))
            return out;
        u64 inv[N], t[N], u[N], x[N], y[N];
        f.inv_fermat(inv, R.Z);
        f.sqr(t, inv);
        f.mul(u, R.X, t);
        f.from_mont(x, u);
        f.mul(t, t, inv);
        f.mul(u, R.Y, t);
        f.from_mont(y, u);
        return ellpoint(number_of<N>(x), number_of<N>(y));
    }

    // G's table in affine form, as the program keeps it.
    std::vector<u64> base_table(int bits)
    {
        std::vector<u64> jac;
        const int count = ecc_ct::base_entries<N>(bits);
        ecc_ct::base_multiples(c, jac, gx, gy, bits);
        std::vector<u64> xy(size_t(count) * 2 * N);
        for (int i = 0; i < count; ++i) {
            const u64* e = &jac[size_t(i) * 3 * N];
            u64 inv[N], z2[N], z3[N];
            f.inv_fermat(inv, e + 2 * N);
            f.sqr(z2, inv);
            f.mul(z3, z2, inv);
            f.mul(&xy[size_t(i) * 2 * N], e, z2);
            f.mul(&xy[size_t(i) * 2 * N + N], e + N, z3);
        }
        return xy;
    }
};

ellpoint reference_product(const ellpoint& p, const longnumber& k, const ellipdomain& dom)
{
    jacpoint j(p);
    longnumber kk(k);
    j.multiply(kk, dom, 0);
    ellpoint out;
    j.to_affine(out, dom);
    return out;
}

std::string hex_point(const ellpoint& p)
{
    if (p.neutral)
        return "neutral";
    return hexof(p.x) + "," + hexof(p.y);
}

// The scalar's limbs as the program hands them over: enough for every window.
std::vector<u64> scalar_limbs_for(const longnumber& k, int bits)
{
    std::vector<u64> out(size_t(bits / 64 + 2), 0);
    uint32_t bytes = k.capacity;
    while (bytes && !k.digits[bytes - 1])
        --bytes;
    std::memcpy(out.data(), k.digits, bytes);
    return out;
}

template <int N>
void expect_one_trace_per_entry(const ellipdomain& dom)
{
    setup<N> s(dom);
    const int bits = bits_of(dom.q_modul);
    const std::vector<u64> table = s.base_table(bits);
    // A public point other than G: the one d^-1 V and k Q meet.
    const ellpoint v = reference_product(dom.d0, seeded_scalar(5, 100), dom);
    u64 vx[N], vy[N], raw[N];
    limbs_of<N>(raw, v.x);
    s.f.to_mont(vx, raw);
    limbs_of<N>(raw, v.y);
    s.f.to_mont(vy, raw);

    std::vector<uint32_t> first_base, first_point;
    size_t n = 0;
    for (const longnumber& k : scalar_classes(dom)) {
        SCOPED_TRACE(dom.name.ToStdString() + " k=" + hexof(k));
        const std::vector<u64> kl = scalar_limbs_for(k, bits);
        // k G: signing's nonce, the precalculated nonce, d G of key making.
        s.trace.clear();
        ecc_ct::point<N> R;
        ecc_ct::multiply_base(s.c, R, table.data(), kl.data(), int(kl.size()), bits);
        if (n == 0)
            first_base = s.trace;
        else
            ASSERT_EQ(s.trace, first_base) << "k G took other steps";
        EXPECT_EQ(hex_point(s.affine(R)), hex_point(reference_product(dom.d0, k, dom)));
        // k Q of encipherment, d^-1 V of decipherment.
        s.trace.clear();
        ecc_ct::multiply_point(s.c, R, vx, vy, kl.data(), int(kl.size()), bits);
        if (n == 0)
            first_point = s.trace;
        else
            ASSERT_EQ(s.trace, first_point) << "k P took other steps";
        EXPECT_EQ(hex_point(s.affine(R)), hex_point(reference_product(v, k, dom)));
        ++n;
    }
    // Every window reads every table position once.
    const auto reads = [](const std::vector<uint32_t>& t) {
        size_t r = 0;
        for (uint32_t m : t)
            r += (m & ~0xffu) == ecc_ct::mark_read;
        return r;
    };
    EXPECT_EQ(reads(first_base), size_t(ecc_ct::window_count(bits, ecc_ct::base_window)) *
                                     (1u << (ecc_ct::base_window - 1)));
    // Four-limb fields take a row of G's table per window and no doubling.
    EXPECT_EQ(std::count(first_base.begin(), first_base.end(), op_sqr) <
                  ecc_ct::window_count(bits, ecc_ct::base_window) * 12,
              ecc_ct::base_rows<N>());
    EXPECT_GE(first_point.size(), reads(first_point));
    EXPECT_EQ(reads(first_point), size_t(ecc_ct::window_count(bits, ecc_ct::point_window)) *
                                      (1u << (ecc_ct::point_window - 1)));
}

template <int N>
void expect_one_inverse_trace(const ellipdomain& dom)
{
    // The nonce's inverse (and d^-1): k^(q-2) on q's Montgomery form.
    traced_field<N> f;
    std::vector<uint32_t> trace, first;
    u64 q[N], e[N], two[N] = {2};
    limbs_of<N>(q, dom.q_modul);
    f.setup(q);
    f.sink = &trace;
    ecc_fast::field<N>::sub_raw(e, q, two);
    size_t n = 0;
    for (const longnumber& k : scalar_classes(dom)) {
        SCOPED_TRACE(dom.name.ToStdString() + " k=" + hexof(k));
        u64 kl[N], km[N], inv[N], out[N];
        limbs_of<N>(kl, k);
        f.to_mont(km, kl);
        trace.clear();
        ecc_ct::pow_public<traced_field<N>, N>(f, inv, km, e);
        if (n++ == 0)
            first = trace;
        else
            ASSERT_EQ(trace, first) << "the inverse took other steps";
        f.from_mont(out, inv);
        longnumber expected(8);
        k.modinverse(expected, dom.q_modul);
        expected.reduce(dom.q_modul);
        EXPECT_EQ(hexof(number_of<N>(out)), hexof(expected));
    }
    EXPECT_GT(first.size(), size_t(bits_of(dom.q_modul)));
}

template <int N>
void expect_traces_on(const ellipdomain& dom)
{
    expect_one_trace_per_entry<N>(dom);
    expect_one_inverse_trace<N>(dom);
}

} // namespace

TEST(SecretScalarTrace, OneTracePerDomainForEveryScalarClass)
{
    // p256r1 and stretchdom_253 on four limbs, velmor_768_1 on twelve,
    // stretchdom_1024 on sixteen (the limb counts of the program's fast form).
    expect_traces_on<4>(builtin_domain("p256r1"));
    expect_traces_on<4>(builtin_domain("stretchdom_253"));
    expect_traces_on<12>(builtin_domain("velmor_768_1"));
    expect_traces_on<16>(builtin_domain("stretchdom_1024"));
}

TEST(SecretScalarTrace, TheToyDomainsEveryScalarGivesTheReference)
{
    // Small q: the windows meet equal, opposite and neutral partial sums,
    // which the masks must resolve as the signed-binary form does.
    const ellipdomain toy = toy_domain();
    setup<4> s(toy);
    const int bits = bits_of(toy.q_modul);
    const std::vector<u64> table = s.base_table(bits);
    std::vector<uint32_t> first;
    for (uint32_t k = 0; k < 1511; ++k) {
        longnumber kk(8);
        kk.setint(k);
        const std::vector<u64> kl = scalar_limbs_for(kk, bits);
        s.trace.clear();
        ecc_ct::point<4> R;
        ecc_ct::multiply_base(s.c, R, table.data(), kl.data(), int(kl.size()), bits);
        if (k == 0)
            first = s.trace;
        else
            ASSERT_EQ(s.trace, first) << k;
        ASSERT_EQ(hex_point(s.affine(R)), hex_point(reference_product(toy.d0, kk, toy))) << k;
    }
    // Any point, G among them, and points of order 2 and 2q: equal partial
    // sums come from the table's doubles.
    ellpoint order2 = toy_order2_point(), mixed(toy.d0), t2(order2);
    mixed.add(t2, toy);
    for (const ellpoint& v : {toy.d0, order2, mixed}) {
        // One trace per point: its table is made from public values alone.
        std::vector<uint32_t> first_point;
        u64 vx[4], vy[4], raw[4];
        limbs_of<4>(raw, v.x);
        s.f.to_mont(vx, raw);
        limbs_of<4>(raw, v.y);
        s.f.to_mont(vy, raw);
        for (uint32_t k = 0; k < 1511; ++k) {
            longnumber kk(8);
            kk.setint(k);
            const std::vector<u64> kl = scalar_limbs_for(kk, bits);
            s.trace.clear();
            ecc_ct::point<4> R;
            ecc_ct::multiply_point(s.c, R, vx, vy, kl.data(), int(kl.size()), bits);
            if (first_point.empty())
                first_point = s.trace;
            else
                ASSERT_EQ(s.trace, first_point) << k;
            ASSERT_EQ(hex_point(s.affine(R)), hex_point(reference_product(v, kk, toy))) << k;
        }
    }
}

namespace {

struct runs {
    unsigned long base = ecc_detail::secret_runs(ecc_detail::ct_entry::base);
    unsigned long point = ecc_detail::secret_runs(ecc_detail::ct_entry::point);
    unsigned long inverse = ecc_detail::secret_runs(ecc_detail::ct_entry::inverse);
    void expect_more(unsigned long b, unsigned long p, unsigned long i, const char* what) const
    {
        EXPECT_GE(ecc_detail::secret_runs(ecc_detail::ct_entry::base), base + b) << what;
        EXPECT_GE(ecc_detail::secret_runs(ecc_detail::ct_entry::point), point + p) << what;
        EXPECT_GE(ecc_detail::secret_runs(ecc_detail::ct_entry::inverse), inverse + i) << what;
    }
};

} // namespace

TEST(SecretScalarTrace, SecretScalarCallersTakeTheConstantTimePath)
{
    for (const std::string& name : builtin_names()) {
        SCOPED_TRACE(name);
        ellipdomain dom = builtin_domain(name);
        {
            runs before;
            const sign_key key = make_sign_key(dom); // d G
            temp_dir dir;
            const std::string file = dir.file("signed.txt");
            write_bytes(file, std::string(4096, 's'));
            longnumber r(8), s(8);
            wxString hash = "Csqdjv_3_7";
            ASSERT_EQ(ell_sign(wxString(file), dom, key.d, r, s, hash, false, false, nullptr), 0);
            before.expect_more(2, 0, 1, "key making and signing");
        }
        {
            runs before;
            ephem_prec record;
            ASSERT_TRUE(precalc_ephem(record, dom, false));
            before.expect_more(1, 0, 1, "precalculated nonce");
        }
        {
            runs before;
            const ellpoint v = reference_product(dom.d0, seeded_scalar(9, 64), dom);
            longnumber k = seeded_scalar(11, 200), x(8);
            kinv_mult_x(k, v, x, dom); // d^-1 V
            ellpoint shared;
            ASSERT_TRUE(ell_encap(k, dom, v, shared, x)); // k Q and k G
            before.expect_more(1, 2, 1, "decipherment and encipherment");
        }
        {
            runs before;
            const ell_privkey key(seeded_scalar(13, 200), dom, "id", "holder"); // d G
            EXPECT_EQ(hex_point(key.a), hex_point(reference_product(dom.d0, key.d, dom)));
            temp_dir dir;
            const std::string file = dir.file("signed.txt");
            write_bytes(file, std::string(300, 'f'));
            longnumber r(8), s(8);
            ASSERT_EQ(ell_sign_fixed(wxString(file), dom, key.d, r, s), 0);
            before.expect_more(2, 0, 1, "the older key constructor and the older signer");
        }
        {
            runs before;
            longnumber salt(8), key(8);
            salt.setint(0x5a17);
            ASSERT_TRUE(kyprep(key, "a passphrase", &salt, &dom, 3, 64, false));
            before.expect_more(3, 0, 0, "passphrase stretching, one k G per round");
        }
    }
}

TEST(SecretScalarTrace, ScalarsAtOrAboveQAreReducedInPlaceFirst)
{
    // No secret reaches kmult unreduced, but a caller's k >= q still gives
    // (k mod q) P, with k reduced in place, as kmult promises its callers.
    for (const std::string& name : {std::string("p256r1"), std::string("velmor_768_1")}) {
        SCOPED_TRACE(name);
        const ellipdomain dom = builtin_domain(name);
        const ellpoint v = reference_product(dom.d0, seeded_scalar(21, 90), dom);
        for (const ellpoint& start : {dom.d0, v}) {
            longnumber k(dom.q_modul);
            k.makeroom(2);
            ellpoint p(start);
            ellpoint::kmult(p, k, dom, 0); // k = q
            EXPECT_EQ(p.neutral, 1);
            EXPECT_EQ(hexof(k), "0");
            longnumber k5(dom.q_modul);
            k5.makeroom(2);
            for (int i = 0; i < 5; ++i)
                k5.increment(); // q + 5
            ellpoint a(start), b(start);
            longnumber five(8);
            five.setint(5);
            ellpoint::kmult(a, k5, dom, 1);
            ellpoint::kmult(b, five, dom, 1);
            EXPECT_EQ(hex_point(a), hex_point(b));
            EXPECT_EQ(hexof(k5), "05");
            EXPECT_EQ(hex_point(a), hex_point(reference_product(start, five, dom)));
        }
        // The inverse of a scalar at or above q is that of its residue.
        longnumber k(dom.q_modul), inv(8), expected(8);
        k.makeroom(2);
        k.increment();
        k.increment(); // q + 2
        ASSERT_TRUE(scalar_inverse(inv, k, dom));
        longnumber two(8);
        two.setint(2);
        two.modinverse(expected, dom.q_modul);
        expected.reduce(dom.q_modul);
        EXPECT_EQ(hexof(inv), hexof(expected));
    }
}
