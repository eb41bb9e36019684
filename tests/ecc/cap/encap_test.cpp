// Elliptic key encapsulation: the round trip on every built-in domain, the
// reduction of an oversized key, and the self-test.
#include <gtest/gtest.h>

#include "ecc/cap/ell_encap.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/sign/ephem_prec.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/support/test_util.h"

namespace {

TEST(Encap, RecipientRecoversTheKeyOnEveryBuiltInDomain)
{
    for (const std::string& name : builtin_names()) {
        ellipdomain dom = builtin_domain(name);
        SCOPED_TRACE(dom.name.ToStdString());
        longnumber d(8), k(8);
        ASSERT_TRUE(draw_ephemeral_key(d, dom.q_modul));
        ASSERT_TRUE(draw_ephemeral_key(k, dom.q_modul));
        ellpoint q_point(dom.d0);
        // kmult works in place: q_point goes in as G and comes out as d G. The scalar can be
        // reduced too, so a copy is passed and d is kept for the inverse below.
        longnumber dd(d);
        ellpoint::kmult(q_point, dd, dom, 0);

        ellpoint v;
        longnumber x(8);
        stdout_capture out;
        ASSERT_TRUE(ell_encap(k, dom, q_point, v, x));
        EXPECT_EQ(out.text(), ""); // k below q: no warning
        longnumber e(8);
        // Since Q = d G, v is k d G, and multiplying it by the inverse of d modulo q leaves k G,
        // whose x is the key in x.
        d.modinverse(e, dom.q_modul);
        ellpoint p(v);
        ellpoint::kmult(p, e, dom, 0);
        EXPECT_EQ(p.x.compare(x), 0);
        EXPECT_EQ(v.on_curve(dom), 1);
    }
}

TEST(Encap, KeyOfQIsReducedToZero)
{
    ellipdomain dom;
    longnumber k(dom.q_modul);
    ellpoint v;
    longnumber x(8);
    stdout_capture out;
    ASSERT_TRUE(ell_encap(k, dom, dom.d0, v, x));
    EXPECT_NE(out.text().find("Warning, ephemeral key too large, modreducing."), std::string::npos);
    // The caller's k is reduced in place: q becomes 0, for which setsize(1) returns 0 bytes.
    EXPECT_EQ(k.setsize(1), 0u);
    EXPECT_EQ(v.neutral, 1);
    EXPECT_EQ(x.setsize(1), 0u);

    // q - 1 is the largest key that needs no reduction. v is still neutral from the first call, so
    // this one must also clear that mark.
    longnumber below(dom.q_modul);
    below.decrement();
    stdout_capture quiet;
    ASSERT_TRUE(ell_encap(below, dom, dom.d0, v, x));
    EXPECT_EQ(quiet.text(), "");
    EXPECT_EQ(v.neutral, 0);
}

TEST(Encap, SelfTestPasses)
{
    stdout_capture out;
    EXPECT_TRUE(ell_encap_test());
    EXPECT_NE(out.text().find("test ell enciph succeded!"), std::string::npos);
}

} // namespace
