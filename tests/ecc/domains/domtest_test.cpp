// Domain tests: soundness, the MOV condition and the point search.
#include "ecc/domains/domain_test.h"

#include "tests/ecc/domfile_util.h"
#include "tests/support/test_util.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

const std::string sound_messages = "Found: \nCurrent d0 is in ellipse."
                                   "Found:\nMod-Parameter p is prime!"
                                   "Found:\nClaimed group order q is prime!"
                                   "Confirmed:\nCurve is not singular!(->good)";
const std::string lean_note = "modulus p is lean!\n(can make calculations somewhat faster)";
const std::string a3_note = "parameter a is -3\n(can make calculations somewhat faster)";
const std::string order_ok = "Found:\nSound arithmetics!\nq is indeed group order.";
const std::string mov_ok = "test completed\nDomain is reasonably safe\ntowards\nMenezes Okamoto Vanstone attack.";


} // namespace

TEST(domain_test, builtins_are_sound)
{
    for (const std::string& name : builtin_names()) {
        ellipdomain d = builtin_domain(name);
        d.check_fast(); // as the domain list holds them
        std::string expected = sound_messages;
        if (d.modul.lean)
            expected += lean_note;
        if (name == "velmor_768_1")
            expected += a3_note;
        expected += order_ok;
        stdout_capture out;
        EXPECT_EQ(domain_test(d), 1) << name;
        EXPECT_EQ(out.text(), expected) << name;
        EXPECT_EQ(d.a_minus3, name == "velmor_768_1" ? 1 : 0);
    }
}

TEST(domain_test, builtins_pass_mov_test)
{
    // One run per domain: about 2 s in all, 1 s of it for stretchdom_1024 (the
    // benchmark has the figures). The test runs no threads, so under the thread
    // sanitizer, where the large domains take half a minute, the 256-bit ones do.
    for (const std::string& name : builtin_names()) {
#if defined(__SANITIZE_THREAD__)
        if (name == "velmor_768_1" || name == "stretchdom_1024")
            continue;
#endif
        const ellipdomain d = builtin_domain(name);
        stdout_capture out;
        EXPECT_EQ(mov_test(d), 1) << name;
        EXPECT_EQ(out.text(), mov_ok) << name;
    }
}

TEST(domain_test, toy_domain_is_sound)
{
    ellipdomain d = toy_10007();
    stdout_capture out;
    EXPECT_EQ(domain_test(d), 1);
    EXPECT_EQ(out.text(), sound_messages + order_ok);
}

TEST(domain_test, failures_stop_at_their_step)
{
    struct failing {
        const char* what;
        void (*spoil)(ellipdomain&);
        std::string said; // everything printed
    } cases[] = {
        {"base point off by one in y", [](ellipdomain& d) { d.d0.y.increment(); },
         "Aborting: d0 is not even in ellipse."},
        {"p not prime", // 10007 * 3 = 30021 (3 mod 4); G moved onto that curve
         [](ellipdomain& d) {
             d.modul.setint(30021);
             d.coeff_b.setint(0);
             d.coeff_a.setint(0);
             d.d0.x.setint(4);
             d.d0.y.setint(8);
         },
         "Found: \nCurrent d0 is in ellipse.Aborting: \nMod-parameter p is not prime."},
        {"q not prime", [](ellipdomain& d) { d.q_modul.setint(10065); },
         "Found: \nCurrent d0 is in ellipse.Found:\nMod-Parameter p is prime!"
         "Unsafe: \nClaimed group order q is not prime."},
        {"singular curve", // y^2 = x^3 with G = (t^2, t^3)
         [](ellipdomain& d) {
             d.coeff_a.setint(0);
             d.coeff_b.setint(0);
             d.d0.x.setint(9);
             d.d0.y.setint(27);
         },
         "Found: \nCurrent d0 is in ellipse.Found:\nMod-Parameter p is prime!"
         "Found:\nClaimed group order q is prime!INSECURE: \nCurve is singular!!\nplease discard."},
        {"q prime but not the order", [](ellipdomain& d) { d.q_modul.setint(10069); },
         sound_messages + "Unsafe: \nunsound arithmetics\nq presumably is not true prime group order."},
        // (q - 1)G + G + G ends neutral for a G of order 2, and the neutral
        // point holds (0, 0): compared by coordinates alone it would pass.
        {"base point (0, 0) of order 2 on y^2 = x^3 + Ax",
         [](ellipdomain& d) {
             d.coeff_b.setint(0);
             d.d0.x.setint(0);
             d.d0.y.setint(0);
         },
         sound_messages + "Unsafe: \nunsound arithmetics\nq presumably is not true prime group order."},
        {"neutral base point",
         [](ellipdomain& d) {
             d.d0.x.setint(0);
             d.d0.y.setint(0);
             d.d0.neutral = 1;
         },
         sound_messages + "Unsafe: \nunsound arithmetics\nq presumably is not true prime group order."},
    };
    for (const failing& c : cases) {
        ellipdomain d = toy_10007();
        c.spoil(d);
        ellipdomain copy;
        copy.assign(d);
        stdout_capture out;
        EXPECT_EQ(domain_test(d), 0) << c.what;
        EXPECT_EQ(out.text(), c.said) << c.what;
        EXPECT_EQ(d.d0.y.compare(copy.d0.y), 0) << c.what; // the domain is not changed
    }
}

TEST(mov_test, p_one_mod_q_fails_at_once)
{
    ellipdomain d = toy_10007();
    d.modul.setint(23); // 23 = 2 * 11 + 1
    d.q_modul.setint(11);
    stdout_capture out;
    EXPECT_EQ(mov_test(d), 0);
    EXPECT_EQ(out.text(), "Insecure domain found at: 1");
}

TEST(mov_test, small_embedding_degree_is_found)
{
    // 10007 has order 56 = 2^3 * 7 modulo 113, which first divides 7!.
    ellipdomain d = toy_10007();
    d.q_modul.setint(113);
    stdout_capture out;
    EXPECT_EQ(mov_test(d), 0);
    EXPECT_EQ(out.text(), "Insecure domain found at: 7");
}

TEST(mov_test, an_even_q_takes_the_generic_powers)
{
    // 10007 = 7 mod 10, and 7 has order 4 modulo 10: 4 divides 4!.
    ellipdomain d = toy_10007();
    d.q_modul.setint(10);
    stdout_capture out;
    EXPECT_EQ(mov_test(d), 0);
    EXPECT_EQ(out.text(), "Insecure domain found at: 4");
}

TEST(get_point, a_point_on_the_curve_is_left_alone)
{
    ellipdomain d = toy_10007();
    ellpoint g;
    g.assign(d.d0);
    stdout_capture out;
    EXPECT_EQ(get_point(g, d), 1);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(g.y.compare(d.d0.y), 0);
}

TEST(get_point, searches_upwards_from_x)
{
    ellipdomain d = toy_10007();
    // x = 5: 125 + 24480 + 354 mod 10007 is no square; search moves x up.
    ellpoint p;
    p.x.setint(5);
    p.y.setint(1);
    p.neutral = 0;
    stdout_capture out;
    ASSERT_EQ(get_point(p, d), 1);
    const std::string said = out.text();
    EXPECT_TRUE(p.on_curve(d));
    longnumber five;
    five.setint(5);
    EXPECT_GT(p.x.compare(five), 0);
    EXPECT_NE(said.find("Successful after "), std::string::npos) << said;
    EXPECT_NE(said.find("Found primitive point:\nDox: "), std::string::npos) << said;
    longnumber half;
    half.setint(5003);
    EXPECT_LE(p.y.compare(half), 0); // the root at most (p - 1) / 2
}

TEST(get_point, needs_p_3_mod_4)
{
    ellipdomain d = toy_10007();
    d.modul.setint(10009);
    ellpoint p;
    p.x.setint(2);
    p.y.setint(5);
    p.neutral = 0;
    stdout_capture out;
    EXPECT_EQ(get_point(p, d), 0);
    EXPECT_EQ(out.text(), "module is not 3 mod4");
    longnumber five;
    five.setint(5);
    EXPECT_EQ(p.y.compare(five), 0);
}

TEST(get_point, gives_up_after_a_thousand_tries)
{
    // p = 35 is 3 mod 4 but no prime: for y^2 = x^3 + 3 no x passes the
    // square-root check (verified below for every residue).
    ellipdomain d = toy_10007();
    d.modul.setint(35);
    d.coeff_a.setint(0);
    d.coeff_b.setint(3);
    for (int x = 0; x < 35; ++x) {
        longnumber r, root;
        r.setint((uint32_t)((x * x * x + 3) % 35));
        ASSERT_EQ(r.sqrtmodul(d.modul, root, 1), 0) << x;
    }
    ellpoint p;
    p.x.setint(1);
    p.y.setint(1);
    p.neutral = 0;
    stdout_capture out;
    EXPECT_EQ(get_point(p, d), 0);
    const std::string said = out.text();
    EXPECT_NE(said.find("Not yet successful after 1000 attempts"), std::string::npos);
    EXPECT_EQ(said.substr(said.size() - 33), "Found nothing after many attempts");
    longnumber one;
    one.setint(1);
    EXPECT_EQ(p.x.compare(one), 0);
}
