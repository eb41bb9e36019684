// Locking and unlocking secret files under a longnumber key.
#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/decipher_file.h"
#include "filecipher/lock/lock_file.h"
#include "filecipher/lock/unlock_file.h"
#include "tests/filecipher/block_test_util.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Spelling and case count: Tolvas_l locks, whereas Tolvas_L is refused as unknown further down.
const char* const all_names[] = {"Csqdjv_3_7", "Tolvas_3",  "Tolvas_4",  "Tolvas_5",  "Tolvas_x2", "Tolvas_x5",
                                 "Tolvas_o2",  "Tolvas_o5", "Tolvas_l",  "Tolvas_ls", "Uqvjhc_j8", "Tolvas_lc",
                                 "Tolvas_ld",  "Tolvas_lb", "aes",       "F_cnt_1c",  "F_cnt_1d",  "G_wrb_8y",
                                 "flight",     "flightx",   "threefish", "chimera"};

longnumber key_of(const std::vector<unsigned char>& bytes, uint32_t extra_zero_bytes = 0)
{
    longnumber k;
    k.set_secret(true);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(k.from_bytes(bytes.data(), int(bytes.size())));
    // Puts zero bytes above the value: 33 key bytes and 24 extra ask for a length of 57, and the
    // number stays the same.
    if (extra_zero_bytes) {
        EXPECT_TRUE(k.resize(uint32_t(bytes.size()) + extra_zero_bytes, 0));
    }
    return k;
}

std::string suffix_of(const char* name)
{
    return std::string(algo_suffix(name).mb_str());
}

std::vector<std::string> entries(const temp_dir& dir)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Tells the names whose body carries no check value, for which unlock_file does not remove the
// cipher.
bool is_block(const char* name)
{
    return cipher_body_of(name) == cipher_body::block;
}

// The tests compare the captured standard output with these texts as a whole, so a changed blank
// or line feed makes them fail.
const char red_alert[] =
    "RED ALERT:\nALERT!!!, error enciphering!!! \n Manual cleaning of sensitive file-fragments mandatory!!";
const char grave[] = "Grave Problem:\nerror deciphering, \n cannot proceed! \n cipherfile corrupted?";

} // namespace

// Every name locks and unlocks; a key with zero bytes above its value is the same key.
TEST(lock_file, round_trips_every_name)
{
    temp_dir dir;
    const auto bytes = test_key(33);
    for (const char* name : all_names) {
        const std::string plain = dir.file("secret.txt"), cipher = plain + suffix_of(name);
        const std::string text = pattern(5000, 7);
        write_bytes(plain, text);
        longnumber padded = key_of(bytes, 24);
        ASSERT_TRUE(lock_file(plain, padded, name, 0)) << name;
        EXPECT_FALSE(file_exists(plain)) << name;
        ASSERT_TRUE(file_exists(cipher)) << name;
        // lock_file trims the caller's key in place: 57 bytes went in and 33 are left, with the
        // zero bytes on top gone.
        EXPECT_EQ(padded.len, 33u);
        // Built afresh and never padded, so opening the file with it proves that the extra zero
        // bytes had no influence on the cipher.
        longnumber lean = key_of(bytes);
        ASSERT_TRUE(unlock_file(plain, lean, name, 0, 1)) << name;
        EXPECT_EQ(read_bytes(plain), text) << name;
        // Bodies without a check value keep their cipher even when asked to remove it.
        EXPECT_EQ(file_exists(cipher), !is_block(name)) << name;
        // For most bodies the cipher is already gone at this point; remove then just returns false
        // and does not throw.
        std::filesystem::remove(cipher);
        std::filesystem::remove(plain);
        // Checks that no temporary file stays behind and gives the next name an empty folder.
        EXPECT_TRUE(entries(dir).empty()) << name;
    }
}

// Opens what lock_file wrote by calling decipher_locked_file directly, with the raw key digits and
// the p, r and h of the name. Both ways must therefore use the same suffixes and the same
// parameters.
TEST(lock_file, hand_on_names)
{
    temp_dir dir;
    longnumber key = key_of(test_key(64));
    struct row {
        const char* name;
        const char* cipher;
    } rows[] = {{"Csqdjv_3_7", "secret.txt_c3"}, {"Tolvas_l", "secret.txt_l"}, {"chimera", "secret.txt_ff"},
                {"threefish", "secret.txt_tf"}, {"F_cnt_1d", "secret.txt_1d"}, {"flightx", "secret.txt_fx"}};
    for (const row& r : rows) {
        write_bytes(dir.file("secret.txt"), "key list");
        ASSERT_TRUE(lock_file(dir.file("secret.txt"), key, r.name, 0));
        // The cipher is the only entry, so the plaintext has been deleted.
        EXPECT_EQ(entries(dir), std::vector<std::string>{r.cipher});
        ASSERT_TRUE(decipher_locked_file(dir.file(r.cipher), key.digits, int(key.len), lock_parameters_of(r.name).p,
                                         lock_parameters_of(r.name).r, lock_parameters_of(r.name).h, 1, r.name, false));
        EXPECT_EQ(read_bytes(dir.file("secret.txt")), "key list") << r.name;
        std::filesystem::remove(dir.file(r.cipher));
        std::filesystem::remove(dir.file("secret.txt"));
    }
}

TEST(lock_file, keep_then_lock_leaves_one_cipher_and_no_plaintext)
{
    temp_dir dir;
    longnumber key = key_of(test_key(20));
    const std::string plain = dir.file("list.knf");
    write_bytes(plain, "id: a Name: b");
    ASSERT_TRUE(lock_file(plain, key, "Csqdjv_3_7", 0));
    // The keeping variant leaves the cipher beside the plaintext, so the next lock finds both
    // files.
    ASSERT_TRUE(unlock_file_keep(plain, key, "Csqdjv_3_7", 0));
    EXPECT_EQ((entries(dir)), (std::vector<std::string>{"list.knf", "list.knf_c3"}));
    write_bytes(plain, "id: a Name: b id: c Name: d");
    // lock_file enciphers anew and replaces the older cipher, which is why the edited list comes
    // back below. lock_file_suffixed would not do that.
    ASSERT_TRUE(lock_file(plain, key, "Csqdjv_3_7", 0));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"list.knf_c3"});
    // The final 1 asks for the cipher to be removed after a successful unlock.
    ASSERT_TRUE(unlock_file(plain, key, "Csqdjv_3_7", 0, 1));
    EXPECT_EQ(read_bytes(plain), "id: a Name: b id: c Name: d");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"list.knf"});
}

TEST(lock_file, suffixed_with_the_cipher_present_only_deletes_the_plaintext)
{
    temp_dir dir;
    longnumber key = key_of(test_key(20));
    const std::string plain = dir.file("names.knf");
    write_bytes(plain, "first");
    ASSERT_TRUE(lock_file(plain, key, "Tolvas_l", 0));
    ASSERT_TRUE(unlock_file_keep(plain, key, "Tolvas_l", 0));
    const std::string stored = read_bytes(plain + "_l");
    // This change is lost on purpose: lock_file_suffixed goes by the presence of the cipher and
    // does not compare contents, so after an edit only lock_file stores the new text.
    write_bytes(plain, "changed since");
    ASSERT_TRUE(lock_file_suffixed(plain, key, "Tolvas_l", 0));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"names.knf_l"});
    EXPECT_EQ(read_bytes(plain + "_l"), stored);
    {
        // Cipher present, plaintext already gone: the alert and false.
        stdout_capture out;
        EXPECT_FALSE(lock_file_suffixed(plain, key, "Tolvas_l", 0));
        EXPECT_EQ(out.text(), "Alert! \n original possibly not deleted!\n must clean manually!");
    }
    // No cipher yet: it locks.
    write_bytes(dir.file("other"), "other");
    ASSERT_TRUE(lock_file_suffixed(dir.file("other"), key, "aes", 0));
    EXPECT_TRUE(file_exists(dir.file("other_ae")));
    EXPECT_FALSE(file_exists(dir.file("other")));
    {
        stdout_capture out;
        write_bytes(dir.file("x"), "x");
        // Only the message about the algorithm appears, without the box that lock_file adds, and
        // the plaintext stays.
        EXPECT_FALSE(lock_file_suffixed(dir.file("x"), key, "Tolvas_L", 0));
        EXPECT_EQ(out.text(), "unknown algorithm! \n aborting (1)");
        EXPECT_EQ(read_bytes(dir.file("x")), "x");
    }
}

TEST(lock_file, unknown_names)
{
    temp_dir dir;
    longnumber key = key_of(test_key(20));
    const std::string plain = dir.file("p");
    write_bytes(plain, "keep me");
    {
        stdout_capture out;
        // Two texts in a row: the inner step reports the unknown name, then lock_file adds its own
        // alert. The plaintext is deleted only after a successful enciphering, so it is still
        // there.
        EXPECT_FALSE(lock_file(plain, key, "Tolvas_99", 0));
        EXPECT_EQ(out.text(), std::string("unknown algorithm! \n aborting (1)") + red_alert);
    }
    EXPECT_EQ(entries(dir), std::vector<std::string>{"p"});
    EXPECT_EQ(read_bytes(plain), "keep me");
    {
        stdout_capture out;
        // Unlocking has a message of its own for an unknown name and does not show the grave box.
        EXPECT_FALSE(unlock_file(plain, key, "Tolvas_99", 0, 1));
        EXPECT_EQ(out.text(), "Alert! Unknown Algorithm, \nCannot unlock!");
    }
    {
        // A missing plaintext: the encipherer's message, then the box.
        stdout_capture out;
        EXPECT_FALSE(lock_file(dir.file("none"), key, "Csqdjv_3_7", 0));
        EXPECT_EQ(out.text(), std::string("File does not exist!!\nAborting.") + red_alert);
    }
}

TEST(unlock_file, wrong_key_keeps_the_cipher_and_writes_nothing)
{
    temp_dir dir;
    longnumber key = key_of(test_key(32, 1)), other = key_of(test_key(32, 2));
    // Not all_names: a body without a check value gives no sign that the key was wrong.
    for (const char* name : {"Csqdjv_3_7", "Tolvas_ld", "aes"}) {
        const std::string plain = dir.file("s"), cipher = plain + suffix_of(name);
        write_bytes(plain, "the secret");
        ASSERT_TRUE(lock_file(plain, key, name, 0));
        const std::string stored = read_bytes(cipher);
        // Starts after the locking, so that only the output of unlock_file is captured, and ends
        // with each round.
        stdout_capture out;
        EXPECT_FALSE(unlock_file(plain, other, name, 0, 1)) << name;
        EXPECT_EQ(out.text(), std::string("Could not decipher file") + grave) << name;
        EXPECT_FALSE(file_exists(plain)) << name;
        EXPECT_EQ(read_bytes(cipher), stored) << name;
        EXPECT_EQ(entries(dir).size(), 1u);
        std::filesystem::remove(cipher);
    }
    // A missing cipher: only the box.
    stdout_capture out;
    EXPECT_FALSE(unlock_file(dir.file("nothing"), key, "Csqdjv_3_7", 0, 1));
    EXPECT_EQ(out.text(), grave);
}

namespace {

// A folder at least 700 bytes deep inside dir, made of short components.
std::string folder_past_700(const temp_dir& dir)
{
    // Each step adds 91 bytes, a slash and 90 letters, which keeps a component well below the
    // usual limit of 255. The loop ends at 700 to 790 bytes, so at least 9 characters are left for
    // a file name within 800.
    std::string folder = dir.path();
    while (folder.size() < 700) {
        folder += "/" + std::string(90, 'f');
        std::filesystem::create_directory(folder);
    }
    return folder;
}

} // namespace

// A path over 800 characters is refused whole: cutting it would encipher,
// and delete, the file that its first 800 characters name.
TEST(lock_file, paths_over_800_characters_are_refused)
{
    temp_dir dir;
    longnumber key = key_of(test_key(20));
    const std::string folder = folder_past_700(dir);
    // One character goes to the slash: a folder of 720 leaves 79 for the name, and 720 + 1 + 79 is
    // 800.
    const std::string at_800 = folder + "/" + std::string(800 - folder.size() - 1, 'n');
    ASSERT_EQ(at_800.size(), 800u);
    const std::string at_801 = at_800 + "x";
    write_bytes(at_800, "the first 800");
    // Both files exist, so a path cut to 800 characters would hit the wrong one and the checks
    // below would notice.
    write_bytes(at_801, "the named one");
    const char alert[] = "Alert! Filename excessively long\n refusing it!\nmust check for malicious attack!";
    {
        stdout_capture out;
        EXPECT_FALSE(lock_file(at_801, key, "Csqdjv_3_7", 0));
        EXPECT_EQ(out.text(), alert);
    }
    EXPECT_EQ(read_bytes(at_800), "the first 800");
    EXPECT_EQ(read_bytes(at_801), "the named one");
    EXPECT_FALSE(file_exists(at_800 + "_c3"));
    // The cipher path is what counts for unlocking: 797 + "_c3" is taken, 798 + "_c3" not.
    const std::string at_797 = folder + "/" + std::string(797 - folder.size() - 1, 'm');
    write_bytes(at_797, "short enough");
    // The encipherer itself stops at 398 bytes: a lock of that length fails with the box.
    {
        stdout_capture out;
        EXPECT_FALSE(lock_file(at_797, key, "Csqdjv_3_7", 0));
        EXPECT_EQ(out.text(), red_alert);
    }
    {
        stdout_capture out;
        EXPECT_FALSE(unlock_file(at_797 + "y", key, "Csqdjv_3_7", 0, 1));
        EXPECT_EQ(out.text(), alert);
    }
    {
        stdout_capture out;
        EXPECT_FALSE(unlock_file(at_797, key, "Csqdjv_3_7", 0, 1));
        EXPECT_EQ(out.text(), grave); // taken, and no cipher there
    }
}

// The limit counts characters, not bytes, whichever form the name comes in:
// a name of two-byte characters is taken up to 800 characters with its suffix.
TEST(unlock_file, the_path_limit_counts_characters_in_both_name_forms)
{
    temp_dir dir;
    longnumber key = key_of(test_key(20));
    const std::string folder = folder_past_700(dir);
    std::string two_byte_name;
    // Adds one character of two bytes per step. With a folder of 720 there are 76 steps, from 721
    // to 796, so the path has 720 + 1 + 76 = 797 characters but 873 bytes.
    for (size_t i = folder.size() + 1; i < 797; ++i)
        two_byte_name += "\xc3\xa9";
    const std::string at_797 = folder + "/" + two_byte_name; // 797 characters, more bytes
    // Makes sure that the path is over 800 in bytes, or a limit that counts bytes would pass this
    // test unnoticed.
    ASSERT_GT(at_797.size(), 800u);
    const char alert[] = "Alert! Filename excessively long\n refusing it!\nmust check for malicious attack!";
    const struct {
        std::string path;
        const char* shown;
    } cases[] = {{at_797, grave}, {at_797 + "y", alert}};
    // With the three characters of "_c3" the first path comes to exactly 800 and is taken, so it
    // fails only for want of a cipher. The second comes to 801 and is refused.
    for (const auto& c : cases) {
        {
            stdout_capture out;
            EXPECT_FALSE(unlock_file(c.path, key, "Csqdjv_3_7", 0, 1));
            EXPECT_EQ(out.text(), c.shown) << "8-bit form";
        }
        {
            stdout_capture out;
            // The same path as a wide name must meet the same limit as its 8-bit form.
            EXPECT_FALSE(unlock_file(wide_file_name(c.path), key, "Csqdjv_3_7", 0, 1));
            EXPECT_EQ(out.text(), c.shown) << "shown form";
        }
    }
}
