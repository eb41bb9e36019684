// ".mac" files: exact bytes, round trip, what the tolerant reader accepts,
// every message, and a failed write that keeps the old file.
#include "bignum/longnumber.h"
#include "hashing/hash_by_name.h"
#include "hashing/mac_file.h"
#include "tests/hashing/hashing_test_util.h"
#include "tests/support/test_util.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Exercises writing and checking ".mac" files against real files in a temporary folder. A test
// usually builds a mac_setup for a fresh document, derives a repeatable key from a seed, writes
// the MAC file or lays down its text by hand, and then asks for the verdict and the logged
// messages. The expected MAC comes from make_mac, so the writer and the checker are both measured
// against the same separate calculation. Where a refusal is tested, a passing check on the
// unspoiled files usually comes first, so that the refusal can only come from the one thing
// changed.
longnumber session_key(uint32_t seed = 1)
{
    longnumber key(8);
    const std::string v = pattern_bytes(48, seed);
    key.from_bytes(reinterpret_cast<const unsigned char*>(v.data()), int(v.size()));
    return key;
}

// The member order matters: doc is built from dir, and mac from doc, so dir must be declared
// first. The constructor writes only the document (7 + 3000 bytes); mac is just a path until a
// test creates that file.
struct mac_setup {
    temp_dir dir;
    std::string doc = dir.file("ellipse_list.els");
    std::string mac = doc + ".mac";
    mac_setup() { write_bytes(doc, "p256r1 " + pattern_bytes(3000, 7)); }
};

std::string hex_of(const longnumber& x)
{
    wxString s;
    longnumber copy(x);
    copy.to_hex(s, 0);
    return s.utf8_string();
}

// The names the system writes the domain list's MAC file with.
const char* const list_hash = "sha4";
const char* const list_cipher = "Uqvjhc_j8";

// check_mac_file can rewrite its path argument, so it is given a local wxString and the caller's
// string stays as it was. The defaults are a silent check under the domain list's names; a test of
// messages has to pass quiet as false.
bool check(const longnumber& key, const std::string& doc, const std::string& mac, bool quiet = true,
           const char* hash = list_hash, const char* cipher = list_cipher)
{
    wxString path = mac;
    return check_mac_file(key, doc, path, hash, cipher, quiet);
}

// The complete log line with its prefix, because the tests compare it with whole entries of the
// log.
const char* const names_refused = "T2:Mac-File names another hash or cipher\nthan expected: refused.";

} // namespace

TEST(mac_file, writes_exactly_three_lines_and_checks_true)
{
    mac_setup s;
    const longnumber key = session_key();
    // The writer takes no target path: it puts the result beside the document, at the document's
    // path plus ".mac", which is s.mac.
    ASSERT_TRUE(write_mac_file(key, s.doc, "sha4", "Uqvjhc_j8"));
    longnumber want(8);
    ASSERT_TRUE(make_mac(want, s.doc, key, "sha4", "Uqvjhc_j8"));
    const std::string hex = hex_of(want);
    EXPECT_EQ(read_bytes(s.mac), "MAC: " + hex + " \nh_algo: sha4 \nc_algo: Uqvjhc_j8 \n");
    // The fixed text comes to 40 bytes: 7 around the hex in the first line, 14 in the h_algo line
    // and 19 in the c_algo line.
    EXPECT_EQ(read_bytes(s.mac).size(), hex.size() + 4 + 9 + 27);
    EXPECT_EQ(hex.size() % 2, 0u);
    // 128 digits are 64 bytes. This is only an upper bound, as a number whose top bytes are zero
    // can print shorter.
    EXPECT_LE(hex.size(), 128u);
    EXPECT_TRUE(check(key, s.doc, s.mac, false));
    // The hash alone is not the MAC.
    longnumber plain(8);
    ASSERT_TRUE(get_lonu_hash(plain, s.doc, 512, "sha4", false, 0));
    EXPECT_NE(plain.compare(want), 0);
}

// Spoils the key, the document and the MAC in turn, with the other two correct each time.
TEST(mac_file, one_changed_byte_of_document_mac_or_key_fails)
{
    mac_setup s;
    const longnumber key = session_key();
    ASSERT_TRUE(write_mac_file(key, s.doc, "sha4", "Uqvjhc_j8"));
    const std::string good_doc = read_bytes(s.doc), good_mac = read_bytes(s.mac);
    message_log log;
    EXPECT_FALSE(check(session_key(2), s.doc, s.mac, false));
    EXPECT_TRUE(log.has("T2:Wrong MAC.")) << log.all();

    std::string doc = good_doc;
    // Flipping the lowest bit changes the byte whatever its value was.
    doc[100] ^= 1;
    write_bytes(s.doc, doc);
    EXPECT_FALSE(check(key, s.doc, s.mac));
    write_bytes(s.doc, good_doc);
    // Shows that the document is restored properly, so the next failure can only come from the
    // edited MAC file.
    ASSERT_TRUE(check(key, s.doc, s.mac));

    std::string mac = good_mac;
    // "MAC: " fills indexes 0 to 4, so index 7 is the third hex digit. Choosing between '0' and
    // '1' guarantees a different digit that is still valid hex, which tests the comparison and not
    // the parsing.
    mac[7] = mac[7] == '0' ? '1' : '0';
    write_bytes(s.mac, mac);
    EXPECT_FALSE(check(key, s.doc, s.mac));
}

// What the formatted reader accepts beyond what the writer writes.
TEST(mac_file, the_reader_is_tolerant_of_layout)
{
    mac_setup s;
    const longnumber key = session_key();
    longnumber m(8);
    ASSERT_TRUE(make_mac(m, s.doc, key, "sha4", "Uqvjhc_j8"));
    std::string hex = hex_of(m), upper = hex;
    for (auto& c : upper)
        c = char(toupper(c));
    // In turn: upper-case hex, CR LF line ends, blank lines and a tab with no final line end, and
    // no space after the colons. In the last one the cipher name ends at the first space, so the
    // words behind it are ignored.
    const std::string accepted[] = {
        "MAC: " + upper + " \nh_algo: sha4 \nc_algo: Uqvjhc_j8 \n",
        "MAC: " + hex + " \r\nh_algo: sha4 \r\nc_algo: Uqvjhc_j8 \r\n",
        "\n\nMAC: " + hex + "\n\n\nh_algo: sha4\n\n\tc_algo: Uqvjhc_j8",
        "MAC:" + hex + "\nh_algo:sha4\nc_algo:Uqvjhc_j8 and anything after",
    };
    for (const auto& text : accepted) {
        write_bytes(s.mac, text);
        EXPECT_TRUE(check(key, s.doc, s.mac)) << text;
    }
}

TEST(mac_file, malformed_files_fail_with_their_message)
{
    mac_setup s;
    const longnumber key = session_key();
    longnumber m(8);
    ASSERT_TRUE(make_mac(m, s.doc, key, "sha4", "Uqvjhc_j8"));
    const std::string hex = hex_of(m);
    struct row {
        std::string text;
        std::string message;
        // Rows that leave this out get the list's cipher; only the last row sets it.
        const char* cipher = list_cipher; // the caller's
    };
    // Labels must come in order and in the right case. With 4001 digits the reader takes 4000, and
    // the one left over stands where "h_algo:" is expected, so the complaint is about the hash
    // name. "zzzz" is read as a value and fails only at the comparison. The last two rows hold the
    // same text: the first is refused for its cipher name, while in the second the caller names
    // that cipher too, so the check gets as far as the calculation and fails there.
    const row rows[] = {
        {"h_algo: sha4 \nMAC: " + hex + " \nc_algo: Uqvjhc_j8 \n", "T2:Could not read docpath parameter!"},
        {"mac: " + hex + " \nh_algo: sha4 \nc_algo: Uqvjhc_j8 \n", "T2:Could not read docpath parameter!"},
        {"", "T2:Could not read docpath parameter!"},
        {"MAC: " + std::string(4001, 'a') + " \nh_algo: sha4 \nc_algo: Uqvjhc_j8 \n", "T2:Could not read hash name!"},
        {"MAC: " + hex + " \nh_algo: sha4 \n", "T2:Could not read cipher name!"},
        {"MAC: zzzz \nh_algo: sha4 \nc_algo: Uqvjhc_j8 \n", "T2:Wrong MAC."},
        {"MAC: " + hex + " \nh_algo: sha4 \nc_algo: sha4 \n", names_refused},
        {"MAC: " + hex + " \nh_algo: sha4 \nc_algo: sha4 \n", "T2:could not calculate MAC from file\nAborting.", "sha4"},
    };
    for (const row& r : rows) {
        write_bytes(s.mac, r.text);
        message_log log;
        EXPECT_FALSE(check(key, s.doc, s.mac, false, list_hash, r.cipher)) << r.text.substr(0, 60);
        // Only the last line is compared, since other messages may come before the deciding one.
        EXPECT_EQ(log.lines().empty() ? "" : log.lines().back(), r.message) << log.all();
        message_log quiet_log;
        // Quiet suppresses the message but must not alter the verdict.
        EXPECT_FALSE(check(key, s.doc, s.mac, true, list_hash, r.cipher));
        EXPECT_FALSE(quiet_log.has(r.message));
    }
}

TEST(mac_file, the_callers_names_decide_the_computation)
{
    mac_setup s;
    const longnumber key = session_key();
    for (const char* hash : {"skein", "sha2", "Tolvas_lb"}) {
        ASSERT_TRUE(write_mac_file(key, s.doc, hash, list_cipher)) << hash;
        EXPECT_TRUE(check(key, s.doc, s.mac, true, hash)) << hash;
        // The same file that has just passed is refused once the caller expects the list's hash,
        // so the name in the file never overrides the caller's.
        EXPECT_FALSE(check(key, s.doc, s.mac, true)) << hash;
    }
}

// A file naming other names than the caller's is refused, even a MAC made
// with the right key under those names.
TEST(mac_file, a_file_naming_other_names_is_refused)
{
    mac_setup s;
    const longnumber key = session_key();
    // The first three rows differ from the list in the hash, the next two in the cipher, the last
    // in both.
    const struct {
        const char* hash;
        const char* cipher;
    } rows[] = {{"Tolvas_lc", list_cipher}, {"sha2", list_cipher}, {"JH", list_cipher},
                {list_hash, "Tolvas_l"},    {list_hash, "Tolvas_4"}, {"Tolvas_ld", "Csqdjv_3_7"}};
    for (const auto& r : rows) {
        {
            stdout_capture quiet;
            ASSERT_TRUE(write_mac_file(key, s.doc, r.hash, r.cipher)) << r.hash << " " << r.cipher;
            // Proves the MAC is right under its own names, which leaves the names as the sole
            // reason for the refusal below.
            ASSERT_TRUE(check(key, s.doc, s.mac, true, r.hash, r.cipher)) << r.hash << " " << r.cipher;
        }
        message_log log;
        EXPECT_FALSE(check(key, s.doc, s.mac, false)) << r.hash << " " << r.cipher;
        // Comparing the whole log also rules out an extra "Wrong MAC." or calculation message.
        EXPECT_EQ(log.lines(), std::vector<std::string>{names_refused}) << log.all();
    }
}

// The carried-over MAC: "Tolvas_c" of a one-block file is the block itself,
// so a new document holding the guarded document's unkeyed hash has the same
// MAC under any key. Naming that hash in its MAC file must not make it pass.
TEST(mac_file, a_mac_carried_to_another_document_by_its_hash_name_is_refused)
{
    mac_setup s;
    const longnumber key = session_key();
    ASSERT_TRUE(write_mac_file(key, s.doc, list_hash, list_cipher));
    mac_fields stolen;
    {
        std::FILE* in = std::fopen(s.mac.c_str(), "r");
        ASSERT_NE(in, nullptr);
        ASSERT_EQ(read_mac_fields(in, stolen), 0);
        std::fclose(in);
    }
    longnumber h(8);
    ASSERT_TRUE(get_lonu_hash(h, s.doc, 512, list_hash, false, 0));
    std::string block(reinterpret_cast<const char*>(h.digits), h.setsize(1));
    // The hash is stored low byte first, so zeros added at the end fill the block to 512 bytes
    // without changing the number. That is what lets the comparison with h below succeed.
    block.resize(512, '\0');
    const std::string forged = s.dir.file("forged");
    write_bytes(forged, block);
    {
        stdout_capture quiet; // the hash warns about the small file
        longnumber t(8);
        ASSERT_TRUE(get_lonu_hash(t, forged, 512, "Tolvas_c", false, 0));
        ASSERT_EQ(t.compare(h), 0) << "the forgery's precondition";
    }
    write_bytes(forged + ".mac", "MAC: " + stolen.mac + " \nh_algo: Tolvas_c \nc_algo: " + list_cipher + " \n");
    {
        // Not even a caller naming "Tolvas_c" takes it: no MAC rests on that hash.
        message_log log;
        // Here the file and the caller agree on the names, so the refusal has to come from the
        // rule about this hash and not from the name comparison.
        EXPECT_FALSE(check(key, forged, forged + ".mac", false, "Tolvas_c"));
        EXPECT_NE(log.all().find("\"Tolvas_c\" cannot prove a document"), std::string::npos) << log.all();
    }
    message_log log;
    EXPECT_FALSE(check(key, forged, forged + ".mac", false));
    EXPECT_EQ(log.lines(), std::vector<std::string>{names_refused}) << log.all();
}

TEST(mac_file, default_path_and_missing_files)
{
    mac_setup s;
    const longnumber key = session_key();
    wxString path = "default";
    {
        message_log log;
        EXPECT_FALSE(check_mac_file(key, s.doc, path, list_hash, list_cipher, true));
        EXPECT_TRUE(log.lines().empty());
        // The word "default" is replaced by the document's path plus ".mac" even when no such file
        // exists. It therefore has to be set again before each call that is to test it.
        EXPECT_EQ(path, s.mac);
        path = "default";
        EXPECT_FALSE(check_mac_file(key, s.doc, path, list_hash, list_cipher, false));
        EXPECT_EQ(log.lines(), std::vector<std::string>{"T2:Mac-File not found.\nchecking for master_key authorization..."});
    }
    ASSERT_TRUE(write_mac_file(key, s.doc, "sha4", "Uqvjhc_j8"));
    path = "default";
    EXPECT_TRUE(check_mac_file(key, s.doc, path, list_hash, list_cipher, true));
    // The MAC file still exists and its names match, so the check reaches the calculation and
    // fails there, logging the missing document first and the failed calculation second.
    remove(s.doc.c_str());
    message_log log;
    EXPECT_FALSE(check(key, s.doc, s.mac, false));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"T3:file to be MAC'd does not exist!\n Aborting.",
                                                     "T2:could not calculate MAC from file\nAborting."}));
}

TEST(mac_file, a_failed_write_keeps_the_old_mac_file)
{
    mac_setup s;
    const longnumber key = session_key();
    ASSERT_TRUE(write_mac_file(key, s.doc, "sha4", "Uqvjhc_j8"));
    const std::string old = read_bytes(s.mac);
    {
        // The document is gone: no MAC, no file touched.
        const std::string doc_bytes = read_bytes(s.doc);
        remove(s.doc.c_str());
        message_log log;
        EXPECT_FALSE(write_mac_file(key, s.doc, "sha4", "Uqvjhc_j8"));
        EXPECT_TRUE(log.has("T3:Error \nCould not make MAC\nAborting"));
        EXPECT_EQ(read_bytes(s.mac), old);
        // The later steps need the document back, otherwise they would fail for this first reason.
        write_bytes(s.doc, doc_bytes);
    }
    {
        // Writes cut off after a few bytes (SIGXFSZ is ignored by the test
        // executable, as by the program): the old file must survive whole.
        struct rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit tiny = saved;
        // Only the soft limit is lowered, so it can be raised again afterwards. 16 bytes end
        // inside the first line of the MAC file.
        tiny.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &tiny);
        message_log log;
        // Another key gives another MAC, so a replaced file could not pass for the old one. The
        // result is kept in a variable so that the limit is lifted before any expectation runs and
        // possibly writes output.
        const bool written = write_mac_file(session_key(3), s.doc, "sha4", "Uqvjhc_j8");
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(written);
        EXPECT_TRUE(log.has("N:MAC File\nnot written error")) << log.all();
        EXPECT_EQ(read_bytes(s.mac), old);
        // The two entries are the document and its MAC file; -A would also show a hidden
        // temporary.
        EXPECT_EQ(run_command("ls -A " + s.dir.path() + " | wc -l"), "2\n");  // no temporary left
    }
    {
        // The MAC file's place is taken by a folder: the rename fails.
        message_log log;
        write_bytes(s.dir.file("doc"), "x");
        ASSERT_EQ(system(("mkdir " + s.dir.file("doc.mac")).c_str()), 0);
        write_bytes(s.dir.file("doc.mac/inside"), "x");
        EXPECT_FALSE(write_mac_file(key, s.dir.file("doc"), "sha4", "Uqvjhc_j8"));
        EXPECT_TRUE(log.has("N:MAC File\nnot written error")) << log.all();
        EXPECT_EQ(read_bytes(s.dir.file("doc.mac/inside")), "x");
    }
    EXPECT_TRUE(check(key, s.doc, s.mac));
}

// A folder where no file can be made (the test runs as root, so permissions
// would not stop it; sysfs does).
TEST(mac_file, no_file_can_be_made_in_the_folder)
{
    // The file can be read, so the MAC itself can be made, and the failure comes when the output
    // is opened. Its message is "not opened", not "not written".
    const char* doc = "/sys/devices/system/cpu/online";
    if (!file_exists(doc))
        GTEST_SKIP() << "no sysfs here";
    message_log log;
    EXPECT_FALSE(write_mac_file(session_key(), doc, "sha4", "Uqvjhc_j8"));
    EXPECT_TRUE(log.has("N:MAC File\nnot opened error")) << log.all();
}

TEST(mac_file, an_older_longer_file_is_replaced_whole)
{
    mac_setup s;
    write_bytes(s.mac, std::string(5000, 'x'));
    const longnumber key = session_key();
    ASSERT_TRUE(write_mac_file(key, s.doc, "sha4", "Uqvjhc_j8"));
    // The new file has at most 128 + 40 = 168 bytes, so any remainder of the 5000 old ones would
    // break this bound.
    EXPECT_LT(read_bytes(s.mac).size(), 200u);
    EXPECT_TRUE(check(key, s.doc, s.mac));
}

TEST(mac_fields, reads_values_up_to_4000_bytes)
{
    // The value has exactly the longest accepted length; one byte more is the failing row in the
    // malformed files test. Labels may be indented, and two may share a line.
    const std::string text = "  MAC:\t" + std::string(4000, 'f') + "\n h_algo:x c_algo: y";
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    mac_fields f;
    EXPECT_EQ(read_mac_fields(in, f), 0);
    std::fclose(in);
    EXPECT_EQ(f.mac.size(), 4000u);
    EXPECT_EQ(f.hash_name, "x");
    EXPECT_EQ(f.cipher_name, "y");
}
