// "salt.txt", its reader, the check value and "paphr_hash.tolva".
#include "session/globals.h"
#include "session/passphrase_files.h"
#include "session/session_state.h"
#include "tests/session/session_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Makes a key of n bytes that step by 7 and wrap at 256: with first = 3 they run 3, 10, 17, and
// byte 37 is 3 + 259 = 262, kept as 6. The buffer holds 66 bytes, so n must not exceed that. The
// digits are written directly, so setsize follows before the number is handed out.
longnumber key_bytes(unsigned char first, unsigned n = 64)
{
    longnumber k(66);
    for (unsigned i = 0; i < n; ++i)
        k.digits[i] = (unsigned char)(first + 7 * i);
    k.setsize(1);
    return k;
}

} // namespace

TEST(salt_file, written_byte_for_byte)
{
    session_fixture f;
    // The space before "salt:" and the one before each line end belong to the format, so the
    // comparison is on the exact text.
    EXPECT_EQ(salt_file_text("00ff", 7), " salt:00ff \n stretchfactor: 7 \n");
    EXPECT_EQ(old_salt_record("abc1"), "\n salt:abc1 \n");
    ASSERT_TRUE(write_salt_file("0a0b", 12));
    EXPECT_EQ(read_bytes(f.path("salt.txt")), " salt:0a0b \n stretchfactor: 12 \n");
    ASSERT_TRUE(append_old_salt("0a0b"));
    ASSERT_TRUE(append_old_salt("0c0d"));
    EXPECT_EQ(read_bytes(f.path("old_salts.txt")), "\n salt:0a0b \n\n salt:0c0d \n");
    EXPECT_EQ(file_mode(f.path("salt.txt")), 0600u);
    EXPECT_EQ(file_mode(f.path("old_salts.txt")), 0600u);
    // The helper hands back the whole text of the old salts with the new record at its end, here
    // the two records on file and then 0e0f.
    std::string with;
    ASSERT_TRUE(old_salts_with_record("0e0f", with));
    EXPECT_EQ(with, "\n salt:0a0b \n\n salt:0c0d \n\n salt:0e0f \n");
}

TEST(salt_file, reader_cases)
{
    // Twenty characters more than the reader takes. The row expects the first 100 as the salt, and
    // the factor behind the overlong salt is then not found, so it becomes 1.
    const std::string long_salt(120, 'a');
    struct reader_case {
        const char* what;
        std::string text;       // "" with file false: no file
        bool file;
        bool no_salt;
        const char* salt_hex;   // login_salt afterwards ("" = unchanged)
        int factor;
        const char* message;
    } cases[] = {
        {"plain", " salt:0a0b \n stretchfactor: 5 \n", true, false, "0a0b", 5, ""},
        {"hexadecimal factor", " salt:0a0b \n stretchfactor: 0x10 \n", true, false, "0a0b", 16, ""},
        {"octal factor", " salt:0a0b \n stretchfactor: 010 \n", true, false, "0a0b", 8, ""},
        {"400", " salt:0a0b \n stretchfactor: 400 \n", true, false, "0a0b", 400, ""},
        {"401", " salt:0a0b \n stretchfactor: 401 \n", true, false, "0a0b", 1, "unreasonable Stretchfactor"},
        {"0", " salt:0a0b \n stretchfactor: 0 \n", true, false, "0a0b", 1, "unreasonable Stretchfactor"},
        {"negative", " salt:0a0b \n stretchfactor: -3 \n", true, false, "0a0b", 1, "unreasonable Stretchfactor"},
        // Past int: unreasonable, never the value cut to 32 bits (400 here).
        {"factor past int", " salt:0a0b \n stretchfactor: 4294967696 \n", true, false, "0a0b", 1,
         "unreasonable Stretchfactor"},
        {"no factor", " salt:0a0b \n", true, false, "0a0b", 1, "Stretchfactor not specified"},
        {"odd digit count", " salt:abc \n stretchfactor: 2 \n", true, false, "0abc", 2, ""},
        {"salt over 100 characters", " salt:" + long_salt + " \n stretchfactor: 9 \n", true, false,
         "", 1, "Stretchfactor not specified"},
        {"no hex digits", " salt:xyz \n stretchfactor: 2 \n", true, true, "", 2, "Loading Salt failed"},
        {"no salt line", "pepper \n", true, true, "", 1, "salt number could not be read"},
        {"no file", "", false, true, "", 3, "NO SALT found"},
    };
    // Each row starts from a fresh fixture.
    for (const reader_case& c : cases) {
        SCOPED_TRACE(c.what);
        session_fixture f;
        // Start values that tell "left alone" from "set": a missing file leaves the factor at 3,
        // while a file without a salt line sets it to 1. A salt without hex digits leaves 77 in
        // place, yet the factor 2 behind it is still taken.
        login_salt.from_hex("77");
        stretchfactor = 3;
        if (c.file)
            write_bytes(f.path("salt.txt"), c.text);
        // Capturing starts after the file is written, so the text holds what the reader prints and
        // nothing from the preparation.
        stdout_capture out;
        const salt_reading r = read_salt_file();
        const std::string text = out.text();
        EXPECT_EQ(r.no_salt, c.no_salt);
        // This row has an empty salt_hex, which would otherwise mean "unchanged", so it has to be
        // picked out before the general test.
        if (std::string(c.what) == "salt over 100 characters")
            EXPECT_EQ(hex_of(login_salt), std::string(100, 'a'));
        else if (*c.salt_hex)
            EXPECT_EQ(hex_of(login_salt), c.salt_hex);
        else
            EXPECT_EQ(hex_of(login_salt), "77");
        EXPECT_EQ(stretchfactor, c.factor);
        // An empty message demands silence, not merely the absence of one particular warning.
        if (*c.message)
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
    }
}

TEST(salt_file, a_fifo_in_its_place_does_not_hang)
{
    session_fixture f;
    // A blocking open of a FIFO for reading returns once some process opens it for writing, and
    // here none does. A reader that opened it plainly would stall the run instead of failing an
    // expectation.
    ASSERT_EQ(::mkfifo(f.path("salt.txt").c_str(), 0600), 0);
    login_salt.from_hex("77");
    // Not a salt file: refused like a missing one, without waiting for a writer.
    const salt_reading r = read_salt_file();
    EXPECT_TRUE(r.no_salt);
    EXPECT_EQ(hex_of(login_salt), "77");
}

TEST(check_value, working_length_from_passphrase_and_salt)
{
    // W from T = L + S + 2: 66 <= T <= 74 gives T, else 66; the value is the
    // middle 32 bytes of the developed W-byte block.
    const struct {
        // The rows sit on the edges of the range: 40 + 32 + 2 = 74 is kept, 41 + 32 + 2 = 75 falls
        // back to 66, and 62 + 1 + 2 = 65 is raised to 66.
        unsigned l, s, w;
    } cases[] = {{32, 32, 66}, {0, 32, 66}, {33, 32, 67}, {34, 32, 68}, {40, 32, 74},
                 {41, 32, 66}, {1000, 32, 66}, {64, 0, 66}, {70, 2, 74}, {62, 1, 66}};
    const longnumber k = key_bytes(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "L=" << c.l << " S=" << c.s);
        // The expected value is worked out by hand in a block of exactly W bytes: the 64 key bytes
        // go in first and develop_lonu2 then works on the whole block.
        longnumber block(c.w);
        for (unsigned i = 0; i < 64; ++i)
            block.digits[i] = k.digits[i];
        block.setsize(1);
        ASSERT_TRUE(block.develop_lonu2(5, 0));
        longnumber expected(8);
        // The start of the middle part is rounded down: W = 66 and W = 67 both give 17, W = 74
        // gives 21.
        ASSERT_TRUE(expected.from_bytes(block.digits + (c.w - 32) / 2, 32));
        longnumber value(8);
        ASSERT_TRUE(check_value(k, c.l, c.s, value));
        EXPECT_EQ(value.compare(expected), 0);
        // The value started with a capacity of 8, so check_value must have resized it, to its
        // length and four spare bytes.
        EXPECT_EQ(value.capacity, value.len + 4);
    }
}

TEST(check_value, the_key_buffer_capacity_does_not_count)
{
    longnumber small = key_bytes(9);
    // Same 64 key bytes in a buffer of 200 instead of 66. With L = 34 and S = 32 both calls must
    // work with W = 68, whatever room the caller's buffer has.
    longnumber large(200);
    for (unsigned i = 0; i < 64; ++i)
        large.digits[i] = small.digits[i];
    large.setsize(1);
    longnumber a(8), b(8);
    ASSERT_TRUE(check_value(small, 34, 32, a));
    ASSERT_TRUE(check_value(large, 34, 32, b));
    EXPECT_EQ(a.compare(b), 0);
}

TEST(check_value, frozen_values)
{
    // Stored check files depend on these: any change locks every user out.
    const struct {
        // The three rows give the widths 66, 68 and 74, so the fallback, a middle value and the
        // upper end are each pinned.
        unsigned l, s;
        const char* hex;
    } cases[] = {
        {32, 32, "8389cb5ced7860de022f51320e260f60de36a9ffe9bff779d0a669261fd52e9e"},
        {34, 32, "0844cab52d0b1431fe94cdb6293864c7e7e8c1e9af43963d58487f20d2324e23"},
        {40, 32, "d55a2a853675cacd0a1c95a2d792da111c0733c7864fc7049375f6cd06b831aa"},
    };
    const longnumber k = key_bytes(1);
    for (const auto& c : cases) {
        longnumber value(8);
        ASSERT_TRUE(check_value(k, c.l, c.s, value));
        EXPECT_EQ(hex_of(value), c.hex) << c.l;
    }
}

TEST(check_file, lonufil_form_and_a_zero_top_byte)
{
    session_fixture f;
    longnumber v(8);
    // The leading 00 makes the top one of the 32 bytes zero, which shortens the stored form by a
    // byte.
    v.from_hex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    const std::string bytes = check_file_bytes(v);
    EXPECT_EQ(bytes.size(), 35u); // 31 significant bytes and four zeros
    // Saving goes through a second number, so v stays the reference for the comparison at the end.
    longnumber again(v);
    ASSERT_TRUE(again.save_lonufil(wxString::FromUTF8(f.path("saved").c_str())));
    EXPECT_EQ(read_bytes(f.path("saved")), bytes);
    // load_check_value takes no path, so the bytes must lie under the name it looks for in the
    // session's folder.
    write_bytes(f.path("paphr_hash.tolva"), bytes);
    longnumber loaded(8);
    ASSERT_TRUE(load_check_value(loaded));
    EXPECT_EQ(loaded.compare(v), 0);
}
