// The pickers' rows and loads: the target changes only on success.
#include "ecc/globals.h"
#include "keystore/globals.h"
#include "keystore/key_pickers.h"
#include "keystore/lists/list_records.h"
#include "tests/keystore/key_fixtures.h"
#include "tests/keystore/store_fixture.h"

#include <gtest/gtest.h>

namespace {

// cur_privkey put back as it was.
struct privkey_keeper {
    // Copied when the keeper is built and written back by its destructor, so a failed ASSERT that
    // leaves the test early restores cur_privkey too.
    ell_privkey saved{cur_privkey};
    ~privkey_keeper() { cur_privkey = saved; }
};

} // namespace

TEST(picker_rows, both_lists_read_up_to_the_first_bad_entry)
{
    // The arguments are the private names, private keys, public names and public keys; two blanks
    // make an empty list. The junk line ends the reading, so a and b become rows while c, though
    // well formed, does not.
    key_store s(name_line_canonical("a", "Ann_Lee") + name_line_canonical("b", "B") + "junk\n" +
                    name_line_canonical("c", "C"),
                "  ", name_line_canonical("p", "P") + name_line_canonical("q", "Q"), "  ");
    const auto priv = private_picker_rows();
    ASSERT_EQ(priv.size(), 2u);
    EXPECT_EQ(priv[0].id, "a");
    // The label shows the name as the list spells it, underscore included; pick_private_key is
    // what turns Ann_Lee into "Ann Lee".
    EXPECT_EQ(priv[0].label, "a  Ann_Lee");
    EXPECT_EQ(priv[1].id, "b");
    const auto pub = public_picker_rows();
    ASSERT_EQ(pub.size(), 2u);
    EXPECT_EQ(pub[1].label, "q  Q");
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(picker_rows, a_blank_or_damaged_list_gives_no_rows)
{
    key_store s("  ", "  ", "  ", "  ");
    EXPECT_TRUE(private_picker_rows().empty());
    write_bytes(s.dir.file("e_ell_knamfile.knf_c3"), "damaged");
    stdout_capture out;
    EXPECT_TRUE(public_picker_rows().empty());
}

TEST(pick_private_key, table)
{
    privkey_keeper keep;
    other_domain other;
    longnumber d(8);
    // 68 hex digits, so above the 256-bit q of p256r1: keeping d and reducing it give different
    // numbers, and the table below tells the two apart.
    d.from_hex("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123");
    longnumber test_key(8);
    {
        // The list text must hold d enciphered under the session key before the real store exists,
        // so a blank store is set up first just to copy its key. This relies on the store below
        // running under the same key.
        key_store probe("  ", "  ", "  ", "  ");
        test_key.assign(session_key, 0);
    }
    longnumber hidden(d);
    ASSERT_TRUE(hidden.lonu_encipher(test_key, "Csqdjv_3_7"));
    const std::string h = hex(hidden);
    const std::string cur8(cur_domain.name.utf8_str());
    // nod has no d, and the d of bad is not hex. As nod stands before twice and bad, an incomplete
    // record must not end the search for a later ID.
    const std::string list = private_record_canonical("mine", "Ann_Lee", cur8, h) +
                             private_record_append("there", "T", "velmor_768_1", h) +
                             private_record_append("lost", "L", "nowhere", h) +
                             " id: nod Name: N DomainName: p256r1 \n" +
                             private_record_canonical("twice", "First", cur8, h) +
                             private_record_canonical("twice", "Second", cur8, h) +
                             private_record_canonical("bad", "B", cur8, "zz");
    key_store s("  ", list, "  ", "  ");
    const std::string cipher = s.cipher(key_list::private_keys);
    longnumber reduced(d);
    reduced.lonumodulo_qqq(cur_domain.q_modul);
    // An unknown domain still loads: for lost the ID gains an x, the domain becomes the current
    // one and d is reduced mod its q. Of the two records named twice the first wins, and Mine does
    // not find mine, as case counts. The fields after message are null where the load is refused.
    const struct {
        const char* id;
        int result;
        const char* message;
        const char* id_after, *name, *domain;
        const longnumber* d;
    } cases[] = {
        {"mine", 1, "new private key accepted.", "mine", "Ann Lee", cur8.c_str(), &d},
        {"there", 1, "intended for use with other than current domain", "there", "T", "velmor_768_1", &d},
        {"lost", 1, "keydomain not accessible!", "lostx", "L", cur8.c_str(), &reduced},
        {"twice", 1, "new private key accepted.", "twice", "First", cur8.c_str(), &d},
        {"nod", 0, "Privkey d read Error!", nullptr, nullptr, nullptr, nullptr},
        {"bad", 0, "error reading d", nullptr, nullptr, nullptr, nullptr},
        {"Mine", 0, "File read Error!", nullptr, nullptr, nullptr, nullptr},
    };
    const wxString cur_name = cur_domain.name;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh key has the ID BSE, so finding BSE after a refusal shows that the key was not
        // replaced, and one loaded by an earlier case cannot pass for this result.
        cur_privkey = ell_privkey();
        stdout_capture out;
        EXPECT_EQ(pick_private_key(c.id), c.result);
        EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
        if (c.result) {
            EXPECT_EQ(cur_privkey.id, c.id_after);
            EXPECT_EQ(cur_privkey.name, c.name);
            EXPECT_EQ(cur_privkey.domname, c.domain);
            EXPECT_EQ(cur_privkey.d.compare(*c.d), 0);
            EXPECT_EQ(cur_privkey.d.secret, 1);
        } else {
            EXPECT_EQ(cur_privkey.id, "BSE");
        }
        EXPECT_EQ(cur_domain.name, cur_name);
    }
    EXPECT_EQ(s.cipher(key_list::private_keys), cipher);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(pick_public_key, table)
{
    other_domain other;
    const std::string list = pub_record("cur", "Holder", cur_domain) + pub_record("other", "O", other.dom) +
                             public_record_canonical("unknown", "U", "nowhere", "01", "02") +
                             pub_record("off", "X", cur_domain, true) +
                             "id: noay  Name: n DomName: p256r1\nAx: 01 \n" + pub_record("last", "L", cur_domain);
    key_store s("  ", "  ", "  ", list);
    const std::string cipher = s.cipher(key_list::public_keys);
    const struct {
        const char* id;
        int result;
        // An empty message is found in any output, so for cur and other only the result and the
        // target are checked.
        const char* message;
    } cases[] = {
        {"cur", 1, ""},
        {"other", 1, ""},
        {"unknown", 0, "unknown key domain => key not usable!"},
        {"off", 0, "key is incompatible with own domain!?!"},
        {"noay", 0, "Pubkey Ay read Error!"},
        {"las", 0, "File read Error!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ell_pubkey target;
        target.id = "before";
        stdout_capture out;
        EXPECT_EQ(pick_public_key(target, c.id), c.result);
        EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
        if (c.result) {
            EXPECT_EQ(target.id, c.id);
            EXPECT_EQ(target.a.on_curve(c.id == std::string("other") ? other.dom : cur_domain), 1);
        } else {
            EXPECT_EQ(target.id, "before");
            EXPECT_EQ(target.domname, "empty");
        }
    }
    // A caller's record marked neutral is refused, and stays as it was.
    ell_pubkey neutral;
    neutral.id = "before";
    neutral.a.set_neutral();
    {
        stdout_capture out;
        EXPECT_EQ(pick_public_key(neutral, "cur"), 0);
        EXPECT_NE(out.text().find("key is neutral element!?!"), std::string::npos);
    }
    EXPECT_EQ(neutral.id, "before");
    EXPECT_EQ(s.cipher(key_list::public_keys), cipher);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

// The picker's load refuses every point no public key may be, the target kept.
TEST(pick_public_key, refuses_every_point_no_public_key_may_be)
{
    // The helper also stores a usable key and expects 1 for it, so a picker that refused
    // everything would fail here too.
    expect_bad_points_refused(pick_public_key);
}
