// Locking and unlocking secret plaintexts in the "_cph" form, and the
// one-time conversion of an older "_c3" file.
#include "bignum/longnumber.h"
#include "filecipher/lock/lock_file.h"
#include "filecipher/lock/plaintext_lock.h"
#include "tests/filecipher/block_test_util.h"
#include "tests/filecipher/header_test_util.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace header_test;

namespace {

longnumber session_key(unsigned seed = 1)
{
    const std::vector<unsigned char> bytes = test_key(64, seed);
    longnumber k(8);
    k.set_secret(true);
    k.from_bytes(bytes.data(), int(bytes.size()));
    return k;
}

struct fixture {
    temp_dir dir;
    longnumber key = session_key();
    std::string plain = dir.file("e_ell_Keyfile.kyf");
    std::string locked = plain + "_cph";
    std::string text = "id: master_01 Name: someone DomName: stretchdom_253 Ax: 1f Ay: 2e ";
    fixture() { write_bytes(plain, text); }
};

} // namespace

TEST(plaintext_lock, lock_then_unlock_and_a_second_lock_finds_nothing)
{
    fixture f;
    ASSERT_TRUE(lock_plaintext(f.plain, f.key, "G_wrb_8y", 0));
    EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"e_ell_Keyfile.kyf_cph"});
    const std::string stored = read_bytes(f.locked);
    message_log log;
    EXPECT_FALSE(lock_plaintext(f.plain, f.key, "G_wrb_8y", 0));
    EXPECT_TRUE(log.has("T3:cannot encipher!\nPlaintext not found!"));
    EXPECT_EQ(read_bytes(f.locked), stored);
    ASSERT_TRUE(unlock_plaintext(f.plain, f.key, "G_wrb_8y", 0, 1, 1));
    EXPECT_EQ(read_bytes(f.plain), f.text);
    EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"e_ell_Keyfile.kyf"});
}

TEST(plaintext_lock, unlock_over_an_existing_plaintext_warns_and_replaces_it)
{
    fixture f;
    ASSERT_TRUE(lock_plaintext(f.plain, f.key, "G_wrb_8y", 0));
    write_bytes(f.plain, "stale");
    message_log log;
    ASSERT_TRUE(unlock_plaintext(f.plain, f.key, "G_wrb_8y", 0, 1, 1));
    EXPECT_TRUE(log.has("T5:Uups!?!  Plaintext already exists 8-O\n" + f.plain + " will be overwritten "))
        << log.all();
    EXPECT_EQ(read_bytes(f.plain), f.text);
}

TEST(plaintext_lock, a_wrong_key_with_no_question_writes_nothing)
{
    fixture f;
    ASSERT_TRUE(lock_plaintext(f.plain, f.key, "G_wrb_8y", 0));
    const std::string stored = read_bytes(f.locked);
    longnumber other = session_key(2);
    {
        message_log log;
        EXPECT_FALSE(unlock_plaintext(f.plain, other, "G_wrb_8y", 0, 1, 1));
        EXPECT_TRUE(log.has("N:severe warning!\ncipher integrity violated!"));
        EXPECT_TRUE(log.has("N:Error in unlocking file 8-O"));
    }
    EXPECT_FALSE(file_exists(f.plain));
    EXPECT_EQ(read_bytes(f.locked), stored);
    // Without the flag the user is asked; a no changes nothing either.
    scripted_asker user;
    user.no();
    EXPECT_FALSE(unlock_plaintext_keep(f.plain, other, "G_wrb_8y", 0, 0));
    EXPECT_EQ(user.asked().size(), 1u);
    EXPECT_FALSE(file_exists(f.plain));
    EXPECT_EQ(read_bytes(f.locked), stored);
}

TEST(plaintext_lock, keep_then_relock_drops_the_plaintext_and_keeps_the_locked_form)
{
    fixture f;
    ASSERT_TRUE(lock_plaintext(f.plain, f.key, "G_wrb_8y", 0));
    const std::string stored = read_bytes(f.locked);
    ASSERT_TRUE(unlock_plaintext_keep(f.plain, f.key, "G_wrb_8y", 0, 0));
    EXPECT_EQ(entries(f.dir.path()), (std::vector<std::string>{"e_ell_Keyfile.kyf", "e_ell_Keyfile.kyf_cph"}));
    write_bytes(f.plain, "changed while open for reading");
    ASSERT_TRUE(relock_plaintext(f.plain, f.key, "G_wrb_8y", 0));
    EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"e_ell_Keyfile.kyf_cph"});
    EXPECT_EQ(read_bytes(f.locked), stored);
    // Missing locked form: relock locks, without an alert.
    ASSERT_TRUE(unlock_plaintext(f.plain, f.key, "G_wrb_8y", 0, 1, 1));
    message_log log;
    ASSERT_TRUE(relock_plaintext(f.plain, f.key, "G_wrb_8y", 0));
    EXPECT_TRUE(log.lines().empty()) << log.all();
    EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"e_ell_Keyfile.kyf_cph"});
}

TEST(plaintext_lock, an_older_c3_file_is_converted_once)
{
    for (bool keep : {false, true}) {
        fixture f;
        ASSERT_TRUE(lock_file(f.plain, f.key, "Csqdjv_3_7", 0));
        EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"e_ell_Keyfile.kyf_c3"});
        {
            message_log log;
            ASSERT_TRUE(keep ? unlock_plaintext_keep(f.plain, f.key, "G_wrb_8y", 0, 1) : unlock_plaintext(f.plain, f.key, "G_wrb_8y", 0, 1, 1));
            EXPECT_TRUE(log.has("T3:Conversion successful :-)")) << log.all();
        }
        EXPECT_EQ(read_bytes(f.plain), f.text);
        EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"e_ell_Keyfile.kyf"});
        ASSERT_TRUE(keep ? relock_plaintext(f.plain, f.key, "G_wrb_8y", 0)
                         : lock_plaintext(f.plain, f.key, "G_wrb_8y", 0));
        EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"e_ell_Keyfile.kyf_cph"});
        ASSERT_TRUE(unlock_plaintext(f.plain, f.key, "G_wrb_8y", 0, 1, 1));
        EXPECT_EQ(read_bytes(f.plain), f.text);
    }
    // Neither form there.
    fixture f;
    std::filesystem::remove(f.plain);
    message_log log;
    EXPECT_FALSE(unlock_plaintext(f.plain, f.key, "G_wrb_8y", 0, 1, 1));
    EXPECT_TRUE(log.has("N:cannot unlock, fatal error.")) << log.all();
}

TEST(plaintext_lock, a_failed_lock_keeps_the_plaintext)
{
    fixture f;
    message_log log;
    EXPECT_FALSE(lock_plaintext(f.plain, f.key, "threefish", 0));
    EXPECT_TRUE(log.has("N:Error in locking file 8-O"));
    EXPECT_EQ(read_bytes(f.plain), f.text);
    EXPECT_FALSE(relock_plaintext(f.plain, f.key, "threefish", 0));
    EXPECT_TRUE(log.has("N:Couldn't lock file!!!\n must inspect leftover plainfile manually, \nsave secrets and "
                        "clean manually 8-O"));
    EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"e_ell_Keyfile.kyf"});
}
