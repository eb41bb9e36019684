// The stored name of an appended cipher: read by count and scan, kept to a
// bare file name in the cipher file's folder, refused when it could name
// anything else, and never pushing a user's file aside for good.
#include "filecipher/formats/appended.h"
#include "filecipher/formats/appended_cntmode.h"
#include "filecipher/restored_name.h"
#include "tests/filecipher/appended_test_util.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Checks which file name a deciphered plain file gets when that name comes out of the enciphered
// header itself. make_cipher writes header and plain text to a scratch folder and appends their
// cipher behind eight clear bytes; decipher reads from there on. What is then compared is the
// result, the name handed back, the log or the folder's listing. An empty out asks for the stored
// name, so out has to be empty before such a call.
const std::string key = pattern_bytes(40, 5);
// k borrows key's buffer. That holds because key is const and stands above it: the globals of one
// source file are initialised from top to bottom.
const unsigned char* k = reinterpret_cast<const unsigned char*>(key.data());
const int kl = int(key.size());

// Enciphers header + plain behind "clear X:" into folder/c with "threefish" (fast).
void make_cipher(const std::string& cipher, const std::string& header, const std::string& plain,
                 const std::string& scratch)
{
    write_bytes(scratch + "/h", header);
    write_bytes(scratch + "/p", plain);
    // The cipher file has to exist before anything can be appended. Header and plain file stay in
    // scratch so that they do not appear in the listing of the cipher's folder.
    write_bytes(cipher, "clear X:");
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(encipher_append(cipher, scratch + "/h", scratch + "/p", k, kl, 0, 0, 128, 1, "threefish", false));
}

bool decipher(const std::string& cipher, wxString& out, const char* name = "threefish")
{
    // Offset 8 is the length of "clear X:", where the enciphered part begins.
    return decipher_appended(8, cipher, out, k, kl, 0, 0, 128, 1, name, false);
}

std::string lead(const std::string& text)
{
    std::string s = text;
    // Pads with blanks or cuts to exactly 30 bytes: "x" gets 29 blanks, the "fnam" row's 28
    // characters get two.
    s.resize(30, ' ');
    return s;
}

} // namespace

TEST(appended_names, stored_names_as_a_table)
{
    message_log log;
    // 300 + 1 + 150 = 451 bytes. The first 400 hold the folder part, the slash and 99 of the "n".
    const std::string long_token = std::string(300, 'a') + "/" + std::string(150, 'n');
    struct name_case {
        const char* what;
        std::string lead30, token;
        const char* expect; // nullptr: refused
    };
    // Some literals are split because a hex escape runs on over following hex digits: "\xaf"
    // directly before "c" would be read as one escape. The row with a zero byte passes its length,
    // as the string would otherwise end at that byte.
    const std::vector<name_case> table = {
        {"blanks lead", std::string(30, ' '), "a.txt", "a.txt"},
        {"fnam and line feeds lead", lead("\n fnam: wrong.txt\n\nfnam:fnam"), "right.txt", "right.txt"},
        {"line feeds only", std::string(30, '\n'), "lf.bin", "lf.bin"},
        {"over 400 bytes: the first 400", lead("x"), long_token, nullptr},
        {"folder part dropped", lead("x"), "../../outside.txt", "outside.txt"},
        {"absolute path", lead("x"), "/etc/passwd", "passwd"},
        {"UTF-8 name", lead("x"), "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9.txt", "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9.txt"},
        {"empty last component", lead("x"), "dir/", nullptr},
        {"dot", lead("x"), ".", nullptr},
        {"dot dot", lead("x"), "..", nullptr},
        {"dot dot behind a folder", lead("x"), "sub/..", nullptr},
        {"invalid UTF-8", lead("x"), "\xff\xfe.txt", nullptr},
        {"overlong UTF-8 slash", lead("x"), "a\xc0\xaf" "b", nullptr},
        {"zero byte", lead("x"), std::string("a\0b", 3), nullptr},
        {"the cipher file's own name", lead("x"), "c", nullptr},
        {"an intermediate's name", lead("x"), "c_hp", nullptr},
        {"the other intermediate", lead("x"), "x/c_hl", nullptr},
    };
    for (const name_case& nc : table) {
        SCOPED_TRACE(nc.what);
        // The cipher lies one folder below top, so a name that climbed one level would show up in
        // top's listing.
        temp_dir top, scratch;
        const std::string inner = top.file("inner");
        std::filesystem::create_directory(inner);
        const std::string plain = pattern_bytes(700, 9);
        make_cipher(inner + "/c", raw_first_level_header(nc.lead30, nc.token, 4), plain, scratch.path());
        wxString out;
        log.clear();
        // A std::string must not be built from a null pointer, so a refusal becomes the empty
        // string here.
        std::string expect = nc.expect ? nc.expect : "";
        // This row carries nullptr in the table but is not refused: the name is cut at 400 bytes
        // and the 99 "n" behind the slash remain.
        if (nc.token == long_token)
            expect = std::string(99, 'n');
        const bool ok = decipher(inner + "/c", out);
        // Nothing is ever written outside the cipher file's folder.
        EXPECT_EQ(folder_entries(top.path()), (std::vector<std::string>{"inner"}));
        if (!expect.empty()) {
            ASSERT_TRUE(ok) << log.all();
            EXPECT_EQ(out.utf8_string(), inner + "/" + expect);
            EXPECT_EQ(read_bytes(inner + "/" + expect), plain);
            std::vector<std::string> want = {"c", expect};
            // The listings are compared in order, and "a.txt" sorts before "c" while "right.txt"
            // sorts after it.
            std::sort(want.begin(), want.end());
            EXPECT_EQ(folder_entries(inner), want);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(out.empty());
            EXPECT_EQ(log.all(), "[T5:Error could not read plain filename\n exiting without renaming!]");
            // The plain bytes stay in "_hp"; the header is gone.
            const std::vector<std::string> left = folder_entries(inner);
            // An ASSERT, because the next lines index both entries.
            ASSERT_EQ(left.size(), 2u);
            EXPECT_EQ(left[0], "c");
            EXPECT_EQ(left[1].rfind("c_hp.", 0), 0u) << left[1];
            EXPECT_EQ(read_bytes(inner + "/" + left[1]), plain);
        }
    }
}

TEST(appended_names, an_existing_file_is_kept_under_the_first_free_old_name)
{
    message_log log;
    temp_dir dir, scratch;
    // The notice speaks of "*_old" even when the name really taken is "_old1" or a later one.
    const std::string notice = "N:Attention, File with orig name already exists\nwill rename to *_old and continue";
    write_bytes(dir.file("doc.txt"), "the user's current file");
    write_bytes(dir.file("doc.txt_old"), "an older copy");
    make_cipher(dir.file("c"), first_level_header("doc.txt", 2, 3), "first plain", scratch.path());
    wxString out;
    ASSERT_TRUE(decipher(dir.file("c"), out));
    EXPECT_EQ(log.all(), "[" + notice + "]");
    EXPECT_EQ(read_bytes(dir.file("doc.txt")), "first plain");
    EXPECT_EQ(read_bytes(dir.file("doc.txt_old")), "an older copy");
    EXPECT_EQ(read_bytes(dir.file("doc.txt_old1")), "the user's current file");
    // Once more: the next free name.
    out.clear();
    // out was emptied just above because it now holds the restored path; left filled, it would
    // count as a chosen output name and the stored one would not be used.
    log.clear();
    ASSERT_TRUE(decipher(dir.file("c"), out));
    EXPECT_EQ(log.all(), "[" + notice + "]");
    EXPECT_EQ(read_bytes(dir.file("doc.txt_old2")), "first plain");
    EXPECT_EQ(folder_entries(dir.path()),
              (std::vector<std::string>{"c", "doc.txt", "doc.txt_old", "doc.txt_old1", "doc.txt_old2"}));
    // A link in the name's place is moved aside, not followed.
    std::filesystem::remove(dir.file("doc.txt"));
    write_bytes(scratch.file("elsewhere"), "not to be touched");
    std::filesystem::create_symlink(scratch.file("elsewhere"), dir.file("doc.txt"));
    out.clear();
    ASSERT_TRUE(decipher(dir.file("c"), out));
    EXPECT_EQ(read_bytes(scratch.file("elsewhere")), "not to be touched");
    // "_old" to "_old2" are taken, so the link itself becomes "_old3". Writing through it would
    // have changed the file in scratch.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("doc.txt_old3")));
    EXPECT_EQ(read_bytes(dir.file("doc.txt")), "first plain");
}

TEST(appended_names, a_wrong_key_fails_the_name_scan)
{
    message_log log;
    temp_dir dir, scratch;
    write_bytes(scratch.file("h"), first_level_header("secret.txt", 2, 3));
    write_bytes(scratch.file("p"), pattern_bytes(5000, 4));
    write_bytes(dir.file("c"), "clear X:");
    ASSERT_TRUE(encipher_append(dir.file("c"), scratch.file("h"), scratch.file("p"), k, kl, 4, 3, 480, 1, "F_cnt_1c",
                                false));
    // These stream ciphers carry no check of the key: a wrong one just yields other bytes, so the
    // failure first shows when the name is looked for.
    const std::string other = pattern_bytes(40, 6);
    for (bool threaded : {true, false}) {
        wxString out;
        log.clear();
        // ok is the other key's bytes, not a result. kl fits it too, since both keys have 40
        // bytes.
        const auto* ok = reinterpret_cast<const unsigned char*>(other.data());
        EXPECT_FALSE(threaded ? decipher_appended_cntmode_mt(8, dir.file("c"), out, ok, kl, 3, 480, 2, "F_cnt_1c", false)
                              : decipher_appended_cntmode(8, dir.file("c"), out, ok, kl, 3, 480, 2, "F_cnt_1c", false));
        EXPECT_TRUE(out.empty());
        EXPECT_NE(log.all().find("Error could not read plain filename"), std::string::npos) << log.all();
        EXPECT_FALSE(file_exists(dir.file("secret.txt")));
    }
}

TEST(appended_names, the_helper_on_its_own)
{
    wxString target = "untouched";
    EXPECT_TRUE(restored_file_name("name.txt", "/some/folder/c", {}, target));
    EXPECT_EQ(target, "/some/folder/name.txt");
    EXPECT_TRUE(restored_file_name("a/b/n", "c", {}, target));
    EXPECT_EQ(target, "n");
    // Set again so that the three refusals below can show that they leave the target as it was.
    target = "untouched";
    EXPECT_FALSE(restored_file_name("", "/f/c", {}, target));
    EXPECT_FALSE(restored_file_name("w", "/f/c", {"/f/w"}, target));
    EXPECT_FALSE(restored_file_name("a\xed\xa0\x80", "/f/c", {}, target)); // a surrogate
    EXPECT_EQ(target, "untouched");
    // The folder keeps its trailing slash and is empty for a bare name, so a file name can be put
    // directly behind it.
    EXPECT_EQ(folder_of("/a/b/c"), "/a/b/");
    EXPECT_EQ(folder_of("c"), "");
}

TEST(appended_names, keep_unnamed_off_leaves_nothing)
{
    message_log log;
    for (const char* name : {"threefish", "F_cnt_1c", "aes"}) {
        SCOPED_TRACE(name);
        temp_dir dir, scratch;
        write_bytes(scratch.file("h"), raw_first_level_header(lead("x"), "..", 4));
        write_bytes(scratch.file("p"), pattern_bytes(3000, 2));
        write_bytes(dir.file("c"), "clear X:");
        const bool aes = std::string(name) == "aes";
        // The inner choice sets h to 16 for "aes", 128 for "threefish" and 480 for "F_cnt_1c".
        const int p = aes ? 0 : 4, r = aes ? 1 : 3, h = aes ? 16 : std::string(name) == "threefish" ? 128 : 480;
        ASSERT_TRUE(encipher_append(dir.file("c"), scratch.file("h"), scratch.file("p"), k, kl, p, r, h, 1, name, false));
        wxString out;
        // The last argument turns off keeping the plain bytes when the name ".." is refused. The
        // table test above leaves it out and finds a "c_hp." file.
        EXPECT_FALSE(decipher_appended(8, dir.file("c"), out, k, kl, p, r, h, 1, name, false, false));
        EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"c"}));
    }
}
