// Jacobian arithmetic and scalar multiplication: the round counts, the
// degenerate cases, and the fast form against the big-integer formulas.
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/curve/mult_engine.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Runs a block with the fast form switched off.
struct big_integer_only {
    big_integer_only() { ecc_detail::set_fast_arithmetic(false); }
    ~big_integer_only() { ecc_detail::set_fast_arithmetic(true); }
};

longnumber num(uint32_t v)
{
    longnumber n;
    n.setint(v);
    return n;
}

// The same point: both neutral, or equal coordinates modulo p.
void expect_same_jacobian(const jacpoint& a, const jacpoint& b, const ellipdomain& dom,
                          const std::string& what)
{
    jacpoint x(a), y(b);
    ASSERT_EQ(x.neutral, y.neutral) << what;
    if (x.neutral)
        return;
    EXPECT_EQ(x.equal(y, dom.modul, 0), 1) << what;
}

jacpoint multiplied(const ellpoint& p, const longnumber& k, const ellipdomain& dom,
                    unsigned char threaded, int* rounds = nullptr)
{
    jacpoint j(p);
    longnumber kk(k);
    const int r = j.multiply(kk, dom, threaded);
    if (rounds)
        *rounds = r;
    return j;
}

} // namespace

TEST(ScalarMultiplication, RoundCounts)
{
    ellipdomain dom;
    struct row {
        uint32_t k;
        int rounds;
    } rows[] = {{2, 1}, {3, 2}, {1023, 10}, {1024, 11}, {3808, 13}, {2047, 12}, {0xffff, 17}};
    for (const row& r : rows) {
        int got = -1;
        multiplied(dom.d0, num(r.k), dom, 0, &got);
        EXPECT_EQ(got, r.rounds) << r.k;
    }
    // k = q: neutral, 0 rounds; k = 1 and k = q + 1 leave the point, k ends as 1.
    jacpoint j(dom.d0);
    longnumber k(dom.q_modul);
    EXPECT_EQ(j.multiply(k, dom, 0), 0);
    EXPECT_EQ(j.neutral, 1);
    for (const longnumber& start : {num(1), [&] {
             longnumber q1(dom.q_modul);
             q1.makeroom(1);
             q1.increment();
             return q1;
         }()}) {
        jacpoint same(dom.d0);
        longnumber kk(start);
        EXPECT_EQ(same.multiply(kk, dom, 0), 0);
        EXPECT_EQ(same.identical(jacpoint(dom.d0)), 1);
        EXPECT_EQ(hexof(kk), "01");
    }
}

TEST(ScalarMultiplication, SignedBinarySplit)
{
    struct row {
        uint32_t k, plus, minus;
    } rows[] = {{1024, 1024, 0}, {3808, 4096, 288}, {2047, 2048, 1}, {0b1011011, 0b1011011, 0},
                {0b111, 0b1000, 0b1}};
    for (const row& r : rows) {
        ecc_detail::split_scalar s;
        longnumber k = num(r.k);
        ecc_detail::split_signed_binary(k, k.topbit(), s);
        EXPECT_EQ(s.plus[0], r.plus) << r.k;
        EXPECT_EQ(s.minus[0], r.minus) << r.k;
    }
    // The limb split agrees with longnumber's own recoding.
    for (unsigned seed = 1; seed < 200; ++seed) {
        const longnumber k = seeded_scalar(seed, 64 + int(seed % 700));
        longnumber plus, minus;
        ASSERT_EQ(k.signed_binary(plus, minus), 0);
        ecc_detail::split_scalar s;
        longnumber kk(k);
        ecc_detail::split_signed_binary(kk, kk.topbit(), s);
        longnumber p2, m2;
        p2.from_bytes(reinterpret_cast<const unsigned char*>(s.plus.data()), int(8 * s.plus.size()));
        m2.from_bytes(reinterpret_cast<const unsigned char*>(s.minus.data()), int(8 * s.minus.size()));
        EXPECT_EQ(hexof(p2), hexof(plus)) << seed;
        EXPECT_EQ(hexof(m2), hexof(minus)) << seed;
        for (size_t i = 0; i < s.plus.size(); ++i)
            EXPECT_EQ(s.plus[i] & s.minus[i], 0u);
    }
}

TEST(ScalarMultiplication, FastFormEqualsBigIntegerFormulas)
{
    for (const std::string& name : builtin_names()) {
        const ellipdomain dom = builtin_domain(name);
        const int bits = dom.q_modul.capacity * 8;
        const int n = name == "p256r1" || name == "stretchdom_253" ? 6 : 2;
        for (int i = 0; i < n; ++i) {
            const longnumber k = seeded_scalar(unsigned(100 + i), i == 0 ? 9 : bits);
            int r_fast = 0, r_big = 0;
            const jacpoint fast = multiplied(dom.d0, k, dom, 0, &r_fast);
            jacpoint big(dom.d0);
            {
                big_integer_only off;
                big = multiplied(dom.d0, k, dom, 0, &r_big);
            }
            EXPECT_EQ(r_fast, r_big) << name;
            expect_same_jacobian(fast, big, dom, name + " k=" + hexof(k));
        }
    }
}

TEST(ScalarMultiplication, ToyDomainEveryScalarAndDegenerateStart)
{
    // Every scalar from 0 to 2q + 5 on the toy domain, starting from G, from
    // the point of order 2, from a point of order 2q and from the neutral
    // point: the accumulators meet equal, opposite and neutral operands.
    ellipdomain toy = toy_domain();
    ASSERT_EQ(toy.name, "toy_3011");
    ellpoint order2 = toy_order2_point();
    ASSERT_EQ(order2.on_curve(toy), 1);
    ellpoint mixed(toy.d0);
    ellpoint t2(order2);
    mixed.add(t2, toy);
    const ellpoint starts[] = {toy.d0, order2, mixed, ellpoint()};
    const uint32_t q = 1511;
    for (const ellpoint& start : starts) {
        for (uint32_t k = 0; k <= 2 * q + 5; k += (k < 40 || (k > q - 40 && k < q + 40) ? 1 : 7)) {
            int r_fast = 0, r_big = 0;
            const jacpoint fast = multiplied(start, num(k), toy, 0, &r_fast);
            jacpoint big(start);
            {
                big_integer_only off;
                big = multiplied(start, num(k), toy, 0, &r_big);
            }
            ASSERT_EQ(r_fast, r_big) << k;
            expect_same_jacobian(fast, big, toy, "k=" + std::to_string(k));
            // And the affine result against the plain affine multiplication.
            ellpoint affine(start), reference(start);
            longnumber k1 = num(k), k2 = num(k);
            ellpoint::kmult(affine, k1, toy, 0);
            if (!start.neutral)
                reference.multiply(k2, toy);
            ASSERT_EQ(affine.neutral, reference.neutral) << k;
            if (!affine.neutral) {
                EXPECT_EQ(affine.identical(reference), 1) << k;
            }
        }
    }
}

TEST(ScalarMultiplication, AMinus3MarkGivesTheSameAffinePoint)
{
    ellipdomain marked = builtin_domain("velmor_768_1");
    ASSERT_EQ(marked.a_minus3, 1);
    ellipdomain plain(marked);
    plain.a_minus3 = 0;
    for (unsigned seed = 1; seed <= 2; ++seed) {
        const longnumber k = seeded_scalar(seed, 760);
        ellpoint a(marked.d0), b(marked.d0);
        longnumber k1(k), k2(k);
        ellpoint::kmult(a, k1, marked, 0);
        ellpoint::kmult(b, k2, plain, 0);
        EXPECT_EQ(a.identical(b), 1);
    }
}

TEST(JacobianPoint, DegenerateOperations)
{
    ellipdomain toy = toy_domain();
    jacpoint g(toy.d0);
    // P + P goes through the doubling.
    jacpoint sum(g), dbl(g);
    EXPECT_EQ(sum.add(g, toy), 1);
    dbl.doubling(toy);
    expect_same_jacobian(sum, dbl, toy, "P + P");
    // P + (-P) is the neutral form.
    jacpoint diff(g);
    EXPECT_EQ(diff.subtract(g, toy), 0);
    EXPECT_EQ(diff.neutral, 1);
    EXPECT_EQ(hexof(diff.X), "0");
    EXPECT_EQ(hexof(diff.Y), "01");
    EXPECT_EQ(hexof(diff.Z), "0");
    // Adding the neutral point leaves the other operand.
    jacpoint keep(g);
    jacpoint neutral(g);
    neutral.set_neutral();
    EXPECT_EQ(keep.add(neutral, toy), 0);
    EXPECT_EQ(keep.identical(g), 1);
    EXPECT_EQ(neutral.add(g, toy), 0);
    EXPECT_EQ(neutral.identical(g), 1);
    // Y = 0 doubles to the neutral form.
    jacpoint two(toy_order2_point());
    EXPECT_EQ(two.doubling(toy), 0);
    EXPECT_EQ(two.neutral, 1);
    // to_affine of the neutral point.
    ellpoint out(toy.d0);
    EXPECT_EQ(diff.to_affine(out, toy), 1);
    EXPECT_EQ(out.neutral, 1);
    EXPECT_EQ(hexof(out.x), "0");
    EXPECT_EQ(hexof(out.y), "0");
}

TEST(JacobianPoint, ProjectiveEquality)
{
    ellipdomain dom;
    jacpoint a(dom.d0);
    longnumber k = num(5);
    a.multiply(k, dom, 0);
    ellpoint affine;
    a.to_affine(affine, dom);
    jacpoint b(affine);
    EXPECT_EQ(a.equal(b, dom.modul, 1), 1);
    EXPECT_EQ(a.equal(b, dom.modul, 0), 0);
    EXPECT_EQ(a.identical(b), 0);
}

TEST(ScalarMultiplication, KinvMultX)
{
    ellipdomain dom;
    longnumber out;
    EXPECT_EQ(kinv_mult_x(num(1), dom.d0, out, dom), 1);
    EXPECT_EQ(hexof(out), hexof(dom.d0.x));
    EXPECT_EQ(kinv_mult_x(num(0), dom.d0, out, dom), 1);
    EXPECT_EQ(hexof(out), "0");
    // k^-1 (k G) = G
    const longnumber k = seeded_scalar(7, 200);
    ellpoint kg(dom.d0);
    longnumber kk(k);
    ellpoint::kmult(kg, kk, dom, 0);
    EXPECT_EQ(kinv_mult_x(k, kg, out, dom), 1);
    EXPECT_EQ(hexof(out), hexof(dom.d0.x));
}

TEST(ScalarMultiplication, DomainsWithoutFastForm)
{
    // Moduli without a fast form (0, 1, 2, even, beyond 2048 bits) take the
    // big-integer formulas, threaded or not, and come back with a point.
    std::string huge = "1";
    huge.append(524, '0');
    huge += "3"; // 2^2100 + 3: odd, but too long for the fast form
    for (const std::string& p : {std::string("00"), std::string("01"), std::string("02"),
                                 std::string("0bc4"), huge}) {
        ellipdomain dom = toy_domain();
        dom.modul = hexnum(p);
        stdout_capture quiet;
        ellpoint plain(dom.d0), threaded(dom.d0);
        longnumber k1 = hexnum("05d3"), k2 = hexnum("05d3");
        EXPECT_EQ(ellpoint::kmult(plain, k1, dom, 0), 0);
        EXPECT_EQ(ellpoint::kmult(threaded, k2, dom, 1), 0);
        quiet.text();
        EXPECT_EQ(plain.neutral, threaded.neutral) << p.size();
        EXPECT_EQ(plain.identical(threaded), 1) << p.size();
    }
    // A zero q reduces every scalar to 0.
    ellipdomain zero_q = toy_domain();
    zero_q.q_modul = hexnum("00");
    stdout_capture quiet;
    ellpoint point(zero_q.d0);
    longnumber k = hexnum("05d3");
    ellpoint::kmult(point, k, zero_q, 0);
    EXPECT_EQ(quiet.text(), "Division by 0 in lonumodulo_qqq");
    EXPECT_EQ(point.neutral, 1);
}
