// Enciphered file names: round trips, the working directory, names in use,
// recovered names that would move the file, and the built-in self-test.
#include "bignum/longnumber.h"
#include "filecipher/filename_cipher.h"
#include "filecipher/globals.h"
#include "tests/filecipher/header_test_util.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace header_test;

namespace {
// Enciphering and deciphering must use the same key, so the tests take this fixed one.
longnumber name_key(uint32_t v = 4711)
{
    longnumber k(8);
    k.setint(v);
    return k;
}
} // namespace

TEST(filename_cipher, readme_and_dot_profile_round_trip)
{
    temp_dir dir;
    const longnumber key = name_key();
    for (const char* name : {"README", ".profile", "notes.tar.gz"}) {
        write_bytes(dir.file(name), name);
        wxString hidden;
        ASSERT_EQ(encipher_filename(dir.file(name), key, &hidden), 1) << name;
        // A single entry in the folder shows that the file was renamed, not copied beside the
        // original.
        const std::vector<std::string> e = entries(dir.path());
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(dir.file(e[0]), hidden.utf8_string());
        EXPECT_EQ(e[0].find_first_not_of("0123456789abcdef"), std::string::npos) << e[0];
        ASSERT_EQ(decipher_filename(hidden, key), 1) << name;
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{name});
        EXPECT_EQ(read_bytes(dir.file(name)), name);
        // Each pass expects exactly one entry, so the folder has to be empty again before the next
        // name.
        std::filesystem::remove(dir.file(name));
    }
}

TEST(filename_cipher, a_bare_name_stays_in_the_working_directory)
{
    temp_dir dir;
    const std::string here = std::filesystem::current_path().string();
    // The working directory belongs to the whole process. The results are therefore collected
    // first and checked only after changing back, so no failed check can leave later tests in the
    // temporary folder.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    write_bytes("README", "x");
    wxString hidden;
    const longnumber key = name_key();
    const int done = encipher_filename("README", key, &hidden);
    const std::vector<std::string> after = entries(dir.path());
    const int back = decipher_filename(hidden, key);
    ASSERT_EQ(::chdir(here.c_str()), 0);
    EXPECT_EQ(done, 1);
    // A name given without a folder must come back without one, or the file would have been
    // addressed elsewhere.
    EXPECT_EQ(hidden.Find('/'), wxNOT_FOUND);
    EXPECT_EQ(after, std::vector<std::string>{hidden.utf8_string()});
    EXPECT_EQ(back, 1);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"README"});
}

TEST(filename_cipher, a_name_in_use_is_never_replaced)
{
    temp_dir dir;
    const longnumber key = name_key();
    write_bytes(dir.file("a.txt"), "first");
    wxString hidden;
    ASSERT_EQ(encipher_filename(dir.file("a.txt"), key, &hidden), 1);
    // The same name under the same key enciphers to the same hidden name, which the first file
    // already occupies. That makes the next call collide.
    write_bytes(dir.file("a.txt"), "second");
    message_log log;
    EXPECT_EQ(encipher_filename(dir.file("a.txt"), key, nullptr), 0);
    EXPECT_FALSE(log.lines().empty());
    // Both contents are compared, since a rename over an existing file would silently lose one of
    // them.
    EXPECT_EQ(read_bytes(hidden.utf8_string()), "first");
    EXPECT_EQ(read_bytes(dir.file("a.txt")), "second");
    // Back over the second a.txt: refused, both stay.
    EXPECT_EQ(decipher_filename(hidden, key), 0);
    EXPECT_EQ(read_bytes(hidden.utf8_string()), "first");
    EXPECT_EQ(read_bytes(dir.file("a.txt")), "second");
}

TEST(filename_cipher, a_recovered_name_with_a_separator_does_not_move_the_file)
{
    temp_dir dir;
    std::filesystem::create_directory(dir.file("sub"));
    const longnumber key = name_key();
    // Encipher a name that holds a separator, as a forged hidden name would.
    longnumber value(8);
    value.from_text("../escaped");
    // Uses the cipher that decipher_filename has to undo, so the recovered text is exactly the
    // chosen one, separator included.
    ASSERT_TRUE(value.lonu_encipher(key, "Csqdjv_3_7"));
    wxString hex;
    value.setsize(1);
    value.to_hex(hex, 0);
    // The hidden file lies in sub, so following the recovered "../escaped" would put it one level
    // up, in the temporary folder itself. That is the place checked below.
    const std::string hidden = dir.file("sub/" + hex.utf8_string());
    write_bytes(hidden, "payload");
    // Only the last component counts: the file stays in its folder.
    EXPECT_EQ(decipher_filename(hidden, key), 1);
    EXPECT_FALSE(file_exists(dir.file("escaped")));
    EXPECT_EQ(read_bytes(dir.file("sub/escaped")), "payload");
    // A name that is nothing but separators and dots is refused.
    value.from_text("..");
    // The same number now holds "..", which leaves no usable file name once it is recovered, so
    // the file must keep its hidden name.
    ASSERT_TRUE(value.lonu_encipher(key, "Csqdjv_3_7"));
    value.setsize(1);
    value.to_hex(hex, 0);
    const std::string dots = dir.file("sub/" + hex.utf8_string());
    write_bytes(dots, "x");
    message_log log;
    EXPECT_EQ(decipher_filename(dots, key), 0);
    EXPECT_TRUE(file_exists(dots));
}

TEST(filename_cipher, the_self_test_with_its_file_in_the_secrets_folder)
{
    temp_dir dir;
    // The folder setting is global; it is put back at the end so that later tests see the old
    // value.
    const wxString saved = secrets_dir;
    secrets_dir = dir.path();
    {
        message_log log;
        // Without its file the self-test reports false and a notice. The inner block closes this
        // log, so the checks further down see only messages of the second run.
        EXPECT_FALSE(test_filename_cipher());
        EXPECT_TRUE(log.has("N:File not found cannot test"));
    }
    write_bytes(dir.file("DiesIstMeinFilenameTest.txt"), "test");
    message_log log;
    EXPECT_TRUE(test_filename_cipher());
    EXPECT_TRUE(log.has("N:DiesIstMeinFilenameTest.txt")) << log.all();
    // The original name is the only entry left, so the self-test has undone its own renaming.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"DiesIstMeinFilenameTest.txt"});
    secrets_dir = saved;
}
