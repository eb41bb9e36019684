// The encipher dialog's windowless steps: preset, proposed name, the ".pell"
// recipient and the default recipient.
#include "pkcipher/encipher_steps.h"

#include "ecc/domains/ellipdomain.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "pkcipher/ell_encipher.h"
#include "pkcipher/pk_questions.h"
#include "session/globals.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/pkcipher/pk_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

std::string hex(longnumber& v)
{
    wxString s;
    v.to_hex(s, 0);
    return std::string(s.utf8_str());
}

std::string pell_text(test_recipient& r, bool last_line = true)
{
    std::string s = "ID_of_key: " + std::string(r.pub.id.utf8_str()) + " \nName_of_Keyholder: Test_Recipient \n" +
                    "EllipCurve_Domain_Name: " + std::string(r.pub.domname.utf8_str()) + " \nAx: " + hex(r.pub.a.x) +
                    " \n";
    if (last_line)
        s += "Ay: " + hex(r.pub.a.y) + " \n";
    return s;
}

} // namespace

TEST(EncipherSteps, PresetTable)
{
    const int expected[] = {3, 4, 8, 5, 6, 7, 0, 2, 9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(encipher_preset_entry(i), expected[i]) << i;
    for (int other : {-1, 9, 100, -7})
        EXPECT_EQ(encipher_preset_entry(other), 5) << other;
    for (int i = -2; i < 12; ++i)
        EXPECT_NE(encipher_preset_entry(i), 1);
}

TEST(EncipherSteps, ProposedName)
{
    const wxString a = proposed_cipher_name("/home/u/report.pdf");
    const wxString b = proposed_cipher_name("/home/u/report.pdf");
    EXPECT_TRUE(a.StartsWith("/home/u/"));
    const std::string tag(a.Mid(8).utf8_str());
    EXPECT_LE(tag.size(), 12u);
    EXPECT_GE(tag.size(), 8u);
    EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
    EXPECT_EQ(folder_without_separator("/home/u/report.pdf"), "/home/u");
    EXPECT_EQ(folder_without_separator("bare"), "");
}

TEST(EncipherSteps, PellCases)
{
    temp_dir dir;
    ellipdomain other = builtin_domain("velmor_768_1");
    ASSERT_EQ(domain_list.add(&other, false), 1);
    test_recipient current = make_recipient(cur_domain, "cur_key");
    test_recipient listed = make_recipient(other, "listed_key");
    ellipdomain unlisted_dom = builtin_domain("stretchdom_253");
    test_recipient unlisted = make_recipient(unlisted_dom, "far_key");
    test_recipient off = make_recipient(cur_domain, "off_key");
    off.pub.a.y.increment();

    write_bytes(dir.file("cur.pell"), pell_text(current));
    write_bytes(dir.file("listed.pell"), pell_text(listed));
    write_bytes(dir.file("unlisted.pell"), pell_text(unlisted));
    write_bytes(dir.file("off.pell"), pell_text(off));
    write_bytes(dir.file("short.pell"), pell_text(current, false));
    // Points no recipient may be: the base point (scalar 1), the point at
    // infinity as a file spells it, a coordinate not reduced mod p.
    test_recipient base = make_recipient(cur_domain, "base_key");
    base.pub.a.assign(cur_domain.d0);
    write_bytes(dir.file("base.pell"), pell_text(base));
    // and its negation (scalar q - 1).
    test_recipient minus_base = make_recipient(cur_domain, "minus_base_key");
    minus_base.pub.a.assign(cur_domain.d0);
    minus_base.pub.a.y.clear();
    minus_base.pub.a.y.subtrmodul(cur_domain.d0.y, cur_domain.modul);
    write_bytes(dir.file("minus_base.pell"), pell_text(minus_base));
    test_recipient zero = make_recipient(cur_domain, "zero_key");
    zero.pub.a.x.setint(0);
    zero.pub.a.y.setint(0);
    write_bytes(dir.file("zero.pell"), pell_text(zero));
    std::string unreduced = pell_text(current);
    const std::string x = hex(current.pub.a.x);
    unreduced.replace(unreduced.find("Ax: " + x), 4 + x.size(), "Ax: " + hex_sum(x, hex(cur_domain.modul)));
    write_bytes(dir.file("unreduced.pell"), unreduced);

    struct tcase { const char* file; pell_import result; const char* id; const char* message; };
    const tcase cases[] = {
        {"cur.pell", pell_import::loaded, "cur_key", nullptr},
        {"listed.pell", pell_import::loaded, "listed_key", nullptr},
        {"unlisted.pell", pell_import::unknown_domain, "Trivial",
         "T8:unknown key domain name!\nwont be able to encipher with this key."},
        {"off.pell", pell_import::off_curve, "Trivial", nullptr},
        {"zero.pell", pell_import::off_curve, "Trivial", nullptr},
        {"base.pell", pell_import::unusable, "Trivial", nullptr},
        {"minus_base.pell", pell_import::unusable, "Trivial", nullptr},
        {"unreduced.pell", pell_import::unusable, "Trivial", nullptr},
        {"short.pell", pell_import::not_read, "Trivial", "T2:malformed key\ncannot load"},
        {"", pell_import::not_read, "Trivial", "N:File not present!"},
    };
    std::vector<std::string> boxes;
    pk_seams().message_box = [&](const wxString& c, const wxString& t) {
        boxes.push_back(std::string((c + "|" + t).utf8_str()));
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.file);
        ell_pubkey key;
        ellipdomain dom;
        message_log log;
        boxes.clear();
        const wxString path = *c.file ? wxString(dir.file(c.file)) : wxString();
        EXPECT_EQ(import_recipient_pell(path, key, dom), c.result);
        EXPECT_EQ(key.id, c.id);
        if (c.message) {
            EXPECT_TRUE(log.has(c.message)) << log.all();
        }
        if (c.result == pell_import::off_curve) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "Message|key is incompatible with current domain\n will not load!\nresetting to last valid key");
        }
        if (c.result == pell_import::unusable) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "Message|key is no usable public key\n will not load!\nresetting to last valid key");
        }
        if (c.result == pell_import::loaded) {
            EXPECT_EQ(dom.name, key.domname);
        } else {
            EXPECT_EQ(key.domname, "empty"); // the placeholder back, all fields
            EXPECT_EQ(key.name, "Do_not_use_this_Trivial_Key");
        }
    }
    reset_pk_seams();
    domain_list.remove_by_name(other.name);
}

TEST(EncipherSteps, DefaultRecipientThatCannotLoad)
{
    armed_session session;
    cur_pubkey = ell_pubkey();
    default_pubkey_name = "no_such_key";
    message_log log;
    EXPECT_FALSE(load_default_recipient());
    EXPECT_TRUE(log.has("T5:Could not load default public key!")) << log.all();
    EXPECT_EQ(default_pubkey_name, "empty");
    EXPECT_EQ(cur_pubkey.id, "Trivial");
    // A loaded key is left alone: no look into the store.
    cur_pubkey.id = "someone";
    log.clear();
    EXPECT_TRUE(load_default_recipient());
    EXPECT_TRUE(log.lines().empty());
    cur_pubkey = ell_pubkey();
}

TEST(EncipherSteps, NadaText)
{
    const wxString t = nada_explanation();
    EXPECT_TRUE(t.StartsWith(" \nNADA stands for No Access Data Available\n"));
    EXPECT_TRUE(t.EndsWith("to transmit the NADA key via alternate means.\n\n"));
    EXPECT_NE(t.Find("If you leave \"intrinsic\" as NADA key"), wxNOT_FOUND);
}
