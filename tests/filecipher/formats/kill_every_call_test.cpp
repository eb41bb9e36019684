// The "_ciph" files' writers killed before each of their file-system calls
// (every row the table has a body road for), then run again: no plaintext is
// left anywhere in the folder but in the plain file and its restored copy,
// by the files' contents, and no temporary of any form.
#include "core/files/temporary_files.h"
#include "filecipher/formats/ciph_file.h"
#include "tests/support/file_safety.h"
#include "tests/support/test_util.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

const char passphrase[] = "correct horse battery staple";
const char salt_hex[] = "3f9d2c7a11e0b45566778899aabbccddeeff00112233445566778899aabbcc01";
const char* const secret = plaintext_marker;

std::string plaintext()
{
    return marked_plaintext(300000);
}

ciph_encipher_request encipher_of(const std::string& path, int row)
{
    ciph_encipher_request r;
    r.path = path;
    r.passphrase = passphrase;
    r.salt_hex = salt_hex;
    r.row = row;
    r.stretch = 1;
    return r;
}

ciph_decipher_request decipher_of(const std::string& path)
{
    ciph_decipher_request r;
    r.path = path;
    r.passphrase = passphrase;
    return r;
}

// "notes.txt" and the copies a restore keeps of it ("notes.txt_old...").
bool plain_or_kept(const std::string& name)
{
    return name == "notes.txt" || name.rfind("notes.txt_old", 0) == 0;
}

} // namespace

TEST(ciph_kills, the_encipherment_killed_at_any_call_leaves_no_plaintext_but_the_plain_file)
{
    for (const int row : {0, 9, 11, 12, 15, 17}) {
        SCOPED_TRACE("row " + std::to_string(row));
        temp_dir dir;
        const std::string plain = dir.file("notes.txt");
        write_bytes(plain, plaintext());
        // Each run starts as a first encipherment would: a cipher file an
        // earlier run finished would only draw the question before replacing.
        const auto encipher = [&] {
            std::filesystem::remove(plain + "_ciph");
            return ciph_encipher(encipher_of(plain, row)) == ciph_outcome::written;
        };
        const int calls = expect_no_plaintext_after_any_kill(
            dir.path(), secret, encipher, encipher, [](const std::string& name) { return name == "notes.txt"; },
            [] {});
        EXPECT_GT(calls, 5);
        EXPECT_EQ(read_bytes(plain), plaintext());
    }
}

TEST(ciph_kills, the_decipherment_killed_at_any_call_leaves_no_plaintext_but_the_restored_file)
{
    for (const int row : {0, 9, 11, 12, 15, 17}) {
        SCOPED_TRACE("row " + std::to_string(row));
        temp_dir dir;
        const std::string plain = dir.file("notes.txt");
        write_bytes(plain, plaintext());
        ASSERT_EQ(ciph_encipher(encipher_of(plain, row)), ciph_outcome::written);
        std::filesystem::remove(plain);
        const std::string cipher = plain + "_ciph";
        const auto decipher = [&] { return ciph_decipher(decipher_of(cipher)); };
        const auto reset = removing(dir.path(), plain_or_kept);
        const int calls = expect_no_plaintext_after_any_kill(dir.path(), secret, decipher, decipher, plain_or_kept, reset);
        EXPECT_GT(calls, 5);
        ASSERT_TRUE(decipher());
        EXPECT_EQ(read_bytes(plain), plaintext());
    }
}

// A user's own files of every near shape beside the plain file, the cipher
// file and the work files' bases stay, byte for byte, through both writers.
TEST(ciph_kills, a_users_files_of_every_near_shape_beside_the_writers_stay)
{
    temp_dir dir;
    const std::string plain = dir.file("notes.txt");
    write_bytes(plain, plaintext());
    const near_shapes beside_plain(dir.path(), "notes.txt");
    const near_shapes beside_cipher(dir.path(), "notes.txt_ciph");
    const near_shapes beside_header(dir.path(), "prep_file.pre");
    ASSERT_EQ(ciph_encipher(encipher_of(plain, 12)), ciph_outcome::written);
    std::filesystem::rename(plain, plain + ".orig");
    ASSERT_TRUE(ciph_decipher(decipher_of(plain + "_ciph")));
    EXPECT_EQ(read_bytes(plain), plaintext());
    beside_plain.expect_all_there();
    beside_cipher.expect_all_there();
    beside_header.expect_all_there();
}
