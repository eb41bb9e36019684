// "settings.txt": the writer's exact bytes, every token through its index,
// the reader's edge cases, and the writer's safe replacement.
#include "app/settings_file.h"
#include "core/translate.h"
#include "filecipher/globals.h"
#include "hashing/globals.h"
#include "session/globals.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Checks that the settings survive the way from the global variables to the file and back. The
// writer builds its text from six globals, and the reader puts the values back into the same ones
// and prints a message for what it can't use. Tests therefore clear the globals with reset_values
// between writing and reading, so that what they find afterwards can only come from the file.
// file_text builds input in the writer's layout, and read_capturing feeds bytes to the reader and
// returns its messages.
void reset_values()
{
    docpath.clear();
    cryptpath.clear();
    default_pubkey_name.clear();
    default_privkey_name.clear();
    default_cipher_index = -1;
    default_hash_index = -1;
}

// The values are globals, so they are cleared before each test and again after it, which keeps
// them from leaking into other tests of the same program.
class Settings : public ::testing::Test {
protected:
    void SetUp() override { reset_values(); }
    void TearDown() override { reset_values(); }
};

// The text for unset values: the word "empty" for the four names, and real tokens for cipher and
// hash. It serves both as the writer's expected output and as input for the reader.
const char* const defaults_text = " docpath: empty \n\n cryptpath: empty \n\n pubkey: empty \n\n privkey: empty \n\n"
                                  " def_cip: F_cnt_lc \n\n def_hash: skein \n";

// Puts the values in unchecked, so a test can make files the writer itself would not produce, with
// unknown tokens or values that are too long.
std::string file_text(const std::string& doc, const std::string& crypt, const std::string& pub,
                      const std::string& priv, const std::string& cip, const std::string& hash)
{
    return " docpath: " + doc + " \n\n cryptpath: " + crypt + " \n\n pubkey: " + pub + " \n\n privkey: " + priv +
           " \n\n def_cip: " + cip + " \n\n def_hash: " + hash + " \n";
}

// Returns just the messages; the values read are left in the globals for the caller to check.
std::string read_capturing(const std::string& bytes)
{
    stdout_capture out;
    read_settings_bytes(bytes);
    return out.text();
}

TEST_F(Settings, DefaultsGiveTheExactBytesAndTheFallbackIndexes)
{
    EXPECT_EQ(settings_text(), defaults_text);
    // Building the text has a side effect: it replaces the two unset indexes of -1 by the defaults
    // it writes, 4 for F_cnt_lc and 2 for skein.
    EXPECT_EQ(default_cipher_index, 4);
    EXPECT_EQ(default_hash_index, 2);
}

TEST_F(Settings, EveryTokenRoundTripsThroughItsIndex)
{
    temp_dir dir;
    const wxString path = dir.file("settings.txt");
    for (int c = 0; c < settings_cipher_count; ++c)
        for (int h = 0; h < settings_hash_count; ++h) {
            docpath = "/home/u/docs";
            cryptpath = wxString::FromUTF8("/home/u/Schlüssel");
            default_pubkey_name = "bob_01";
            default_privkey_name = "alice_02";
            default_cipher_index = c;
            default_hash_index = h;
            ASSERT_TRUE(write_settings(path));
            reset_values();
            stdout_capture out;
            read_settings(path);
            // "Tolvas_b/c/d" read as a new user's "skein", said once.
            const bool weak = h >= 3;
            EXPECT_EQ(out.text(), weak ? "The stored default hash \"" + std::string(settings_hash_tokens[h]) +
                                             "\" cannot prove a document\n(a signature made with it can "
                                             "be forged):\nusing \"skein\" instead."
                                       : std::string());
            EXPECT_EQ(docpath, "/home/u/docs");
            EXPECT_EQ(cryptpath, wxString::FromUTF8("/home/u/Schlüssel"));
            EXPECT_EQ(default_pubkey_name, "bob_01");
            EXPECT_EQ(default_privkey_name, "alice_02");
            EXPECT_EQ(default_cipher_index, c);
            EXPECT_EQ(default_hash_index, weak ? 2 : h);
            if (weak) {
                // A second write shows that the replacement lasts: the file now holds skein, so
                // the next start has nothing to report.
                ASSERT_TRUE(write_settings(path));
                EXPECT_NE(read_bytes(std::string(path.utf8_str())).find(" def_hash: skein \n"), std::string::npos);
            }
        }
    // The two spellings differ in one character, the digit 1 here and the letter l in the token,
    // and the lookup must not take one for the other.
    EXPECT_EQ(settings_cipher_index("F_cnt_1c"), -1); // the cipher name is not the token
    EXPECT_EQ(settings_cipher_index("F_cnt_lc"), 4);
}

TEST_F(Settings, ReaderEdgeCases)
{
    const struct {
        const char* what;
        std::string bytes;
        // The complete output, compared exactly. Several messages follow each other without a
        // separator, as in the row for the empty file.
        std::string messages;
        const char* docpath;
        const char* cryptpath;
        // Expected indexes. A missing key leaves -1, while an unknown token falls back to 4 for
        // the cipher and to 1 for the hash; that is not the 2 which an unset hash gets from the
        // writer.
        int cipher, hash;
    } rows[] = {
        {"the writer's defaults", defaults_text, "docpath still empty", "", "", 4, 2},
        {"an older default hash that no signature may rest on", file_text("/d", "/c", "p", "q", "aes", "Tolvas_b"),
         "The stored default hash \"Tolvas_b\" cannot prove a document\n(a signature made with it can be "
         "forged):\nusing \"skein\" instead.",
         "/d", "/c", 0, 2},
        {"a blank in docpath: the rest of the line is the value", file_text("my docs", "/c", "p", "q", "aes", "JH"),
         "", "my docs", "/c", 0, 1},
        {"blanks in every text value", file_text("/home/u/my docs", "/home/u/my ciphers", "bob 1", "alice 2", "aes", "JH"),
         "", "/home/u/my docs", "/home/u/my ciphers", 0, 1},
        {"a tab inside, blanks and tabs around",
         " docpath: \t my\tdocs \t \n\n cryptpath:   /c  \n\n pubkey: p \n\n privkey: q \n\n def_cip: aes \n\n"
         " def_hash: JH \n",
         "", "my\tdocs", "/c", 0, 1},
        {"line ends of CR LF", " docpath: /d x \r\n\r\n cryptpath: /c \r\n\r\n pubkey: p \r\n\r\n privkey: q \r\n\r\n"
         " def_cip: aes \r\n\r\n def_hash: JH \r\n",
         "", "/d x", "/c", 0, 1},
        {"docpath followed at once by the next line",
         " docpath: \n\n cryptpath: /c \n\n pubkey: p \n\n privkey: q \n\n def_cip: chimera \n\n def_hash: skein \n",
         "docpath info missing", "", "/c", 8, 2},
        {"an unknown cipher token", file_text("/d", "/c", "p", "q", "G_wrb_8y", "sha512"),
         "Warning, could not assign default cipher.", "/d", "/c", 4, 0},
        {"an unknown hash token", file_text("/d", "/c", "p", "q", "aes", "sha4"),
         "Warning, could not assign default hash.", "/d", "/c", 0, 1},
        {"an empty file", "",
         "Could not read docpath parameter!cryptpath still empty!default public key still empty!"
         "default private key still empty!default cipher still undetermined!default hash still undetermined!",
         "", "", -1, -1},
        {"keys on one line: the first takes the rest of the line",
         " docpath:\t/d cryptpath: /c pubkey: p privkey: q def_cip: aes def_hash: JH",
         "cryptpath still empty!default public key still empty!default private key still empty!"
         "default cipher still undetermined!default hash still undetermined!",
         "/d cryptpath: /c pubkey: p privkey: q def_cip: aes def_hash: JH", "", -1, -1},
    };
    for (const auto& row : rows) {
        // Without this, a value from the row before could pass for one that was read, and the -1
        // rows would fail.
        reset_values();
        EXPECT_EQ(read_capturing(row.bytes), row.messages) << row.what;
        EXPECT_EQ(docpath, row.docpath) << row.what;
        EXPECT_EQ(cryptpath, row.cryptpath) << row.what;
        EXPECT_EQ(default_cipher_index, row.cipher) << row.what;
        EXPECT_EQ(default_hash_index, row.hash) << row.what;
    }
}

TEST_F(Settings, AValueHasAtMost400Bytes)
{
    // 1 + 199 + 1 + 199 = 400 bytes, exactly the limit, with a blank in the middle; one more
    // character makes the 401 that are refused.
    const std::string long_path = "/" + std::string(199, 'a') + " " + std::string(199, 'b');
    const std::string longer = long_path + "c";
    EXPECT_EQ(read_capturing(file_text(long_path, "/c", "p", "q", "aes", "JH")), "");
    EXPECT_EQ(docpath, long_path);
    EXPECT_EQ(cryptpath, "/c");
    reset_values();
    // A value set beforehand tells "left alone" from "cleared": after the refused line it must
    // still be there.
    docpath = "/before";
    // 401 bytes: not read, the value stays; the next line is read as ever.
    EXPECT_EQ(read_capturing(file_text(longer, "/c", "p", "q", "aes", "JH")), "Could not read docpath parameter!");
    EXPECT_EQ(docpath, "/before");
    EXPECT_EQ(cryptpath, "/c");
    EXPECT_EQ(default_hash_index, 1);
}

// A folder or key name with blanks is written as it stands and read back
// whole at the next start.
TEST_F(Settings, NamesWithBlanksRoundTrip)
{
    temp_dir dir;
    const wxString path = dir.file("settings.txt");
    // Blanks, a tab, a doubled blank and letters of more than one byte must all come back
    // unchanged, and so must a name of exactly 400 bytes.
    for (const wxString& name : {wxString("my docs"), wxString("a\tb"), wxString::FromUTF8("/home/u/Meine Schlüssel 2"),
                                 wxString("x  y"), wxString(400, 'x')}) {
        SCOPED_TRACE(name.utf8_string());
        docpath = name;
        // Cutting to 398 leaves room for the two added characters, so the 400-byte name gives 398
        // + 2 = 400 and stays within the limit.
        cryptpath = name.Left(398) + "/c";
        default_pubkey_name = name.Left(398) + " p";
        default_privkey_name = name.Left(398) + " q";
        stdout_capture out;
        ASSERT_TRUE(write_settings(path));
        EXPECT_EQ(out.text(), "");
        reset_values();
        EXPECT_EQ(read_capturing(read_bytes(path.ToStdString())), "");
        EXPECT_EQ(docpath, name);
        EXPECT_EQ(cryptpath, name.Left(398) + "/c");
        EXPECT_EQ(default_pubkey_name, name.Left(398) + " p");
        EXPECT_EQ(default_privkey_name, name.Left(398) + " q");
    }
    // The line as the format has it: " docpath: X \n".
    docpath = "my docs";
    EXPECT_EQ(settings_text().rfind(" docpath: my docs \n\n cryptpath: ", 0), 0u);
}

TEST_F(Settings, AValueThatWouldNotReadBackIsStoredAsEmpty)
{
    temp_dir dir;
    const wxString path = dir.file("settings.txt");
    // Each of these would be lost or changed on reading: a line end cuts the value off, blanks and
    // tabs at the edges are trimmed, "empty" is the word for no value, and 401 bytes exceed the
    // limit.
    for (const wxString& bad : {wxString("a\nb"), wxString("a\rb"), wxString(" lead"), wxString("trail "),
                                wxString("tab\t"), wxString("empty"), wxString(401, 'x')}) {
        SCOPED_TRACE(bad.utf8_string());
        docpath = bad;
        cryptpath = "/c";
        default_privkey_name = "k";
        stdout_capture out;
        ASSERT_TRUE(write_settings(path));
        EXPECT_NE(out.text().find("stored as empty"), std::string::npos);
        reset_values();
        read_capturing(read_bytes(path.ToStdString()));
        EXPECT_EQ(docpath, "");
        // One bad value affects its own line alone; the others are stored and read as usual.
        EXPECT_EQ(cryptpath, "/c");
        EXPECT_EQ(default_privkey_name, "k");
        EXPECT_EQ(default_cipher_index, 4);
    }
}

TEST_F(Settings, WrittenPrivateThroughARenameAndAFailureKeepsTheOldFile)
{
    temp_dir dir;
    const std::string path = dir.file("settings.txt");
    write_bytes(path, "old");
    // The old file is readable by others; the 0600 found after the write shows that its mode isn't
    // carried over.
    chmod(path.c_str(), 0644);
    ASSERT_TRUE(write_settings(path));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_bytes(path), defaults_text);

    // A folder that takes no new file: reported, the old file unchanged.
    const std::string locked = dir.file("locked");
    mkdir(locked.c_str(), 0700);
    write_bytes(locked + "/settings.txt", "old");
    // Without write permission on the folder no new file can be made in it, so the replacement
    // can't even begin and the old content has to stay.
    chmod(locked.c_str(), 0500);
    // Root isn't bound by permission bits, so the write would succeed there; the check is left out
    // in that case.
    if (access((locked + "/probe").c_str(), F_OK) != 0 && geteuid() != 0) {
        stdout_capture out;
        EXPECT_FALSE(write_settings(locked + "/settings.txt"));
        EXPECT_NE(out.text().find("Could not write the settings file"), std::string::npos);
        EXPECT_EQ(read_bytes(locked + "/settings.txt"), "old");
    }
    // Gives the write permission back, since the folder's content can't be removed without it.
    chmod(locked.c_str(), 0700);
}

TEST_F(Settings, AMissingFileOrAFifoReadsNothing)
{
    temp_dir dir;
    stdout_capture out;
    read_settings(dir.file("none.txt"));
    const std::string fifo = dir.file("settings.txt");
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
    // that didn't check the file type would hang. Unlike an empty file, neither path gives any
    // message.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    read_settings(fifo);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(default_cipher_index, -1);
}

} // namespace
