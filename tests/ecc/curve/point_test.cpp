// Affine point operations and their special cases.
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "tests/ecc/ecc_test_util.h"

#include <gtest/gtest.h>

namespace {

// v + p, unreduced (added byte by byte: the modular helpers would reduce).
longnumber plus_p(const longnumber& v, const longnumber& p)
{
    longnumber sum(v);
    sum.resize(p.capacity + 2, 0);
    unsigned carry = 0;
    for (uint32_t i = 0; i < sum.capacity; ++i) {
        const unsigned s = sum.digits[i] + (i < p.capacity ? p.digits[i] : 0) + carry;
        sum.digits[i] = (unsigned char)s;
        carry = s >> 8;
    }
    sum.setsize(1);
    return sum;
}

ellpoint neg(const ellpoint& a, const longnumber& p)
{
    longnumber y;
    y.subtrmodul(a.y, p);
    return ellpoint(a.x, y);
}

} // namespace

TEST(AffinePoint, NeutralCases)
{
    ellipdomain dom = toy_domain();
    const ellpoint g(dom.d0);
    ellpoint n1, n2;
    EXPECT_EQ(n1.neutral, 1);
    EXPECT_EQ(hexof(n1.x), "0");
    // neutral + P = P, P + neutral = P, neutral + neutral = neutral; all result 0
    ellpoint a(n1), b(g);
    EXPECT_EQ(a.add(b, dom), 0);
    EXPECT_EQ(a.identical(g), 1);
    EXPECT_EQ(a.neutral, 0);
    ellpoint c(g), d;
    EXPECT_EQ(c.add(d, dom), 0);
    EXPECT_EQ(c.identical(g), 1);
    EXPECT_EQ(n1.add(n2, dom), 0);
    EXPECT_EQ(n1.neutral, 1);
}

TEST(AffinePoint, EqualOppositeAndVertical)
{
    ellipdomain dom = toy_domain();
    const ellpoint g(dom.d0);
    ellpoint sum(g), other(g), twice(g);
    EXPECT_EQ(sum.add(other, dom), 1); // P + P through the doubling
    EXPECT_EQ(twice.doubling(dom), 1);
    EXPECT_EQ(sum.identical(twice), 1);
    ellpoint opp(g), minus = neg(g, dom.modul);
    EXPECT_EQ(opp.add(minus, dom), 0);
    EXPECT_EQ(opp.neutral, 1);
    EXPECT_EQ(hexof(opp.x), "0");
    EXPECT_EQ(hexof(opp.y), "0");
    ellpoint vertical = toy_order2_point();
    EXPECT_EQ(vertical.doubling(dom), 0);
    EXPECT_EQ(vertical.neutral, 1);
    // P - neutral and P - P
    ellpoint s1(g), s2(g);
    EXPECT_EQ(s1.subtract(ellpoint(), dom), 0);
    EXPECT_EQ(s1.identical(g), 1);
    EXPECT_EQ(s2.subtract(g, dom), 0);
    EXPECT_EQ(s2.neutral, 1);
    // The order-2 point minus itself: its negation is itself (p - 0 = p).
    ellpoint t = toy_order2_point();
    EXPECT_EQ(t.subtract(toy_order2_point(), dom), 0);
    EXPECT_EQ(t.neutral, 1);
}

TEST(AffinePoint, UnreducedCoordinates)
{
    ellipdomain dom = toy_domain();
    const ellpoint g(dom.d0);
    ellpoint shifted(plus_p(g.x, dom.modul), g.y);
    ellpoint copy(g);
    EXPECT_EQ(copy.identical(shifted), 0);
    // add reduces the other operand in place
    ellpoint three(g), twice(g);
    twice.doubling(dom);
    three.add(shifted, dom);
    EXPECT_EQ(hexof(shifted.x), hexof(g.x));
    ellpoint shifted2(plus_p(g.x, dom.modul), g.y), g2(g);
    EXPECT_EQ(g2.equal(shifted2, dom.modul), 1);
    EXPECT_EQ(hexof(shifted2.x), hexof(g.x));
    // on_curve gives the same answer and leaves x reduced
    ellpoint on(plus_p(g.x, dom.modul), plus_p(g.y, dom.modul));
    EXPECT_EQ(on.on_curve(dom), 1);
    EXPECT_EQ(hexof(on.x), hexof(g.x));
    EXPECT_EQ(ellpoint().on_curve(dom), 1);
    ellpoint off(g.x, plus_p(hexnum("01"), g.y));
    EXPECT_EQ(off.on_curve(dom), 0);
}

TEST(AffinePoint, AffineMultiply)
{
    ellipdomain dom = toy_domain();
    const ellpoint g(dom.d0);
    ellpoint five(g), ref(g);
    longnumber k = hexnum("05ec"); // q + 5 = 1516
    const int count = five.multiply(k, dom);
    EXPECT_EQ(hexof(k), "05");
    EXPECT_EQ(count, 2);
    ellpoint sum(g);
    for (int i = 0; i < 4; ++i) {
        ellpoint add(g);
        sum.add(add, dom);
    }
    EXPECT_EQ(five.identical(sum), 1);
    ellpoint q(g);
    longnumber kq(dom.q_modul);
    q.multiply(kq, dom);
    EXPECT_EQ(q.neutral, 1);
    ellpoint one(g);
    longnumber k1 = hexnum("01");
    EXPECT_EQ(one.multiply(k1, dom), 1);
    EXPECT_EQ(one.identical(g), 1);
}

TEST(AffinePoint, SolveY)
{
    ellipdomain dom = toy_domain();
    const longnumber h = hexnum("05e1"); // (p - 1) / 2 = 1505
    ellpoint low(dom.d0.x, hexnum("00")), high(dom.d0.x, hexnum("00"));
    ASSERT_EQ(low.solve_y(dom, 1), 1);
    ASSERT_EQ(high.solve_y(dom, 0), 1);
    EXPECT_LE(low.y.compare(h), 0);
    EXPECT_GT(high.y.compare(h), 0);
    EXPECT_EQ(low.on_curve(dom), 1);
    EXPECT_EQ(high.on_curve(dom), 1);
    // An x whose right-hand side is no square: y stays.
    int tried = 0;
    for (uint32_t x = 1; x < 40; ++x) {
        longnumber xv;
        xv.setint(x);
        ellpoint p(xv, hexnum("07"));
        if (!p.solve_y(dom, 1)) {
            EXPECT_EQ(hexof(p.y), "07");
            ++tried;
        }
    }
    EXPECT_GT(tried, 0);
    EXPECT_EQ(ellpoint().solve_y(dom, 1), 1);
    // p = 1 mod 4 has no root by this method.
    ellipdomain one_mod_4 = dom;
    one_mod_4.modul = hexnum("0bbd"); // 3005 = 1 mod 4
    ellpoint p(dom.d0.x, hexnum("09"));
    EXPECT_EQ(p.solve_y(one_mod_4, 1), 0);
    EXPECT_EQ(hexof(p.y), "09");
}
