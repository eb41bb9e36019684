// Header cipher files ("_cph"): layout, the 16 names, MAC checks, the
// question, the terminator's reach and the key material.
#include "bignum/longnumber.h"
#include "filecipher/decipher_file.h"
#include "filecipher/formats/header_cipher_file.h"
#include "filecipher/formats/header_files.h"
#include "hashing/hash_by_name.h"
#include "tests/filecipher/block_test_util.h"
#include "tests/filecipher/header_test_util.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace header_test;

namespace {

// The names that create and decipher accept. The round-trip test runs through all of them, and the
// header-edit test swaps each of the others in for G_wrb_8y.
const char* const cph_names[] = {"aes",       "Csqdjv_3_7", "Tolvas_3",  "Tolvas_o2", "Tolvas_o5", "Tolvas_l",
                                 "Tolvas_ls", "Uqvjhc_j8",  "Tolvas_lb", "Tolvas_lc", "Tolvas_ld", "F_cnt_1c",
                                 "F_cnt_1d",  "G_wrb_8y",   "flight",    "flightx"};

// One temporary folder per fixture, so a listing of the folder shows exactly what a call left
// behind. Members are initialised in the order they are declared: dir must come before plain, and
// plain before cipher, because each path is built from the one above it.
struct fixture {
    temp_dir dir;
    std::vector<unsigned char> key = test_key(64, 3);
    std::string plain = dir.file("e_ell_Keyfile.kyf");
    std::string cipher = plain + "_cph";
    std::string text = pattern(3000, 5);
    std::string written; // the cipher of the last create: the reader expects it
    fixture() { write_bytes(plain, text); }
    // Records the name before the call, so a refused create still changes what decipher expects
    // next.
    int create(const char* name, unsigned char messages = 0)
    {
        written = name;
        return create_ciph_file(plain, cipher, key.data(), int(key.size()), name, messages);
    }
    // Writes to the same path that create reads. Tests therefore remove the plaintext first,
    // otherwise the old file could pass for deciphered output. With no_question left at 1, a
    // failed MAC check ends in -2 without asking.
    int decipher(const std::vector<unsigned char>& k, unsigned char no_question = 1)
    {
        return decipher_ciph_file(cipher, plain, k.data(), int(k.size()), written, 0, no_question);
    }
};

} // namespace

TEST(cph_file, layout_for_G_wrb_8y_under_a_64_byte_key)
{
    fixture f;
    ASSERT_EQ(f.create("G_wrb_8y"), 0);
    EXPECT_EQ(entries(f.dir.path()), (std::vector<std::string>{"e_ell_Keyfile.kyf", "e_ell_Keyfile.kyf_cph"}));
    const std::string bytes = read_bytes(f.cipher);
    const std::vector<std::string> lines = lines_of(header_of(bytes));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "algo: G_wrb_8y ");
    ASSERT_EQ(lines[1].rfind("MAC: Tolvas_b  ", 0), 0u) << lines[1];
    // "MAC: Tolvas_b  " is 15 characters long, and one trailing blank ends the line, so the digits
    // between them number the line's size minus 16.
    const std::string mac = lines[1].substr(15, lines[1].size() - 16);
    // 96 hex digits are 48 bytes. This is an upper bound, not an exact length, so a shorter number
    // passes too.
    EXPECT_LE(mac.size(), 96u);
    EXPECT_EQ(mac.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(lines[1].back(), ' ');
    ASSERT_EQ(lines[2].rfind("nonce: ", 0), 0u);
    // The 8 taken off is "nonce: " with its 7 characters plus the trailing blank.
    EXPECT_LE(lines[2].size() - 8, 96u);
    EXPECT_EQ(lines[2].back(), ' ');
    EXPECT_EQ(bytes[header_of(bytes).size() - 1], '\n');
    // The body is the counter-mode body under K: the key and four zero bytes.
    std::vector<unsigned char> k = f.key;
    // The 64-byte key grows to 68, and resize fills the four new bytes with zero.
    k.resize(68, 0);
    const size_t body = body_offset_of(bytes);
    EXPECT_EQ(bytes.size() - body, 512 + f.text.size());
    const std::string out = f.dir.file("by_hand");
    // Deciphers straight from the body offset without going through the header reader, so the body
    // layout and key are checked independently of decipher_ciph_file.
    ASSERT_TRUE(decipher_file(int32_t(body), f.cipher, out, k.data(), 68, 4, 4, 512, 1, "G_wrb_8y", false));
    EXPECT_EQ(read_bytes(out), f.text);
}

TEST(cph_file, every_name_round_trips_and_leaves_nothing_behind)
{
    for (const char* name : cph_names) {
        fixture f;
        ASSERT_EQ(f.create(name), 0) << name;
        // With the plaintext gone, the listing must show the cipher alone, and the text read back
        // below can only come from decipher.
        std::filesystem::remove(f.plain);
        EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"e_ell_Keyfile.kyf_cph"}) << name;
        ASSERT_EQ(f.decipher(f.key), 0) << name;
        EXPECT_EQ(read_bytes(f.plain), f.text) << name;
        EXPECT_EQ(lines_of(header_of(read_bytes(f.cipher)))[0], std::string("algo: ") + name + " ");
    }
    const cph_row* flight = cph_row_of("flight");
    const cph_row* flightx = cph_row_of("flightx");
    // The lookup result is a pointer, so it is checked before the rows are read.
    ASSERT_TRUE(flight && flightx);
    EXPECT_EQ((std::vector<int>{flight->h, flight->r, flight->p, flightx->h, flightx->r, flightx->p}),
              (std::vector<int>{512, 1, 4, 512, 1, 4}));
}

TEST(cph_file, names_outside_the_table_are_refused_by_both)
{
    for (const char* name : {"threefish", "chimera", "Tolvas_4", "Tolvas_5", "Tolvas_x2", "Tolvas_x5", "sha2"}) {
        fixture f;
        message_log log;
        // A refused name must fail before any output appears: the folder still holds just the
        // plaintext.
        EXPECT_EQ(f.create(name), -1) << name;
        EXPECT_TRUE(log.has("N:No valid or known algorithm specified! \nAborting.")) << log.all();
        EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"e_ell_Keyfile.kyf"});
    }
    fixture f;
    ASSERT_EQ(f.create("G_wrb_8y"), 0);
    // The header now says threefish while f.written is still G_wrb_8y, so the refusal comes from
    // comparing the two names.
    write_bytes(f.cipher, replaced(read_bytes(f.cipher), "algo: G_wrb_8y", "algo: threefish"));
    std::filesystem::remove(f.plain);
    {
        message_log log;
        EXPECT_EQ(f.decipher(f.key), -1);
        EXPECT_TRUE(log.has("N:cipher names another algorithm or MAC\nthan expected: refused.")) << log.all();
        EXPECT_FALSE(file_exists(f.plain));
    }
    // A caller asking for a name outside the table gets nothing either.
    f.written = "threefish";
    message_log log;
    // Header and caller now agree on threefish, so a mismatch can't be the reason for this
    // refusal. The name itself is turned down, with the same message that create gives.
    EXPECT_EQ(f.decipher(f.key), -1);
    EXPECT_TRUE(log.has("N:No valid or known algorithm specified! \nAborting.")) << log.all();
    EXPECT_FALSE(file_exists(f.plain));
}

// The MAC covers the body only: every other name of the table in line 1, and
// every other MAC hash in line 2, is refused before anything is computed.
TEST(cph_file, a_header_naming_another_cipher_or_hash_is_refused)
{
    fixture f;
    ASSERT_EQ(f.create("G_wrb_8y"), 0);
    std::filesystem::remove(f.plain);
    const std::string good = read_bytes(f.cipher);
    // Holds 20 altered files: 15 with another cipher name and 5 with another MAC hash. The body is
    // the good one in each.
    std::vector<std::string> edits;
    for (const char* name : cph_names)
        if (std::string(name) != "G_wrb_8y")
            edits.push_back(replaced(good, "algo: G_wrb_8y ", std::string("algo: ") + name + " "));
    for (const char* hash : {"Tolvas_c", "Tolvas_d", "Tolvas_lc", "sha4", "sha2"})
        edits.push_back(replaced(good, "MAC: Tolvas_b ", std::string("MAC: ") + hash + " "));
    for (const std::string& bytes : edits) {
        write_bytes(f.cipher, bytes);
        message_log log;
        scripted_asker user;
        // Questions are allowed here (no_question is 0), so the empty list of asked questions
        // shows that the refusal comes before the point where a user could override it.
        EXPECT_EQ(f.decipher(f.key, 0), -1) << header_of(bytes);
        EXPECT_TRUE(user.asked().empty());
        EXPECT_TRUE(log.has("N:cipher names another algorithm or MAC\nthan expected: refused.")) << log.all();
        EXPECT_FALSE(file_exists(f.plain));
        EXPECT_EQ(read_bytes(f.cipher), bytes);
    }
    // Control run: the unedited bytes decipher under the same key, so the refusals above were
    // caused by the header edits.
    write_bytes(f.cipher, good);
    ASSERT_EQ(f.decipher(f.key), 0);
    EXPECT_EQ(read_bytes(f.plain), f.text);
}

// The full text the asker is scripted to answer, shared by the two tests that give a yes or a no.
const char* const integrity_question = "Cannot verify Cipher Integrity!!\nOnly click OK if you know how "
                                       "this came about:\nTake the risk and try to decipher anyways?";

TEST(cph_file, a_changed_body_byte_or_another_key_fails_the_mac)
{
    fixture f;
    ASSERT_EQ(f.create("G_wrb_8y"), 0);
    std::filesystem::remove(f.plain);
    const std::string good = read_bytes(f.cipher);
    std::string bad = good;
    // Flips one bit 100 bytes before the end, well inside the body, so the header still reads
    // correctly.
    bad[bad.size() - 100] ^= 1;
    std::vector<unsigned char> other = f.key;
    other[10] ^= 0x40;
    // Variant 0 pairs the changed body with the right key, variant 1 the intact file with a wrong
    // key. Both must give the same -2, whether nobody may be asked, nobody is there to ask, or the
    // user says no.
    for (int variant = 0; variant < 2; ++variant) {
        write_bytes(f.cipher, variant == 0 ? bad : good);
        const auto& k = variant == 0 ? f.key : other;
        {
            message_log log;
            scripted_asker user;
            EXPECT_EQ(f.decipher(k, 1), -2);
            EXPECT_TRUE(user.asked().empty());
            EXPECT_TRUE(log.has("N:severe warning!\ncipher integrity violated!")) << log.all();
            EXPECT_FALSE(file_exists(f.plain));
        }
        {
            // Headless and nobody to ask: no.
            message_log log;
            EXPECT_EQ(f.decipher(k, 0), -2);
            EXPECT_FALSE(file_exists(f.plain));
        }
        {
            scripted_asker user;
            user.no(integrity_question);
            EXPECT_EQ(f.decipher(k, 0), -2);
            // One question per attempt: a no is final and is not asked again.
            EXPECT_EQ(user.asked().size(), 1u);
            EXPECT_FALSE(file_exists(f.plain));
        }
    }
    // A yes deciphers the changed body anyway, with the notice.
    write_bytes(f.cipher, bad);
    message_log log;
    scripted_asker user;
    user.yes(integrity_question);
    EXPECT_EQ(f.decipher(f.key, 0), 0);
    EXPECT_TRUE(log.has("T4: Must regard the deciphered info with suspicion!\nTake a deep breath and pray....8-0"))
        << log.all();
    const std::string out = read_bytes(f.plain);
    // The length survives the changed bit but the content does not, so a result of 0 after a yes
    // does not mean the text is right.
    EXPECT_EQ(out.size(), f.text.size());
    EXPECT_NE(out, f.text);
}

TEST(cph_file, header_faults_are_refused_without_output)
{
    fixture f;
    ASSERT_EQ(f.create("Tolvas_lc"), 0);
    std::filesystem::remove(f.plain);
    const std::string good = read_bytes(f.cipher);
    // Cut points for the rows below: the header is cut off before its MAC line or its nonce line,
    // and the terminator and body are put back behind it.
    const size_t mac_at = good.find("MAC: ");
    const size_t nonce_at = good.find("nonce: ");
    // One damaged file with its expected result and message. Faults in the header's structure give
    // -1. The extra digit in the nonce still reads as a number, but it leads to another MAC key,
    // so that row fails the integrity check with -2 instead.
    struct row {
        std::string bytes;
        int result;
        const char* message;
    } rows[] = {
        {replaced(good, "MAC:", "MAX:"), -1, "T2:Warning, no integrity check possible"},
        {replaced(good, "algo:", "alg0:"), -1, "T4:error reading algo"},
        {good.substr(0, mac_at) + "end_header_info::" + good.substr(body_offset_of(good)), -1,
         "T2:Warning, no integrity check possible"},
        {"algo: Tolvas_lcend_header_info::" + good.substr(body_offset_of(good)), -1,
         "T2:Warning, broken header file!\nAborting."},
        {good.substr(0, nonce_at) + "end_header_info::" + good.substr(body_offset_of(good)), -1,
         "T2:error reading nonce value\n will not decipher."},
        {replaced(good, "nonce: ", "nonce: 1"), -2, "N:severe warning!\ncipher integrity violated!"},
        {replaced(good, "end_header_info::", "end_header_info:"), -1, "T5:header mark not found!\naborting"},
    };
    for (const row& r : rows) {
        write_bytes(f.cipher, r.bytes);
        message_log log;
        EXPECT_EQ(f.decipher(f.key), r.result) << r.message;
        EXPECT_TRUE(log.has(r.message)) << log.all();
        EXPECT_FALSE(file_exists(f.plain));
    }
    std::filesystem::remove(f.cipher);
    message_log log;
    // Called directly because the fixture fixes the sixth argument at 0, and here it is 1.
    EXPECT_EQ(decipher_ciph_file(f.cipher, f.plain, f.key.data(), 64, "Tolvas_lc", 1, 1), -1);
    EXPECT_TRUE(log.has("T4:cipher does not exist!\n Do nothing."));
}

TEST(cph_file, the_terminator_is_found_at_1999_not_at_2000)
{
    fixture f;
    ASSERT_EQ(f.create("flightx"), 0);
    std::filesystem::remove(f.plain);
    const std::string good = read_bytes(f.cipher);
    const std::string head = header_of(good);
    // start is the offset at which the terminator begins. The padding is start minus the header's
    // size, so the header must be shorter than 1999 bytes or the unsigned subtraction would wrap.
    for (size_t start : {size_t(1999), size_t(2000)}) {
        // Blank padding before the terminator keeps the header readable.
        write_bytes(f.cipher, head + std::string(start - head.size(), ' ') + good.substr(head.size()));
        message_log log;
        EXPECT_EQ(f.decipher(f.key), start == 1999 ? 0 : -1) << start;
        EXPECT_EQ(file_exists(f.plain), start == 1999);
        if (start == 2000) {
            EXPECT_TRUE(log.has("T5:header mark not found!\naborting"));
        } else {
            EXPECT_EQ(read_bytes(f.plain), f.text);
        }
        // Clears the output of the 1999 round, so the 2000 round can show that no file appears.
        // Removing a file that isn't there is no error.
        std::filesystem::remove(f.plain);
    }
}

// Recomputes the MAC from the key, the stored nonce and the body, then compares it with the
// header: aes uses sha2, flight uses sha4.
TEST(cph_file, sha2_macs_are_stored_whole_sha4_cut_to_48_bytes)
{
    for (const char* name : {"aes", "flight"}) {
        fixture f;
        ASSERT_EQ(f.create(name), 0);
        const std::string bytes = read_bytes(f.cipher);
        const std::vector<std::string> lines = lines_of(header_of(bytes));
        const std::string hash = std::string(name) == "aes" ? "sha2" : "sha4";
        ASSERT_EQ(lines[1].rfind("MAC: " + hash + "  ", 0), 0u);
        longnumber nonce(8), mac_key(8), full(8), stored(8);
        ASSERT_TRUE(nonce.from_hex(lines[2].substr(7)));
        const cph_row* row = cph_row_of(name);
        ASSERT_TRUE(cph_mac_key(f.key.data(), 64, nonce, row->h, mac_key));
        // Hashing starts at the body offset, so the header, which holds the MAC itself, stays out
        // of the sum.
        ASSERT_TRUE(get_lonu_keyed_hash(full, f.cipher, mac_key, row->h, hash, true,
                                        uint32_t(body_offset_of(bytes))));
        // The 11 skipped characters are "MAC: ", the four letters of the hash name and two blanks.
        ASSERT_TRUE(stored.from_hex(lines[1].substr(11)));
        full.setsize(1);
        stored.setsize(1);
        if (hash == "sha2") {
            EXPECT_LE(full.len, 32u);
            EXPECT_EQ(stored.compare(full), 0);
        } else {
            // The full hash has to be longer than 48 bytes, otherwise the cut below would remove
            // nothing and the comparison would not prove it.
            EXPECT_GT(full.len, 48u);
            ASSERT_TRUE(full.resize(48, 0));
            EXPECT_EQ(stored.compare(full), 0);
        }
    }
}

TEST(cph_file, path_limit_and_missing_plain_file)
{
    temp_dir dir;
    std::vector<unsigned char> key = test_key(64);
    std::string deep = dir.path();
    // Adds folders until the path is 980 or 981 characters long. From 900, for example, the step
    // is a slash and 80 letters, giving 981. No folder name exceeds 201 letters, and room is left
    // for a file name that brings the total to exactly 1000 or 1001.
    while (deep.size() < 1000 - 20)
        deep += "/" + std::string(std::min<size_t>(200, 1000 - 21 - deep.size()) + 1, 'd');
    std::filesystem::create_directories(deep);
    for (size_t length : {size_t(1000), size_t(1001)}) {
        const std::string plain = deep + "/" + std::string(length - deep.size() - 1, 'p');
        ASSERT_EQ(plain.size(), length);
        write_bytes(plain, "x");
        message_log log;
        // Both lengths return -1, so the result can't show where the limit lies. The message does:
        // it must appear at 1001 and must not at 1000.
        EXPECT_EQ(create_ciph_file(plain, plain + "_cph", key.data(), 64, "G_wrb_8y", 0), -1);
        EXPECT_EQ(log.has("N:filename too long, aborting"), length == 1001) << log.all();
        EXPECT_FALSE(file_exists(plain + "_cph"));
        std::filesystem::remove(plain);
    }
    message_log log;
    EXPECT_EQ(create_ciph_file(dir.file("none"), dir.file("none_cph"), key.data(), 64, "G_wrb_8y", 1), -1);
    EXPECT_TRUE(log.has("T4:File does not exist!\n Do nothing."));
}

TEST(cph_file, a_users_own_body_named_file_is_left_alone)
{
    fixture f;
    // Put in place before create runs, so create meets a name that is already taken and must
    // neither overwrite nor delete it.
    write_bytes(f.plain + "_1b", "the user's own file");
    ASSERT_EQ(f.create("G_wrb_8y"), 0);
    EXPECT_EQ(read_bytes(f.plain + "_1b"), "the user's own file");
    // The listing also shows that create left no working file of its own under another name.
    EXPECT_EQ(entries(f.dir.path()), (std::vector<std::string>{"e_ell_Keyfile.kyf", "e_ell_Keyfile.kyf_1b",
                                                               "e_ell_Keyfile.kyf_cph"}));
}

TEST(cph_file, a_failed_encipherment_keeps_the_old_locked_form)
{
    fixture f;
    ASSERT_EQ(f.create("G_wrb_8y"), 0);
    const std::string locked = read_bytes(f.cipher);
    // A plaintext that is a folder cannot be enciphered.
    std::filesystem::remove(f.plain);
    // The path exists but is no readable file, which differs from the missing plaintext tested
    // above.
    std::filesystem::create_directory(f.plain);
    EXPECT_EQ(f.create("G_wrb_8y"), -1);
    // The earlier cipher must survive byte for byte: a failed run may not truncate or replace it,
    // since it can be the only copy of the text.
    EXPECT_EQ(read_bytes(f.cipher), locked);
    EXPECT_EQ(entries(f.dir.path()), (std::vector<std::string>{"e_ell_Keyfile.kyf", "e_ell_Keyfile.kyf_cph"}));
}

TEST(cph_file, short_keys_give_a_64_byte_cipher_key_and_a_short_mac_key)
{
    secure_bytes k;
    // A null pointer with length 0 is accepted and still gives a full 64-byte key.
    ASSERT_TRUE(cph_cipher_key(nullptr, 0, k));
    EXPECT_EQ(k.size(), 64u);
    const unsigned char five[] = {1, 2, 3, 4, 5, 0, 0};
    ASSERT_TRUE(cph_cipher_key(five, 7, k));
    ASSERT_EQ(k.size(), 64u);
    // The key bytes stand at the front in their given order, with zeros after them.
    EXPECT_EQ(to_hex(k.data(), 6), "010203040500");
    std::vector<unsigned char> long_key = test_key(100);
    ASSERT_TRUE(cph_cipher_key(long_key.data(), 100, k));
    // A long key is not cut to 64: 100 bytes become 104, just as 64 became 68 in the layout test.
    EXPECT_EQ(k.size(), 104u);
    longnumber nonce(8), mac_key(8);
    nonce.makerandom(48);
    ASSERT_TRUE(cph_mac_key(five, 7, nonce, 16, mac_key));
    // The 7-byte key with a fourth argument of 16 gives a capacity of 16, not the 64 of the cipher
    // key. The 100-byte key below must make the same object grow.
    EXPECT_EQ(mac_key.capacity, 16u);
    ASSERT_TRUE(cph_mac_key(long_key.data(), 100, nonce, 16, mac_key));
    EXPECT_GE(mac_key.capacity, 100u);
    // Two nonces, two MAC keys.
    longnumber other_nonce(8), other(8);
    other_nonce.makerandom(48);
    ASSERT_TRUE(cph_mac_key(long_key.data(), 100, other_nonce, 16, other));
    // Key and size are the same in both calls, so the difference can only come from the nonce.
    EXPECT_NE(mac_key.compare(other), 0);
}

TEST(cph_file, a_yes_under_a_wrong_key_ends_in_a_failed_decipherment_and_no_output)
{
    fixture f;
    ASSERT_EQ(f.create("Tolvas_lc"), 0);
    std::filesystem::remove(f.plain);
    std::vector<unsigned char> other = f.key;
    other[0] ^= 1;
    message_log log;
    scripted_asker user;
    user.yes(integrity_question);
    // The yes gets past the MAC check, but with Tolvas_lc the wrong key makes the deciphering
    // itself fail. That gives -3, distinct from the -2 of a refused integrity check, and unlike
    // the changed G_wrb_8y body, which came out with 0.
    EXPECT_EQ(f.decipher(other, 0), -3);
    EXPECT_TRUE(log.has("N:deciphering FAILED!")) << log.all();
    EXPECT_FALSE(file_exists(f.plain));
    // Neither a partial plaintext nor a working file may remain, and the cipher stays for another
    // try with the right key.
    EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"e_ell_Keyfile.kyf_cph"});
}
