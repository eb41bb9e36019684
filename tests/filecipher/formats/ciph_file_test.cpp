// Salted-and-stretched cipher files ("_ciph"): the worked example, every row,
// camouflage, tampering, the older header and the Part's other cases.
#include "bignum/longnumber.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/formats/ciph_file.h"
#include "filecipher/encipher_file.h"
#include "filecipher/formats/header_files.h"
#include "tests/filecipher/block_test_util.h"
#include "tests/filecipher/header_test_util.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace header_test;

namespace {

// Drives ciph_encipher and ciph_decipher over whole files: a text header with salt, cipher name,
// stretch, MAC and nonce lines, then the body. A test usually enciphers the fixture's plain file,
// removes or renames it, alters some part of the cipher file and checks the result, the messages
// and what lies in the folder. Passphrase and salt are fixed, so tests can derive the same keys
// themselves and forge header values with them. Questions go to a scripted_asker when one is
// alive, otherwise they count as answered with no, and their wording is compared exactly in
// several places.
wxString replace_question(const std::string& cipher)
{
    return "The cipher file exists already:\n" + wxString::FromUTF8(cipher) + "\nReplace it?";
}

const char passphrase[] = "correct horse battery staple";
// 64 hexadecimal digits. A known salt makes the first header line predictable and lets a test
// repeat the key derivation.
const char salt_hex[] = "3f9d2c7a11e0b45566778899aabbccddeeff00112233445566778899aabbcc01";
// One message for a wrong passphrase, a changed header value and a changed body, so it does not
// tell which of them it was.
const char rejected[] = "T2:Wrong password or violation of ciphertext integrity!\ndeciphering rejected!";

// row is an index into the cipher table, 0 to 17. The fixed salt is put into each request.
ciph_encipher_request request_for(const std::string& path, int row, int stretch, bool camouflage)
{
    ciph_encipher_request r;
    r.path = path;
    r.passphrase = passphrase;
    r.salt_hex = salt_hex;
    r.row = row;
    r.stretch = stretch;
    r.camouflage = camouflage;
    return r;
}

// No row, salt or stretch is given: deciphering reads them from the header.
ciph_decipher_request decipher_for(const std::string& path, const wxString& pass = passphrase)
{
    ciph_decipher_request r;
    r.path = path;
    r.passphrase = pass;
    return r;
}

// The order of the members matters: plain needs dir and cipher needs plain, and members are
// initialised in the order of their declaration. The constructor then writes the text to disk.
struct fixture {
    temp_dir dir;
    std::string plain = dir.file("notes.txt");
    std::string cipher = plain + "_ciph";
    std::string text;
    explicit fixture(size_t n = 2500) : text(pattern(n, 9)) { write_bytes(plain, text); }
    // Enciphers, moves the original away, deciphers; true when it came back.
    ::testing::AssertionResult round_trip(int row, int stretch, bool camouflage)
    {
        // This needs the cipher path to be free, since an existing file there would bring up the
        // question whether to replace it.
        if (ciph_encipher(request_for(plain, row, stretch, camouflage)) != ciph_outcome::written)
            return ::testing::AssertionFailure() << "not written";
        // With the original out of the way, the file found afterwards can only come from
        // deciphering, and nothing has to be kept as "_old".
        std::filesystem::rename(plain, plain + ".orig");
        const bool ok = ciph_decipher(decipher_for(cipher));
        // The file is read only after a success.
        const bool same = ok && read_bytes(plain) == text;
        // remove() on a path that does not exist just returns false, so the steps from here on
        // also work after a failure. They put the original back and free the cipher path for the
        // next round.
        std::filesystem::remove(plain);
        std::filesystem::rename(plain + ".orig", plain);
        std::filesystem::remove(cipher);
        if (!same)
            return ::testing::AssertionFailure() << "not deciphered";
        return ::testing::AssertionSuccess();
    }
};

// The body's length for a plaintext of n bytes under a stream row.
size_t stream_body_length(const ciph_row& row, size_t n)
{
    // One IV block of h bytes and the data, without padding. It does not hold for block rows,
    // whose bodies are rounded up to whole blocks.
    return size_t(row.h) + n;
}

} // namespace

// Row 9 with a text of 2500 bytes: (2500 + 50 + 1023) / 1024 = 3 blocks, so the body takes 3072
// bytes.
TEST(ciph_file, worked_example_notes_txt_with_Tolvas_lc)
{
    fixture f;
    ASSERT_EQ(ciph_encipher(request_for(f.plain, 9, 1, false)), ciph_outcome::written);
    // No body file, header file or temporary may stay behind.
    EXPECT_EQ(entries(f.dir.path()), (std::vector<std::string>{"notes.txt", "notes.txt_ciph"}));
    const std::string bytes = read_bytes(f.cipher);
    const std::vector<std::string> lines = lines_of(header_of(bytes));
    // Without camouflage there are five lines; a camouflaged file has a sixth, "plsc: ", at the
    // end.
    ASSERT_EQ(lines.size(), 5u);
    // Each line ends in a blank before its line feed, and the expected texts here include it.
    EXPECT_EQ(lines[0], std::string("salt: ") + salt_hex + " ");
    EXPECT_EQ(lines[1], "algo: Tolvas_lc ");
    EXPECT_EQ(lines[2], "stretch: 1 " + stretch_domain.name.utf8_string() + " ");
    // rfind with position 0 tests the beginning of the line only. The two blanks belong to the
    // form of the MAC line.
    EXPECT_EQ(lines[3].rfind("MAC: Tolvas_c  ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("nonce: ", 0), 0u);
    // No filler: the body is the block body of ceil((S + 50) / 1024) blocks.
    EXPECT_EQ(bytes.size() - body_offset_of(bytes), 1024u * ((f.text.size() + 50 + 1023) / 1024));
    // Removed first, so that the text read back must have been written by deciphering.
    std::filesystem::remove(f.plain);
    ASSERT_TRUE(ciph_decipher(decipher_for(f.cipher)));
    EXPECT_EQ(read_bytes(f.plain), f.text);
}

TEST(ciph_file, every_row_round_trips_at_stretch_0_1_and_40_with_and_without_camouflage)
{
    // One fixture serves all 18 * 3 * 2 = 108 round trips, because round_trip leaves the folder as
    // it found it.
    fixture f(1500);
    for (int row = 0; row < ciph_row_count; ++row)
        for (int stretch : {0, 1, 40})
            for (bool camouflage : {false, true})
                EXPECT_TRUE(f.round_trip(row, stretch, camouflage))
                    << ciph_row_at(row)->name << " stretch " << stretch << " camouflage " << camouflage;
    EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"notes.txt"});
}

TEST(ciph_file, camouflage_filler_lies_within_its_bounds)
{
    const ciph_row& row = *ciph_row_at(12); // F_cnt_1c: body = IV block + data
    for (size_t n : {size_t(0), size_t(1) << 20}) {
        fixture f(n);
        size_t widest = 0;
        // The small file is cheap and gets 12 runs, the one of 1 MiB gets 4.
        for (int i = 0; i < (n ? 4 : 12); ++i) {
            // Without this the second run would stop at the question whether to replace the cipher
            // file.
            std::filesystem::remove(f.cipher);
            ASSERT_EQ(ciph_encipher(request_for(f.plain, 12, 0, true)), ciph_outcome::written);
            const std::string bytes = read_bytes(f.cipher);
            // What remains after the header and the known body length is filler.
            const size_t filler = bytes.size() - body_offset_of(bytes) - stream_body_length(row, n);
            // 2108 is 1853 + 255, the largest count for 1 MiB as worked out below; for an empty
            // file it is 255.
            EXPECT_LE(filler, n ? 2108u : 255u);
            widest = std::max(widest, filler);
            EXPECT_EQ(lines_of(header_of(bytes)).size(), 6u);
        }
        // The filler differs from run to run and may be 0 in a single one, so only the widest has
        // to be above 0.
        EXPECT_GT(widest, 0u);
    }
    // The count by its definition at the extremes.
    EXPECT_EQ(ciph_camouflage_count(0, 255, 255, 255), 255);
    EXPECT_EQ(ciph_camouflage_count(1 << 20, 255, 255, 255), 1853 + 255);
    EXPECT_EQ(ciph_camouflage_count(1 << 20, 0, 0, 0), 0);
}

TEST(ciph_file, one_changed_byte_or_digit_is_rejected_a_filler_byte_is_not)
{
    fixture f(4000);
    ASSERT_EQ(ciph_encipher(request_for(f.plain, 14, 1, true)), ciph_outcome::written);
    std::filesystem::remove(f.plain);
    const std::string good = read_bytes(f.cipher);
    const std::vector<std::string> lines = lines_of(header_of(good));
    // The cases below index the lines: 0 salt, 3 MAC, 4 nonce, 5 plsc.
    ASSERT_EQ(lines.size(), 6u);
    // One hexadecimal digit of each value line, changed to another digit.
    auto digit_changed = [&](size_t line, size_t skip) {
        // Adds up the lines before the wanted one, each with its line feed, to find where it
        // starts in the file.
        size_t at = 0;
        for (size_t i = 0; i < line; ++i)
            at += lines[i].size() + 1;
        // skip has to reach past the label. "salt: " takes 6 characters, so 10 hits the fifth
        // digit; "nonce: " takes 7, so 12 hits the sixth.
        at += skip;
        std::string bad = good;
        // A 7 becomes 8 and anything else becomes 7: the character is sure to change and stays a
        // hexadecimal digit, so the line can still be parsed.
        bad[at] = bad[at] == '7' ? '8' : '7';
        return bad;
    };
    std::vector<std::pair<std::string, std::string>> cases = {
        {"salt", digit_changed(0, 10)},
        {"nonce", digit_changed(4, 12)},
        {"mac", digit_changed(3, 20)},
        {"plsc", digit_changed(5, 9)},
    };
    std::string body_changed = good;
    // Seven bytes before the end is data of the body, since the filler stands right behind the
    // header.
    body_changed[good.size() - 7] ^= 0x20;
    cases.push_back({"body", body_changed});
    for (const auto& c : cases) {
        write_bytes(f.cipher, c.second);
        // A fresh log for each case, so that a rejection from the case before cannot satisfy the
        // check.
        message_log log;
        EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher))) << c.first;
        EXPECT_TRUE(log.has(rejected)) << c.first << log.all();
        EXPECT_FALSE(file_exists(f.plain)) << c.first;
    }
    // The first filler byte, if there is one, is not covered by the MAC.
    const size_t filler = good.size() - body_offset_of(good) - stream_body_length(*ciph_row_at(14), 4000);
    // The count of filler bytes may be 0, and then there is nothing to change.
    if (filler > 0) {
        std::string changed = good;
        changed[body_offset_of(good)] ^= 0x55;
        write_bytes(f.cipher, changed);
        ASSERT_TRUE(ciph_decipher(decipher_for(f.cipher)));
        EXPECT_EQ(read_bytes(f.plain), f.text);
        std::filesystem::remove(f.plain);
    }
    // A wrong passphrase: the same rejection, nothing written.
    write_bytes(f.cipher, good);
    message_log log;
    EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher, "wrong")));
    EXPECT_TRUE(log.has(rejected));
    EXPECT_FALSE(file_exists(f.plain));
}

TEST(ciph_file, a_camouflage_count_beyond_the_file_is_rejected_at_once)
{
    fixture f(100);
    ASSERT_EQ(ciph_encipher(request_for(f.plain, 15, 0, true)), ciph_outcome::written);
    std::filesystem::remove(f.plain);
    const std::string good = read_bytes(f.cipher);
    const std::vector<std::string> lines = lines_of(header_of(good));
    // A value that the right key turns into a huge count.
    longnumber derived(8), salt(8), camouflage_key(8), random(8);
    ASSERT_TRUE(salt.from_hex(salt_hex));
    ASSERT_TRUE(kyprep(derived, passphrase, &salt, &stretch_domain, 0, ciph_key_length, false));
    ASSERT_TRUE(ciph_camouflage_key(derived, camouflage_key));
    random.makerandom(32);
    wxString forged;
    // Hides the count in a value that the right key can open, with fresh random bytes mixed in.
    ASSERT_TRUE(ciph_camouflage_value(1000000000, random, camouflage_key, forged));
    int32_t back = 0;
    // Opening it again proves the value well formed, so the rejection below is due to the count
    // itself and not to a value that cannot be read.
    ASSERT_TRUE(ciph_camouflage_recover(forged, camouflage_key, back));
    EXPECT_EQ(back, 1000000000);
    write_bytes(f.cipher, replaced(good, lines[5], "plsc: " + forged.utf8_string() + " "));
    message_log log;
    EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher)));
    EXPECT_TRUE(log.has(rejected)) << log.all();
    // That message must not have been given: the count is refused before it is accepted as
    // camouflage.
    EXPECT_FALSE(log.has("T1:found PLSC"));
    EXPECT_FALSE(file_exists(f.plain));
}

TEST(ciph_file, passphrases_are_cut_to_400_characters)
{
    fixture f(300);
    // The constructor with a character and a count gives 400 times "q", exactly the limit.
    const wxString p400(wxUniChar('q'), 400);
    ciph_encipher_request r = request_for(f.plain, 12, 0, false);
    r.passphrase = p400 + "tail that does not count";
    ASSERT_EQ(ciph_encipher(r), ciph_outcome::written);
    std::filesystem::remove(f.plain);
    // One character less must fail, which shows that the 400th still counts. The next line shows
    // that those behind it do not.
    EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher, p400.Left(399))));
    ASSERT_TRUE(ciph_decipher(decipher_for(f.cipher, p400)));
    EXPECT_EQ(read_bytes(f.plain), f.text);
    wxString fp1, fp2;
    // The fingerprint shown for a passphrase has to make the same cut, or it would differ for two
    // passphrases that open the same file.
    ASSERT_TRUE(ciph_key_fingerprint(p400 + "x", salt_hex, 0, false, fp1));
    ASSERT_TRUE(ciph_key_fingerprint(p400, salt_hex, 0, false, fp2));
    EXPECT_EQ(fp1, fp2);
    EXPECT_EQ(fp1.length(), 16u);
}

TEST(ciph_file, file_name_limits_and_names)
{
    temp_dir dir;
    std::string deep = dir.path();
    // Builds a path just short of 1000 characters from parts of at most 201, since a single name
    // is commonly limited to 255. It ends at 980 or 981, leaving 19 or 18 characters for the file
    // name. Below 980 the subtraction 979 - size cannot wrap around.
    while (deep.size() < 1000 - 20)
        deep += "/" + std::string(std::min<size_t>(200, 1000 - 21 - deep.size()) + 1, 'd');
    std::filesystem::create_directories(deep);
    for (size_t length : {size_t(1000), size_t(1001)}) {
        const std::string plain = deep + "/" + std::string(length - deep.size() - 1, 'p');
        write_bytes(plain, "x");
        message_log log;
        ciph_encipher(request_for(plain, 12, 0, false));
        // The message must come at 1001 and not at 1000.
        EXPECT_EQ(log.has("N:filename too long, aborting"), length == 1001);
        // At neither length does a cipher file appear, so the message alone tells the two cases
        // apart.
        EXPECT_FALSE(file_exists(plain + "_ciph"));
        std::filesystem::remove(plain);
    }
    // a_ciph: a warning, then a_ciph_ciph.
    const std::string a = dir.file("a_ciph");
    write_bytes(a, "a cipher?");
    {
        message_log log;
        // The warning does not stop the work.
        ASSERT_EQ(ciph_encipher(request_for(a, 0, 0, false)), ciph_outcome::written);
        EXPECT_TRUE(log.has("T4:warning: \nEnciphering a cipher !?!"));
        EXPECT_TRUE(file_exists(a + "_ciph"));
    }
    // report.ciph and report_ciph both give report.
    const std::string report = dir.file("report");
    write_bytes(report, "quarterly");
    ASSERT_EQ(ciph_encipher(request_for(report, 0, 0, false)), ciph_outcome::written);
    // The renaming also frees "report_ciph", so the second encipherment below meets no existing
    // file and asks nothing.
    std::filesystem::rename(report + "_ciph", report + ".ciph");
    std::filesystem::remove(report);
    ASSERT_TRUE(ciph_decipher(decipher_for(report + ".ciph")));
    EXPECT_EQ(read_bytes(report), "quarterly");
    // A missing file, and a user's own body-named file left alone.
    message_log log;
    EXPECT_FALSE(ciph_decipher(decipher_for(dir.file("missing_ciph"))));
    EXPECT_TRUE(log.has("T4:File does not exist!\n Do nothing."));
    write_bytes(report + "_ae", "mine");
    ASSERT_EQ(ciph_encipher(request_for(report, 0, 0, false)), ciph_outcome::written);
    // "report_ae" looks like a name for the enciphered body; the user's file of that name must
    // neither be used nor removed.
    EXPECT_EQ(read_bytes(report + "_ae"), "mine");
}

namespace {
// An older header: salt, algorithm and stretch lines, the terminator, the body.
void write_older(const fixture& f, const char* name, const char* suffix_row_name)
{
    // The row gives the parameters the body is enciphered with, while name is only the text put on
    // the "algo: " line.
    const ciph_row* row = ciph_row_of(suffix_row_name);
    ASSERT_NE(row, nullptr);
    longnumber derived(8), salt(8);
    ASSERT_TRUE(salt.from_hex(salt_hex));
    // Stretch 1 has to agree with the "stretch: 1" written into the header below, or the reader
    // would derive another key.
    ASSERT_TRUE(kyprep(derived, passphrase, &salt, &stretch_domain, 1, ciph_key_length, false));
    std::vector<unsigned char> key(ciph_key_length);
    // The number may hold fewer bytes than the key needs. The vector starts out as zeros, so the
    // rest stays zero, and the minimum keeps the copy inside both buffers.
    std::memcpy(key.data(), derived.digits, std::min<size_t>(derived.capacity, ciph_key_length));
    const std::string body = f.dir.file("body");
    ASSERT_TRUE(encipher_file_to(f.plain, body, key.data(), int(key.size()), row->p, row->r, row->h, 1, row->name,
                                 false));
    // No MAC, nonce or plsc line: the terminator follows the stretch line directly, and then the
    // body.
    write_bytes(f.cipher, std::string("salt: ") + salt_hex + " \nalgo: " + name + " \nstretch: 1 " +
                              stretch_domain.name.utf8_string() + " \nend_header_info::" + read_bytes(body));
    std::filesystem::remove(body);
}
} // namespace

TEST(ciph_file, an_older_header_asks_first_with_no_as_default)
{
    fixture f(700);
    write_older(f, "Tolvas_l", "Tolvas_l");
    // Out of the way, so that a plain file found later was written by deciphering. It also stays
    // as the text to compare with.
    std::filesystem::rename(f.plain, f.plain + ".orig");
    {
        // Headless nobody answers: refused.
        message_log log;
        EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher)));
        EXPECT_TRUE(log.has("T2:Warning, no integrity check possible"));
        EXPECT_FALSE(file_exists(f.plain));
    }
    {
        // The asker is alive only in this block; after it nobody would answer until the next one
        // is made.
        scripted_asker user;
        user.no();
        EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher)));
        ASSERT_EQ(user.asked().size(), 1u);
        // A user who just presses Enter must not get an unverified file.
        EXPECT_TRUE(user.asked()[0].default_no);
        EXPECT_FALSE(file_exists(f.plain));
    }
    message_log log;
    scripted_asker user;
    user.yes();
    // Without a MAC a yes is all that is needed to go on.
    ASSERT_TRUE(ciph_decipher(decipher_for(f.cipher)));
    EXPECT_EQ(read_bytes(f.plain), read_bytes(f.plain + ".orig"));
    // Once from each reader, and the name does not end in ".ciph".
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "T2:Warning, no integrity check possible"), 2);
    EXPECT_TRUE(log.has("T4:warning: \nDeciphering a non-cipher !?!"));
    EXPECT_TRUE(log.has("T1:deciphered"));
}

TEST(ciph_file, an_older_header_naming_Tolvas_lb_is_refused)
{
    fixture f(700);
    write_older(f, "Tolvas_lb", "Tolvas_lb");
    std::filesystem::remove(f.plain);
    message_log log;
    scripted_asker user;
    // The yes is tied to the exact wording. Agreeing to go on without a MAC does not help here, as
    // the name itself is refused for a header of this form, although the row could encipher the
    // body.
    user.yes("This cipher file carries no integrity check (MAC).\nA changed file or a wrong password cannot be "
             "detected.\nDecipher it anyway?");
    EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher)));
    EXPECT_TRUE(log.has("N:No valid or known algorithm specified! \nAborting.")) << log.all();
    EXPECT_FALSE(file_exists(f.plain));
}

TEST(ciph_file, sha4_named_for_aes_is_rejected)
{
    fixture f(500);
    ASSERT_EQ(ciph_encipher(request_for(f.plain, 0, 0, false)), ciph_outcome::written);
    std::filesystem::remove(f.plain);
    // Only the name of the hash is changed; salt, nonce and MAC value stay. A hash other than the
    // row's own is rejected like a wrong password.
    write_bytes(f.cipher, replaced(read_bytes(f.cipher), "MAC: sha2", "MAC: sha4"));
    message_log log;
    EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher)));
    EXPECT_TRUE(log.has(rejected));
    EXPECT_FALSE(file_exists(f.plain));
}

// The MAC of the body does not tell apart the ciphers of one hash and h: an
// edited "algo: " line, with or without the MAC hash edited to match, must
// never decipher into the other cipher's garbage.
TEST(ciph_file, an_edited_cipher_name_never_yields_a_plaintext)
{
    fixture f(700);
    // Each row is renamed to each of the other 17, in two forms: 18 * 17 * 2 = 612 altered files.
    for (int from = 0; from < ciph_row_count; ++from) {
        const ciph_row& written = *ciph_row_at(from);
        std::filesystem::remove(f.cipher);
        // Even rows are written with camouflage and odd ones without, so both header forms are
        // covered.
        ASSERT_EQ(ciph_encipher(request_for(f.plain, from, 0, from % 2 == 0)), ciph_outcome::written);
        std::filesystem::rename(f.plain, f.plain + ".orig");
        const std::string good = read_bytes(f.cipher);
        for (int to = 0; to < ciph_row_count; ++to) {
            if (to == from)
                continue;
            const ciph_row& named = *ciph_row_at(to);
            const std::string renamed = replaced(good, std::string("algo: ") + written.name + " ",
                                                 std::string("algo: ") + named.name + " ");
            // The first form changes the "algo: " line alone, the second also the name of the MAC
            // hash, so that the two lines agree again. Where both rows use the same hash the two
            // forms are equal.
            for (const std::string& bad :
                 {renamed, replaced(renamed, std::string("MAC: ") + written.mac_hash + " ",
                                    std::string("MAC: ") + named.mac_hash + " ")}) {
                write_bytes(f.cipher, bad);
                message_log log;
                EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher))) << written.name << " as " << named.name;
                EXPECT_TRUE(log.has(rejected)) << written.name << " as " << named.name << log.all();
                EXPECT_FALSE(file_exists(f.plain)) << written.name << " as " << named.name;
            }
        }
        // The unaltered file still deciphers, so the rejections above came from the edits and not
        // from a damaged cipher file.
        write_bytes(f.cipher, good);
        ASSERT_TRUE(ciph_decipher(decipher_for(f.cipher))) << written.name;
        EXPECT_EQ(read_bytes(f.plain), f.text) << written.name;
        std::filesystem::remove(f.plain);
        // The next row enciphers this same plain file, so it has to be back in its place.
        std::filesystem::rename(f.plain + ".orig", f.plain);
    }
}

namespace {
// The file as written before the name binding: its "MAC: " value is the
// body's MAC itself. Made from a file of today's form (no camouflage).
std::string older_form(const std::string& path, const ciph_row& row)
{
    // Works only without camouflage: filler would stand at the offset where the MAC is computed
    // from.
    const std::string bytes = read_bytes(path);
    const std::vector<std::string> lines = lines_of(header_of(bytes));
    std::string mac_line, nonce_hex;
    for (const std::string& l : lines) {
        if (l.rfind("MAC: ", 0) == 0)
            mac_line = l;
        // The digits lie between the label of seven characters and the next blank.
        if (l.rfind("nonce: ", 0) == 0)
            nonce_hex = l.substr(7, l.find(' ', 7) - 7);
    }
    // These are EXPECTs because an ASSERT needs a function that returns void.
    longnumber derived(8), salt(8), nonce(8), mac_key(8), body_mac(8);
    EXPECT_TRUE(salt.from_hex(salt_hex));
    // Stretch 0, as in the requests that made the file; another stretch would give another MAC
    // key.
    EXPECT_TRUE(kyprep(derived, passphrase, &salt, &stretch_domain, 0, ciph_key_length, false));
    EXPECT_TRUE(nonce.from_hex(wxString(nonce_hex)));
    EXPECT_TRUE(ciph_mac_key(derived, nonce, row.h, mac_key));
    // The MAC over the file from the body's offset to its end, with the row's hash and the key
    // developed from the derived key and the nonce.
    EXPECT_TRUE(header_mac(body_mac, wxString(path), mac_key, row.h, row.mac_hash, uint32_t(body_offset_of(bytes))));
    // Written in the same form as a current line, with two blanks behind the hash, but holding the
    // body's MAC without the cipher name bound to it.
    const std::string unbound = "MAC: " + std::string(row.mac_hash) + "  " + utf8_of(hex_of(body_mac)) + " ";
    return replaced(bytes, mac_line, unbound);
}
} // namespace

// An older file (its MAC binds the body only) of a row with siblings, renamed
// to each sibling in turn, and as it was: the name cannot be verified, so
// nothing is written without a yes to a question whose default is No, and
// headless it is refused. Rows without siblings decipher as before.
TEST(ciph_file, an_older_file_whose_name_cannot_be_verified_asks_first)
{
    fixture f(700);
    // Counts ordered pairs, so two rows that are siblings of each other add 2. The total checked
    // at the end guards against a list of siblings that comes back empty and leaves little to
    // test.
    int pairs = 0;
    for (int from = 0; from < ciph_row_count; ++from) {
        const ciph_row& written = *ciph_row_at(from);
        ASSERT_EQ(ciph_encipher(request_for(f.plain, from, 0, false)), ciph_outcome::written);
        std::filesystem::rename(f.plain, f.plain + ".orig");
        const std::string older = older_form(f.cipher, written);
        // Siblings share h and the MAC hash. An unbound MAC is therefore right under each of their
        // names, and only the user can decide.
        std::vector<const ciph_row*> names = ciph_siblings(written);
        for (const ciph_row* sibling : names) {
            EXPECT_EQ(sibling->h, written.h);
            EXPECT_STREQ(sibling->mac_hash, written.mac_hash);
        }
        pairs += int(names.size());
        names.push_back(&written); // the file as it was cannot be told from a renamed one
        for (const ciph_row* named : names) {
            SCOPED_TRACE(std::string(written.name) + " named " + named->name);
            // Depends on the row that wrote the file, so it is the same for each name tried in
            // this loop.
            const bool siblings = !ciph_siblings(written).empty();
            const std::string file = replaced(older, std::string("algo: ") + written.name + " ",
                                              std::string("algo: ") + named->name + " ");
            // The question mentions the row named in the file, which need not be the one that
            // wrote it.
            const wxString question = ciph_unverified_name_question(*named);
            write_bytes(f.cipher, file);
            if (siblings) {
                // Nobody to ask, and a no: nothing written.
                {
                    // No asker is alive here, which is the headless case.
                    message_log log;
                    EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher)));
                    EXPECT_FALSE(file_exists(f.plain));
                    EXPECT_FALSE(log.has("T1:deciphered."));
                }
                scripted_asker user;
                user.no(question);
                EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher)));
                // An ASSERT, since the next two lines index the first question.
                ASSERT_EQ(user.asked().size(), 1u);
                EXPECT_TRUE(user.asked()[0].default_no);
                EXPECT_NE(user.asked()[0].text.Find("cannot be verified"), wxNOT_FOUND);
                EXPECT_FALSE(file_exists(f.plain));
            }
            // A yes (or no question at all for a row without siblings): deciphered
            // under the name it carries, right only under its own (a block
            // cipher of another name mostly fails, leaving nothing).
            scripted_asker user;
            // For a row without siblings no answer is prepared and none may be asked for.
            if (siblings)
                user.yes(question);
            message_log log;
            // The result is left open for a sibling's name: a stream cipher gives wrong bytes and
            // succeeds, a block cipher mostly fails. What has to agree is the result, the closing
            // message and whether a plain file exists.
            const bool deciphered = ciph_decipher(decipher_for(f.cipher));
            EXPECT_EQ(user.asked().size(), siblings ? 1u : 0u);
            EXPECT_EQ(log.has("T1:deciphered."), deciphered);
            if (named == &written) {
                ASSERT_TRUE(deciphered);
                EXPECT_EQ(read_bytes(f.plain), f.text);
            }
            EXPECT_EQ(file_exists(f.plain), deciphered);
            std::filesystem::remove(f.plain);
        }
        // Today's form names its cipher for good: no question.
        ASSERT_EQ(ciph_encipher(request_for(f.plain + ".orig", from, 0, false)), ciph_outcome::written);
        // Takes the place of the older file. Enciphered as "notes.txt.orig", it still comes back
        // as "notes.txt", because the restored name follows the cipher file's name.
        std::filesystem::rename(f.plain + ".orig_ciph", f.cipher);
        {
            scripted_asker user;
            // The asker has no answer prepared and must not be asked.
            ASSERT_TRUE(ciph_decipher(decipher_for(f.cipher)));
            EXPECT_TRUE(user.asked().empty());
            EXPECT_EQ(read_bytes(f.plain), f.text);
            std::filesystem::remove(f.plain);
        }
        std::filesystem::remove(f.cipher);
        std::filesystem::rename(f.plain + ".orig", f.plain);
    }
    // Of the 18 rows only "aes", "threefish" and "chimera" stand alone.
    EXPECT_EQ(pairs, 42);
}

TEST(ciph_file, the_stored_mac_binds_the_name_under_the_mac_key)
{
    longnumber body(8), key_a(8), key_b(8);
    body.from_hex("8d1f0e66a9c3b2");
    key_a.from_hex("1122334455667788");
    // Differs from key_a in a single bit.
    key_b.from_hex("1122334455667789");
    longnumber a_lc(8), a_1c(8), b_lc(8);
    ASSERT_TRUE(ciph_bound_mac(body, key_a, "Tolvas_lc", a_lc));
    ASSERT_TRUE(ciph_bound_mac(body, key_a, "F_cnt_1c", a_1c));
    ASSERT_TRUE(ciph_bound_mac(body, key_b, "Tolvas_lc", b_lc));
    // The same body MAC gives another stored value under another name, and below also under
    // another key.
    EXPECT_NE(a_lc.compare(a_1c), 0);
    EXPECT_NE(a_lc.compare(b_lc), 0);
    // At most 48 bytes, the length of a SHA-384 tag. It may be less when the number has leading
    // zeros.
    EXPECT_LE(a_lc.len, 48u);
    // The check has three results: bound when the value fits body, key and name, unbound when it
    // equals the body's MAC itself, and none otherwise.
    EXPECT_EQ(ciph_check_mac(body, a_lc, key_a, "Tolvas_lc"), ciph_mac_match::bound);
    EXPECT_EQ(ciph_check_mac(body, a_lc, key_a, "F_cnt_1c"), ciph_mac_match::none);
    EXPECT_EQ(ciph_check_mac(body, a_lc, key_b, "Tolvas_lc"), ciph_mac_match::none);
    // A file written before the binding holds the body's MAC itself.
    EXPECT_EQ(ciph_check_mac(body, body, key_a, "Tolvas_lc"), ciph_mac_match::unbound);
    // Works on a copy, so a_lc stays as it was; one flipped bit must be enough to fail.
    longnumber forged(a_lc);
    forged.digits[0] ^= 1;
    EXPECT_EQ(ciph_check_mac(body, forged, key_a, "Tolvas_lc"), ciph_mac_match::none);
}

TEST(ciph_file, the_name_binding_is_hmac_sha384_as_openssl_computes_it)
{
    if (!have_command("openssl"))
        GTEST_SKIP() << "openssl not installed";
    temp_dir dir;
    longnumber body(8), key(8), bound(8);
    body.from_hex("8d1f0e66a9c3b2");
    key.from_hex("00112233445566778899aabbccddeeff");
    key.setsize(1);
    ASSERT_TRUE(ciph_bound_mac(body, key, "F_cnt_1d", bound));
    // The message: name, a zero byte, the MAC's 48 bytes least significant first.
    std::string message = std::string("F_cnt_1d") + '\0';
    // The number 8d1f0e66a9c3b2 from the lowest byte up: seven bytes, filled up to 48 with 41
    // zeros. With the eight letters of the name and the zero byte the message has 57 bytes.
    const unsigned char mac_bytes[] = {0xb2, 0xc3, 0xa9, 0x66, 0x0e, 0x1f, 0x8d};
    message.append(reinterpret_cast<const char*>(mac_bytes), sizeof mac_bytes);
    message.append(48 - sizeof mac_bytes, '\0');
    write_bytes(dir.file("message"), message);
    // The key's bytes as HMAC takes them: least significant first.
    std::string key_hex;
    // Leading zeros of the number come last in this order. HMAC fills a short key with zeros
    // itself, so they would not change the tag as long as the key fits into the hash's block of
    // 128 bytes.
    for (uint32_t i = 0; i < key.capacity; ++i)
        key_hex += to_hex(key.digits + i, 1);
    const std::string out = run_command("openssl dgst -sha384 -mac HMAC -macopt hexkey:" + key_hex + " " +
                                        dir.file("message"));
    // The digest follows the last "= " of the output, behind a label that contains the file's
    // path.
    const size_t at = out.rfind("= ");
    ASSERT_NE(at, std::string::npos) << out;
    // 96 hexadecimal digits are the 48 bytes of the tag.
    const std::string digest = out.substr(at + 2, 96);
    // The tag's bytes read as a number with the first byte least significant.
    std::string expected;
    // Takes the digits in pairs from the end, because from_hex expects the highest byte first:
    // "0a1b2c" becomes "2c1b0a".
    for (size_t i = digest.size(); i >= 2; i -= 2)
        expected += digest.substr(i - 2, 2);
    longnumber want(8);
    ASSERT_TRUE(want.from_hex(wxString(expected)));
    want.setsize(1);
    EXPECT_EQ(bound.compare(want), 0) << out;
}

TEST(ciph_file, the_terminator_must_begin_before_byte_2000)
{
    fixture f(500);
    ASSERT_EQ(ciph_encipher(request_for(f.plain, 0, 0, false)), ciph_outcome::written);
    std::filesystem::remove(f.plain);
    const std::string good = read_bytes(f.cipher);
    const std::string head = header_of(good);
    // Fills up with line feeds so that what follows the header lines begins at offset 2000
    // exactly, the first position no longer accepted.
    write_bytes(f.cipher, head + std::string(2000 - head.size(), '\n') + good.substr(head.size()));
    message_log log;
    EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher)));
    EXPECT_TRUE(log.has("T5:header mark not found!\naborting"));
    EXPECT_FALSE(file_exists(f.plain));
}

TEST(ciph_file, a_passphrase_the_legacy_reading_cannot_take_writes_nothing)
{
    fixture f(100);
    ciph_encipher_request r = request_for(f.plain, 12, 0, false);
    // The bytes e2 82 ac are the euro sign, which makes the passphrase unusable for the legacy
    // reading asked for in the next line.
    r.passphrase = wxString::FromUTF8("pass\xe2\x82\xac word");
    r.legacy = true;
    message_log log;
    EXPECT_EQ(ciph_encipher(r), ciph_outcome::stopped);
    EXPECT_TRUE(log.has("N:Fatal error in kyprep!!")) << log.all();
    // The derivation comes before any output, so the folder holds nothing but the plain file.
    EXPECT_EQ(entries(f.dir.path()), std::vector<std::string>{"notes.txt"});
}

TEST(ciph_file, an_index_outside_the_table_and_a_stretch_beyond_800_are_refused)
{
    fixture f(100);
    message_log log;
    // The table has 18 rows, 0 to 17, so 18 is the first index outside it.
    EXPECT_EQ(ciph_encipher(request_for(f.plain, 18, 0, false)), ciph_outcome::stopped);
    EXPECT_TRUE(log.has("N:No valid algorithm specified! \nAborting."));
    ASSERT_EQ(ciph_encipher(request_for(f.plain, 0, 0, false)), ciph_outcome::written);
    std::filesystem::remove(f.plain);
    // The stretch is text that anyone can edit. It has to be refused when read, before a
    // derivation of that length is begun.
    write_bytes(f.cipher, replaced(read_bytes(f.cipher), "stretch: 0", "stretch: 999999999"));
    EXPECT_FALSE(ciph_decipher(decipher_for(f.cipher)));
    EXPECT_TRUE(log.has("T4:error reading stretch"));
    EXPECT_FALSE(file_exists(f.plain));
}

TEST(ciph_file, a_mac_key_that_cannot_be_developed_is_no_key)
{
    longnumber zero(8), nonce(8), mac_key(8);
    nonce.makerandom(48);
    // A derived key of zero is turned down instead of giving a MAC key.
    EXPECT_FALSE(ciph_mac_key(zero, nonce, 16, mac_key));
    // Two keys, two MAC keys; the MAC key is h bytes wide.
    longnumber a(8), b(8), ka(8), kb(8);
    // The two numbers differ by one, and that must be enough for different MAC keys.
    a.setint(123456789);
    b.setint(123456788);
    ASSERT_TRUE(ciph_mac_key(a, nonce, 65, ka));
    ASSERT_TRUE(ciph_mac_key(b, nonce, 65, kb));
    EXPECT_EQ(ka.capacity, 65u);
    EXPECT_NE(ka.compare(kb), 0);
}

// A file of the stored name is the user's: it is kept as "_old" (then
// "_old1", ...) and the user is told, never overwritten.
TEST(ciph_file, an_existing_file_of_the_stored_name_is_kept_as_old)
{
    temp_dir dir;
    const std::string hello = dir.file("hello.txt");
    write_bytes(hello, "the text to encipher");
    ASSERT_EQ(ciph_encipher(request_for(hello, 12, 0, true)), ciph_outcome::written);
    // The original name now belongs to a file that differs from the enciphered one.
    write_bytes(hello, "other text of the user");
    {
        message_log log;
        ASSERT_TRUE(ciph_decipher(decipher_for(hello + "_ciph")));
        // The message gives the name really used for the kept file.
        EXPECT_TRUE(log.has("N:Attention, File with orig name already exists\nkept it as " + hello + "_old"))
            << log.all();
    }
    EXPECT_EQ(read_bytes(hello), "the text to encipher");
    EXPECT_EQ(read_bytes(hello + "_old"), "other text of the user");
    write_bytes(hello, "a third text");
    // Now "hello.txt_old" is taken, so the third text goes to "_old1" and the older copy stays as
    // it is.
    ASSERT_TRUE(ciph_decipher(decipher_for(hello + "_ciph")));
    EXPECT_EQ(read_bytes(hello), "the text to encipher");
    EXPECT_EQ(read_bytes(hello + "_old"), "other text of the user");
    EXPECT_EQ(read_bytes(hello + "_old1"), "a third text");
    // A refused decipherment moves nothing; with no file there nothing is said.
    {
        message_log log;
        // The existing file may be moved aside only once the MAC has been accepted.
        EXPECT_FALSE(ciph_decipher(decipher_for(hello + "_ciph", "wrong")));
        EXPECT_EQ(read_bytes(hello), "the text to encipher");
    }
    std::filesystem::remove(hello);
    message_log log;
    ASSERT_TRUE(ciph_decipher(decipher_for(hello + "_ciph")));
    EXPECT_FALSE(log.has("N:Attention, File with orig name already exists\nkept it as " + hello + "_old2"));
    // There is no "_old2": neither the wrong passphrase nor the last call, which found the name
    // free, moved anything.
    EXPECT_EQ(entries(dir.path()),
              (std::vector<std::string>{"hello.txt", "hello.txt_ciph", "hello.txt_old", "hello.txt_old1"}));
}

// Enciphering a file again: its "_ciph", perhaps made under another
// passphrase, is replaced only after a yes (default No), asked before any
// work; a no says nothing and leaves it as it was. With nobody to ask: no.
TEST(ciph_file, a_second_encipherment_asks_before_the_first_cipher_is_replaced)
{
    fixture f(300);
    ASSERT_EQ(ciph_encipher(request_for(f.plain, 12, 0, true)), ciph_outcome::written);
    const std::string first = read_bytes(f.cipher);
    {
        message_log log;
        // No asker is alive yet, so the question counts as answered with no. The call stops
        // without a message.
        EXPECT_EQ(ciph_encipher(request_for(f.plain, 12, 0, true)), ciph_outcome::stopped);
        EXPECT_TRUE(log.lines().empty()) << log.all();
        EXPECT_EQ(read_bytes(f.cipher), first);
    }
    scripted_asker user;
    // The answers are used up in this order: no for the first call below, yes for the second.
    user.no(replace_question(f.cipher)).yes(replace_question(f.cipher));
    {
        message_log log;
        EXPECT_EQ(ciph_encipher(request_for(f.plain, 12, 0, true)), ciph_outcome::stopped);
        EXPECT_TRUE(log.lines().empty()) << log.all();
        EXPECT_EQ(read_bytes(f.cipher), first);
    }
    EXPECT_EQ(ciph_encipher(request_for(f.plain, 12, 0, true)), ciph_outcome::written);
    // Passphrase, salt, row and stretch are the same, yet the bytes differ from run to run, so
    // this shows that the file was really written anew.
    EXPECT_NE(read_bytes(f.cipher), first);
    ASSERT_EQ(user.asked().size(), 2u);
    EXPECT_TRUE(user.asked()[0].default_no);
    EXPECT_EQ(entries(f.dir.path()), (std::vector<std::string>{"notes.txt", "notes.txt_ciph"}));
}

// The header is written into the room left before the body: nothing of the
// room stays zero, and a target that cannot be replaced leaves only what was
// there before (no body, no header, no temporary).
TEST(ciph_file, the_header_fills_its_room_and_a_failed_rename_leaves_nothing)
{
    for (int row : {0, 11, 12, 15, 17}) {
        SCOPED_TRACE(row);
        fixture f(70000);
        ASSERT_EQ(ciph_encipher(request_for(f.plain, row, 0, true)), ciph_outcome::written);
        const std::string bytes = read_bytes(f.cipher);
        const size_t end = bytes.find("end_header_info::");
        ASSERT_NE(end, std::string::npos);
        const std::string header = bytes.substr(0, end);
        // A header shorter than the room kept for it would leave zero bytes before the body.
        EXPECT_EQ(header.find('\0'), std::string::npos);
        ciph_header head;
        // Parses the lines once more, so the room must be filled with text that the reader
        // accepts.
        ASSERT_EQ(read_ciph_header(header, head), ciph_read::ok);
        EXPECT_TRUE(head.has_mac && head.has_plsc);
        std::filesystem::remove(f.cipher);

        // A folder with a file in it stands in the target's place, and a file cannot be renamed
        // onto that.
        std::filesystem::create_directory(f.cipher);
        write_bytes(f.cipher + "/kept", "kept");
        scripted_asker user;
        // The folder counts as an existing cipher file, so the question is asked and needs a yes
        // before the work gets as far as the rename.
        user.yes(replace_question(f.cipher));
        message_log log;
        EXPECT_EQ(ciph_encipher(request_for(f.plain, row, 0, true)), ciph_outcome::join_failed);
        EXPECT_TRUE(log.has("T20:Error!\nFailed to create ciph-file from components")) << log.all();
        // "notes.txt_ciph" in this listing is the folder itself.
        EXPECT_EQ(entries(f.dir.path()), (std::vector<std::string>{"notes.txt", "notes.txt_ciph"}));
        EXPECT_EQ(entries(f.cipher), (std::vector<std::string>{"kept"}));
        EXPECT_EQ(read_bytes(f.plain), f.text);
    }
}

// The body's length is known before it is written (the MAC hash follows the
// writer up to it): every row, short and long plaintexts.
TEST(ciph_file, every_body_has_the_length_told_before_it_is_written)
{
    temp_dir dir;
    const std::vector<unsigned char> key = test_key(int(ciph_key_length), 3);
    for (int row = 0; row < ciph_row_count; ++row) {
        const ciph_row& r = *ciph_row_at(row);
        // The sizes cover an empty file, very short ones and one of many blocks, for 18 * 5 = 90
        // bodies. A block row such as "Tolvas_lc" with blocks of 1024 bytes gives (1000 + 50 +
        // 1023) / 1024 = 2 blocks, 2048 bytes, for a text of 1000.
        for (size_t n : {size_t(0), size_t(1), size_t(31), size_t(1000), size_t(70001)}) {
            SCOPED_TRACE(std::string(r.name) + " " + std::to_string(n));
            write_bytes(dir.file("plain"), pattern(n, 4));
            ASSERT_TRUE(encipher_file_to(dir.file("plain"), dir.file("body"), key.data(), int(key.size()), r.p, r.r,
                                         r.h, 1, r.name, false));
            uint64_t told = 0;
            // Name, h and plaintext length are enough to tell the length; the key has no part in
            // it.
            ASSERT_TRUE(enciphered_length(r.name, r.h, n, told));
            EXPECT_EQ(read_bytes(dir.file("body")).size(), told);
        }
    }
    uint64_t told = 0;
    EXPECT_FALSE(enciphered_length("no such cipher", 512, 10, told));
}

// A write that fails midway (a file size limit the body runs into) stops the
// encipherment: the MAC hash following the body gives up with it, and no
// body, header or cipher file is left.
TEST(ciph_file, a_body_write_failing_midway_leaves_nothing)
{
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that the code has to handle.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    for (int row : {0, 11, 12, 17}) {
        SCOPED_TRACE(row);
        // Made before the limit is lowered, because writing its own 400000 bytes would already
        // exceed 200000.
        fixture f(400000);
        struct rlimit low = before;
        // Only the soft limit is lowered. The hard one stays, so the process may raise it back
        // without special rights.
        low.rlim_cur = 200000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
        message_log log;
        // The outcome is stored and the limit put back before anything is checked, so that the
        // checks and the next fixture run under the old limit.
        const ciph_outcome outcome = ciph_encipher(request_for(f.plain, row, 0, true));
        setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_EQ(outcome, ciph_outcome::stopped);
        EXPECT_TRUE(log.has("N:enciphering FAILED!")) << log.all();
        EXPECT_EQ(entries(f.dir.path()), (std::vector<std::string>{"notes.txt"}));
        EXPECT_EQ(read_bytes(f.plain), f.text);
    }
    // The handler belongs to the whole process, so later tests get back the one they had.
    std::signal(SIGXFSZ, old_handler);
}
