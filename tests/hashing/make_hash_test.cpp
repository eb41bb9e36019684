// The work of the hash-a-file dialog, without a window.
#include "hashing/make_hash.h"
#include "tests/hashing/hashing_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

// Checks the dialog's two steps: compute_file_hash turns a path and an index into hash_entries
// into a made_hash, and write_hash_file stores its hex text at the path chosen there. The flags in
// made_hash link them: without a successful hash the second step refuses and creates no file.
TEST(make_hash, the_seventeen_entries_and_the_preset)
{
    EXPECT_EQ(std::string(hash_entries[0].text), "sha256(256 bit)");
    EXPECT_EQ(std::string(hash_entries[3].hash_name), "skein");
    EXPECT_EQ(std::string(hash_entries[default_hash_entry].text), "Tolvas_lb(4096 bit,2 Paths)");
    EXPECT_EQ(std::string(hash_entries[16].hash_name), "Tolvas_b");
}

TEST(make_hash, sha256_entry_writes_the_standard_hex_digest_without_a_line_end)
{
    temp_dir dir;
    const std::string f = dir.file("doc.txt");
    write_bytes(f, pattern_bytes(3000, 1));
    message_log log;
    const made_hash made = compute_file_hash(f, 0);
    ASSERT_TRUE(made.hashed);
    EXPECT_EQ(made.hash_path, f + ".sha2");
    ASSERT_TRUE(write_hash_file(made, f));
    if (have_command("sha256sum")) {
        // The outside reference is used only where the tool is installed; the comparison with
        // made.hex below runs everywhere.
        const std::string want = sha_reference("sha256sum", {f}).at(0);
        EXPECT_EQ(read_bytes(f + ".sha2"), want);
    }
    EXPECT_EQ(read_bytes(f + ".sha2"), made.hex.utf8_string());
    EXPECT_TRUE(log.has("T10:Hashing  " + f + "\nTextfile: " + f + ".sha2 created in hex notation, hibyte left"))
        << log.all();
}

TEST(make_hash, suffixes_and_lengths_by_entry)
{
    temp_dir dir;
    const std::string f = dir.file("doc");
    write_bytes(f, pattern_bytes(700, 2));
    struct row {
        int index;
        const char* suffix;
        // Two hex digits for each byte: 128 for a 512 bit value, 1024 for the 4096 bits of
        // Tolvas_lb.
        size_t max_chars;
    };
    const row rows[] = {{1, ".sha4", 128}, {2, ".JH", 128}, {3, ".skein", 256}, {4, ".Csqdjv_3_7", 256},
                        {6, ".Tolvas_o2", 512},  {13, ".Tolvas_lb", 1024}};
    message_log log;
    for (const row& r : rows) {
        const made_hash made = compute_file_hash(f, r.index);
        ASSERT_TRUE(made.hashed) << r.index;
        EXPECT_EQ(made.hash_path, f + r.suffix);
        EXPECT_LE(made.hex.length(), r.max_chars);
        // Leading zero bytes are not printed, so up to four missing bytes, or 8 digits, are
        // tolerated.
        EXPECT_GE(made.hex.length(), r.max_chars - 8);
        ASSERT_TRUE(write_hash_file(made, f));
        EXPECT_EQ(read_bytes(f + r.suffix), made.hex.utf8_string());
    }
    // Hashing a hash file appends a second suffix; a second run replaces the file.
    const made_hash again = compute_file_hash(f + ".JH", 2);
    EXPECT_EQ(again.hash_path, f + ".JH.JH");
}

TEST(make_hash, no_file_no_hash_and_no_file_written)
{
    temp_dir dir;
    message_log log;
    // A folder counts as no file, just like an empty path.
    for (const std::string& path : {std::string("-"), std::string(), dir.path()}) {
        const made_hash made = compute_file_hash(path, 0);
        EXPECT_FALSE(made.file_found);
        EXPECT_FALSE(write_hash_file(made, path));
    }
    // One message for each of the three paths, so the refused write adds none of its own.
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.has("T3:file to hash does not exist!\nDo Nothing."));
    // An empty file: the hash returns false; the text is shown but nothing is written.
    write_bytes(dir.file("empty"), "");
    // Here the file is found but not hashed, which is why the two flags are separate.
    const made_hash made = compute_file_hash(dir.file("empty"), 13);
    EXPECT_TRUE(made.file_found);
    EXPECT_FALSE(made.hashed);
    EXPECT_FALSE(write_hash_file(made, dir.file("empty")));
    EXPECT_FALSE(file_exists(dir.file("empty.Tolvas_lb")));
}
