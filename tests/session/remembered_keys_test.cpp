// The key a dialog opens on: the remembered one, else the first stored one,
// else nothing and no word.
#include "bignum/longnumber.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "session/globals.h"
#include "session/remembered_keys.h"
#include "keystore/lists/list_store.h"
#include "session/first_run.h"
#include "session/passphrase_files.h"
#include "session/session_state.h"
#include "tests/keystore/store_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

ell_privkey key_of(const char* d_hex, const char* id)
{
    longnumber d(8);
    d.from_hex(d_hex);
    return ell_privkey(d, cur_domain, id, "someone");
}

class RememberedKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_priv_.assign(cur_privkey);
        saved_pub_.assign(&cur_pubkey);
        startup_ = ell_privkey(startup_key_scalar, cur_domain, startup_key_label, startup_key_label);
    }
    void TearDown() override
    {
        cur_privkey.assign(saved_priv_);
        cur_pubkey.assign(&saved_pub_);
        default_privkey_name.clear();
        default_pubkey_name.clear();
    }

    const ell_privkey first_ = key_of("3c1d5e7f90a1b2c3d4e5f60718293a4b5c6d7e8f9", "first_key");
    const ell_privkey second_ = key_of("71e2d3c4b5a6978879a6b5c4d3e2f1000112233445", "second_key");
    ell_privkey startup_, saved_priv_;
    ell_pubkey saved_pub_;
};

TEST_F(RememberedKeys, RememberedWhenStoredElseTheFirst)
{
    std::unique_ptr<key_store> store = store_of_keys({&first_, &second_});
    const struct {
        const char* remembered;
        const ell_privkey* opened;
    } rows[] = {{"", &first_}, {"gone", &first_}, {"first_key", &first_}, {"second_key", &second_},
                {"second_key ", &first_}}; // IDs compare whole
    for (const auto& row : rows) {
        SCOPED_TRACE(row.remembered);
        cur_privkey.assign(startup_);
        cur_pubkey = ell_pubkey();
        default_privkey_name = row.remembered;
        default_pubkey_name = wxString("pub_") + row.remembered;
        ASSERT_EQ(load_remembered_privkey(), 1);
        EXPECT_EQ(cur_privkey.id, row.opened->id);
        EXPECT_EQ(cur_privkey.d.compare(row.opened->d), 0);
        EXPECT_EQ(default_privkey_name, row.opened->id);

        ASSERT_EQ(load_remembered_pubkey(), 1);
        EXPECT_EQ(cur_pubkey.id, "pub_" + row.opened->id);
        EXPECT_EQ(cur_pubkey.a.x.compare(row.opened->a.x), 0);
        EXPECT_EQ(cur_pubkey.a.y.compare(row.opened->a.y), 0);
        EXPECT_EQ(default_pubkey_name, "pub_" + row.opened->id);
    }
}

TEST_F(RememberedKeys, NothingStoredChangesNothingAndSaysNothing)
{
    key_store empty("  ", "  ", "  ", "  ");
    for (const char* remembered : {"", "gone"}) {
        SCOPED_TRACE(remembered);
        cur_privkey.assign(startup_);
        cur_pubkey = ell_pubkey();
        default_privkey_name = remembered;
        default_pubkey_name = remembered;
        stdout_capture out;
        EXPECT_EQ(load_remembered_privkey(), 0);
        EXPECT_EQ(load_remembered_pubkey(), 0);
        EXPECT_EQ(out.text(), "");
        EXPECT_EQ(cur_privkey.id, startup_key_label);
        EXPECT_EQ(cur_privkey.d.compare(startup_.d), 0);
        EXPECT_EQ(cur_pubkey.id, "Trivial");
        EXPECT_EQ(default_privkey_name, remembered);
        EXPECT_EQ(default_pubkey_name, remembered);
    }
}

// disarm leaves the placeholder; the re-login brings the remembered key
// back, so no dialog after it opens on a key nobody can use.
TEST_F(RememberedKeys, ALoginAfterDisarmLoadsTheRememberedKey)
{
    std::unique_ptr<key_store> store = store_of_keys({&first_, &second_});
    write_bytes((check_file_path()).utf8_string(), "a check value");
    const longnumber key(session_key);
    set_login_dialog([&key] {
        session_key.assign(key, 0); // what the login derives from the passphrase
        return 1;
    });
    default_privkey_name = "second_key";
    cur_privkey.assign(startup_);
    disarm();
    ASSERT_TRUE(cur_privkey.publicly_known());
    ASSERT_TRUE(relogin());
    EXPECT_EQ(cur_privkey.id, "second_key");
    EXPECT_EQ(cur_privkey.d.compare(second_.d), 0);
    EXPECT_FALSE(cur_privkey.publicly_known());
    set_login_dialog(nullptr);
}

// The keys stored are remembered: a pair made (its private key, and its
// public half while no public key is remembered), a received public key, a
// private key imported; the settings then write them.
TEST_F(RememberedKeys, TheKeysStoredAreRemembered)
{
    key_store store("  ", "  ", "  ", "  ");
    logged_in = 1;
    wxString id;
    ASSERT_EQ(store_first_key_pair("Ann Lee", &id), key_pair_outcome::stored);
    EXPECT_EQ(default_privkey_name, id);
    EXPECT_EQ(default_pubkey_name, id);
    // A received key: the default recipient from now on.
    ellpoint p(cur_domain.d0);
    longnumber three(8);
    three.setint(3);
    ellpoint::kmult(p, three, cur_domain, 0);
    wxString x, y;
    p.x.to_hex(x, 0);
    p.y.to_hex(y, 0);
    ASSERT_TRUE(append_public_key("bob_1", "Bob", cur_domain.name, x, y));
    EXPECT_EQ(default_pubkey_name, "bob_1");
    EXPECT_EQ(default_privkey_name, id);
    // A second pair of our own: its private key, not its public half, replaces the remembered one.
    wxString second;
    ASSERT_EQ(store_first_key_pair("Ann Lee Two", &second), key_pair_outcome::stored);
    EXPECT_EQ(default_privkey_name, second);
    EXPECT_EQ(default_pubkey_name, "bob_1");
    // At the next login both load (the pair's domain in the list by then).
    ellipdomain velmor;
    velmor.set_velmor_768_1();
    domain_list.add(&velmor, false);
    cur_privkey.assign(startup_);
    cur_pubkey = ell_pubkey();
    load_remembered_keys();
    EXPECT_EQ(cur_privkey.id, second);
    EXPECT_FALSE(cur_privkey.publicly_known());
    EXPECT_EQ(cur_pubkey.id, "bob_1");
    domain_list.remove_by_name(velmor.name);
}

} // namespace
