// u1 G + u2 Q in one pass and the multiples of G from the per-domain table,
// against the big-integer formulas (two products and an affine sum).
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/mult_engine.h"
#include "tests/ecc/ecc_test_util.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

ellpoint slow_times(const ellpoint& p, const longnumber& k, const ellipdomain& dom)
{
    ecc_detail::set_fast_arithmetic(false);
    ellpoint r(p);
    longnumber kk(k);
    ellpoint::kmult(r, kk, dom, 0);
    ecc_detail::set_fast_arithmetic(true);
    return r;
}

ellpoint slow_sum(const longnumber& u1, const ellpoint& q, const longnumber& u2,
                  const ellipdomain& dom)
{
    ellpoint a = slow_times(dom.d0, u1, dom);
    ellpoint b = slow_times(q, u2, dom);
    a.add(b, dom);
    return a;
}

longnumber num(long v)
{
    longnumber n(8);
    n.setint(v);
    return n;
}

longnumber q_minus(const ellipdomain& dom, long v)
{
    longnumber r(dom.q_modul);
    longnumber d = num(v);
    r.subtrmodul(d, dom.q_modul);
    return r;
}

void expect_same(const ellpoint& got, const ellpoint& want, const std::string& what)
{
    EXPECT_EQ(got.neutral, want.neutral) << what;
    if (!want.neutral) {
        EXPECT_EQ(hexof(got.x), hexof(want.x)) << what;
        EXPECT_EQ(hexof(got.y), hexof(want.y)) << what;
    }
}

} // namespace

TEST(JointMultiplication, MatchesTwoProductsOnEveryDomain)
{
    for (const std::string& name : builtin_names()) {
        const ellipdomain dom = builtin_domain(name);
        const int bits = int(dom.q_modul.capacity) * 8;
        const ellpoint q = slow_times(dom.d0, seeded_scalar(7, bits), dom);
        for (unsigned seed = 1; seed <= 3; ++seed) {
            longnumber u1 = seeded_scalar(seed * 11, bits), u2 = seeded_scalar(seed * 13, bits);
            u1.reduce(dom.q_modul);
            u2.reduce(dom.q_modul);
            ellpoint got;
            ASSERT_TRUE(ecc_detail::fast_joint_mult(got, u1, q, u2, dom)) << name;
            expect_same(got, slow_sum(u1, q, u2, dom), name);
        }
    }
}

TEST(JointMultiplication, ZeroScalarsEqualPointsAndOppositeSums)
{
    const ellipdomain dom;
    const ellpoint g = dom.d0;
    ellpoint minus_g = slow_times(g, q_minus(dom, 1), dom);
    const ellpoint q = slow_times(g, num(5), dom);
    struct row {
        const char* what;
        longnumber u1, u2;
        const ellpoint* point;
    };
    const row rows[] = {
        {"u1 = 0", num(0), seeded_scalar(3, 250), &q},
        {"u2 = 0", seeded_scalar(4, 250), num(0), &q},
        {"both 0", num(0), num(0), &q},
        {"Q = G: a doubling inside", num(1), num(1), &g},
        {"u1 G = -u2 Q", q_minus(dom, 5), num(1), &q},
        {"Q = -G, u1 = u2", num(9), num(9), &minus_g},
        {"q - 1 twice", q_minus(dom, 1), q_minus(dom, 1), &q},
    };
    // A point met before is multiplied from a table kept for it: the second
    // and third pass take that road.
    for (int pass = 0; pass < 3; ++pass)
        for (const row& r : rows) {
            ellpoint got;
            ASSERT_TRUE(ecc_detail::fast_joint_mult(got, r.u1, *r.point, r.u2, dom)) << r.what << ", pass " << pass;
            expect_same(got, slow_sum(r.u1, *r.point, r.u2, dom), r.what);
        }
}

TEST(JointMultiplication, KeptTablesNeverServeAnotherPoint)
{
    // More public points than tables are kept, met in turn: each sum is its
    // own point's, whether its table is new, kept or made again after it
    // was dropped for newer ones.
    const ellipdomain dom;
    std::vector<ellpoint> points;
    for (long i = 0; i < 20; ++i)
        points.push_back(slow_times(dom.d0, num(1000 + 7 * i), dom));
    longnumber u1 = seeded_scalar(31, 250), u2 = seeded_scalar(32, 250);
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < points.size(); i += (pass == 1 ? 2 : 1)) {
            ellpoint got;
            ASSERT_TRUE(ecc_detail::fast_joint_mult(got, u1, points[i], u2, dom));
            expect_same(got, slow_sum(u1, points[i], u2, dom),
                        "point " + std::to_string(i) + ", pass " + std::to_string(pass));
        }
}

TEST(JointMultiplication, MultiplesOfGFromTheTable)
{
    std::vector<ellipdomain> doms;
    for (const std::string& name : builtin_names())
        doms.push_back(builtin_domain(name));
    doms.push_back(toy_domain());
    for (const ellipdomain& dom : doms) {
        const int bits = int(dom.q_modul.capacity) * 8;
        for (const longnumber& k : {num(0), num(1), num(2), q_minus(dom, 1), seeded_scalar(21, bits)}) {
            ellpoint got(dom.d0);
            longnumber kk(k);
            ellpoint::kmult(got, kk, dom, 1);
            expect_same(got, slow_times(dom.d0, k, dom), std::string(dom.name.utf8_str()));
        }
    }
}

TEST(JointMultiplication, ThreadsShareOneTableBuiltOnFirstUse)
{
    // 3G as base point: a domain no other test has built a table for.
    ellipdomain dom;
    dom.d0 = slow_times(dom.d0, num(3), dom);
    const longnumber k = seeded_scalar(55, 256);
    const ellpoint want = slow_times(dom.d0, k, dom);
    // and a public point none has met: its kept table is built by one of them
    const ellpoint q = slow_times(dom.d0, num(77), dom);
    longnumber u1 = k, u2 = seeded_scalar(56, 256);
    u1.reduce(dom.q_modul);
    u2.reduce(dom.q_modul);
    const ellpoint sum = slow_sum(u1, q, u2, dom);
    std::vector<int> same(6, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < same.size(); ++i)
        threads.emplace_back([&, i] {
            ellipdomain own(dom); // each caller has its own record of the domain
            ellpoint got(own.d0);
            longnumber kk(k);
            ellpoint::kmult(got, kk, own, 0);
            bool sums = true;
            for (int round = 0; round < 3; ++round) {
                ellpoint s;
                sums = sums && ecc_detail::fast_joint_mult(s, u1, q, u2, own) && s.identical(sum);
            }
            same[i] = got.identical(want) && !got.neutral && sums;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(same, std::vector<int>(6, 1));
}
