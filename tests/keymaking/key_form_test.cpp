// The key-making dialog's work on its fields: d to A and the extension, a
// new key, the domain choice, the idle count and the private-key view's join.
#include "core/translate.h"
#include "ecc/globals.h"
#include "keymaking/key_form.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Gives a key a recognisable earlier d. The rows further down that expect "5555" are those in
// which refresh_A has to leave this d alone.
ell_privkey sample_key(const std::string& d_hex)
{
    ell_privkey key;
    longnumber d = hexnum(d_hex);
    key.set(d, cur_domain.name, "k", "K");
    return key;
}

} // namespace

TEST(refresh_A, a_known_d_gives_openssls_brainpool_point)
{
    ellipdomain dom;
    ASSERT_EQ(dom.name, "p256r1");
    const longnumber d = seeded_scalar(7, 250);
    std::string x, y;
    // The expected coordinates come from openssl, not from this program's own arithmetic, so an
    // error in the point multiplication cannot confirm itself. Without openssl the test is
    // skipped, not passed.
    if (!openssl_public_point(dom, d, x, y))
        GTEST_SKIP() << "openssl is not available";
    ell_privkey key;
    key_form form;
    form.secret = wxString(hexof(d));
    message_log log;
    ASSERT_TRUE(refresh_A(form, dom, key));
    EXPECT_EQ(hexof(key.a.x), x);
    EXPECT_EQ(hexof(key.a.y), y);
    EXPECT_EQ(form.ax.utf8_string(), x);
    EXPECT_EQ(form.ay.utf8_string(), y);
    // The extension is a dash and the first two hex digits of each coordinate: an x beginning 3fa1
    // and a y beginning 0c77 would give "-3f0c".
    EXPECT_EQ(form.extension.utf8_string(), "-" + x.substr(0, 2) + y.substr(0, 2));
    EXPECT_EQ(form.domain, "p256r1");
    EXPECT_FALSE(key.publicly_known());
    EXPECT_TRUE(log.lines().empty()) << log.all();
}

TEST(refresh_A, the_secret_fields_readings)
{
    ellipdomain dom;
    // The field's q + 1 is reduced to (q + 1) mod q = 1, which hexof writes as the whole byte
    // "01".
    longnumber q_plus_1(dom.q_modul);
    q_plus_1.increment();
    const struct {
        std::string field;
        bool ok;
        std::string d;       // key's d afterwards
        std::string message; // "" for none
    } cases[] = {
        {hexof(q_plus_1), true, "01", "N:Warning! d too large for domain, modreduced!"},
        {"abc", true, "0abc", ""},
        {"ab cd\tef", true, "abcdef", ""},
        {"zz-zz", false, "5555", "N:error reading elliptic privKey d\n keeping original"},
        {"", false, "5555", "N:error reading elliptic privKey d\n keeping original"},
        // d = q: 0 mod q, its public point the neutral one.
        {hexof(dom.q_modul), false, "5555",
         "N:Error! d is 0 modulo the group order,\nno key of this domain\n keeping original"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ell_privkey key = sample_key("5555");
        key_form form;
        form.secret = wxString(c.field);
        message_log log;
        EXPECT_EQ(refresh_A(form, dom, key), c.ok);
        // On a refusal the text that could not be used is replaced as well: "zz-zz" gives way to
        // the "5555" still held by the key.
        EXPECT_EQ(hexof(key.d), c.d);
        // The field shows d as it now is.
        EXPECT_EQ(form.secret.utf8_string(), c.d);
        if (!c.message.empty()) {
            EXPECT_TRUE(log.has(c.message)) << log.all();
        }
        // With d = 1 the public point is 1 times the base point, so it has to equal dom.d0.
        if (c.d == "01") {
            EXPECT_EQ(key.a.x.compare(dom.d0.x), 0);
            EXPECT_EQ(key.a.y.compare(dom.d0.y), 0);
            EXPECT_TRUE(key.publicly_known());
        }
    }
}

TEST(id_extension, top_bytes_with_their_leading_zero_and_a_zero_coordinate)
{
    // Each coordinate gives its top byte as two digits, so 0a12ff gives "0a". A zero coordinate
    // gives a single "0", which makes that extension four characters long instead of five.
    EXPECT_EQ(id_extension_of(ellpoint(hexnum("0a12ff"), hexnum("f00102"))), "-0af0");
    EXPECT_EQ(id_extension_of(ellpoint(hexnum("7f"), hexnum("03"))), "-7f03");
    EXPECT_EQ(id_extension_of(ellpoint(hexnum("00"), hexnum("abcd"))), "-0ab");
}

TEST(make_new_key, a_fresh_d_below_q_with_the_new_key_texts)
{
    ellipdomain dom;
    ell_privkey key;
    key_form form;
    message_log log;
    ASSERT_TRUE(make_new_key(form, dom, key));
    EXPECT_EQ(form.name, "NAME?");
    EXPECT_EQ(form.id, "ID?" + form.extension);
    ASSERT_EQ(form.extension.length(), 5u);
    EXPECT_TRUE(form.extension.StartsWith("-"));
    EXPECT_LT(key.d.compare(dom.q_modul), 0);
    EXPECT_FALSE(key.publicly_known());
    EXPECT_EQ(form.domain, dom.name);
    EXPECT_EQ(form.default_domain, cur_domain.name);
    // The shown point is d G.
    ellpoint a(dom.d0);
    // kmult leaves the product in the point it is given, so it works on a copy of the base point,
    // and d is copied to keep key.d out of the call.
    longnumber d(key.d);
    ellpoint::kmult(a, d, dom, 0);
    EXPECT_EQ(a.x.compare(key.a.x), 0);
    // A second key is another one.
    ell_privkey other;
    key_form form2;
    ASSERT_TRUE(make_new_key(form2, dom, other));
    // Two random values below q practically never meet, so equal ones would mean that d was not
    // drawn afresh.
    EXPECT_NE(other.d.compare(key.d), 0);
}

TEST(domain_for_new_key, a_negative_editor_result_keeps_the_default)
{
    ellipdomain other;
    other.set_velmor_768_1();
    // domain_list outlives this test, so the entry is taken out again at the end.
    domain_list.add(&other, false);
    for (int result : {-1, -2}) {
        ellipdomain work;
        // The working domain starts on something other than the default. Otherwise the name check
        // could not tell a reset to cur_domain from doing nothing.
        work.set_stretchdom_253();
        int index = 7;
        message_log log;
        domain_for_new_key(result, work, index);
        EXPECT_EQ(work.name, cur_domain.name);
        EXPECT_EQ(index, 7);
        EXPECT_TRUE(log.has("T2:no new domain selected\nleave old default.")) << log.all();
    }
    ellipdomain work;
    int index = -1;
    const int at = domain_list.get_by_name(work, "velmor_768_1");
    // work was handed to get_by_name, so it is put back on cur_domain. Otherwise the name check
    // could pass without domain_for_new_key loading the domain at that index.
    work.assign(cur_domain);
    domain_for_new_key(at, work, index);
    EXPECT_EQ(work.name, "velmor_768_1");
    EXPECT_EQ(index, at);
    domain_list.remove_by_name("velmor_768_1");
}

TEST(joined_lines, line_breaks_dropped_everything_else_kept)
{
    // The break goes without a blank in its place, so two lines of hex digits join into one
    // number.
    EXPECT_EQ(joined_lines("ab\ncd"), "abcd");
    EXPECT_EQ(joined_lines("ab cd\n"), "ab cd");
    EXPECT_EQ(joined_lines(""), "");
    EXPECT_EQ(joined_lines("\n\nx\n"), "x");
}
