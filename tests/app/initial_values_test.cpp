// The process-wide objects as the program finds them before its main window
// is built (this file's test runs first in its executable: nothing has
// touched them yet).
#include "bignum/globals.h"
#include "bignum/randpool.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "gnupg/globals.h"
#include "hashing/globals.h"
#include "keystore/globals.h"
#include "session/globals.h"
#include "session/session_state.h"

#include <gtest/gtest.h>

namespace {

// Checks in one pass the values that global objects of several modules hold at program start. It
// sets up nothing itself, so its expectations hold only while no earlier test in the same process
// has changed these objects.
TEST(InitialValues, BeforeTheMainWindow)
{
    // The trailing blank is part of the value: the menu's GnuPG reactions tell "none" from "none
    // ", and after Manage PubKeys only the form without the blank disables the group.
    EXPECT_EQ(gpg_prefix, "none ");
    EXPECT_FALSE(gpg_probed || gpg1_found || gpg2_found);
    for (longnumber* n : {&scratch_longnumber, &session_key, &login_salt})
        EXPECT_EQ(n->setsize(1), 0u);
    EXPECT_EQ(secrets_dir, "x_secrets");
    EXPECT_EQ(key_tray_dir, "key_tray/");
    for (const wxString* t : {&docpath, &cryptpath, &last_doc_dir, &last_cipher_dir, &default_pubkey_name,
                              &default_privkey_name})
        EXPECT_TRUE(t->empty());
    EXPECT_EQ(cur_domain.name, "p256r1");
    EXPECT_EQ(stretch_domain.name, "p256r1");
    EXPECT_EQ(cur_privkey.id, startup_key_label);
    EXPECT_EQ(cur_privkey.name, startup_key_label);
    EXPECT_EQ(cur_pubkey.id, "Trivial");
    EXPECT_EQ(maint_pubkey.id, "Trivial");
    EXPECT_EQ(maint_pubkey.name, "Do_not_use_this_Trivial_Key");
    EXPECT_TRUE(random_pool.needs_priming());
    EXPECT_EQ(domain_list.count, 0u);

    EXPECT_EQ(stretchfactor, 1);
    EXPECT_EQ(login_key_length, 64);
    EXPECT_EQ(local_mode, 1);
    // -1 means that no choice has been made yet; building the settings text turns it into index 2
    // here and index 4 for the cipher.
    EXPECT_EQ(default_hash_index, -1);
    EXPECT_EQ(default_cipher_index, -1);
    EXPECT_EQ(inactivity_limit, 900);
    EXPECT_EQ(secret_files_locked, 1);
    EXPECT_EQ(quit_requested, 0);
    EXPECT_EQ(logged_in, 0);
    EXPECT_EQ(last_activity_time, 0);
}

} // namespace
