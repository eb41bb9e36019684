// "Do Decipher" headless: every cipher and cap through the driver, the
// roads each takes, the key loop, restored names and the compound split.
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "keystore/globals.h"
#include "pkcipher/decipher_block_modes.h"
#include "pkcipher/decipher_driver.h"
#include "pkcipher/name_search.h"
#include "session/globals.h"
#include "tests/pkcipher/decipher_fixture.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/keystore/key_fixtures.h"
#include "tests/keystore/store_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// src holds the plaintext, out the cipher file and whatever deciphering restores, and scratch the
// metainfo file. Keeping them apart means a listing of out shows exactly what a run left behind.
struct folders {
    temp_dir src, out, scratch;
};

bool has_line(const message_log& log, const std::string& line)
{
    return log.has(line);
}

} // namespace

// Each round enciphers a file, deciphers it into the cipher's folder and compares the bytes. It
// then reads the log to learn which road ran and whether a cap was lifted.
TEST(DecipherRoundTrip, EveryCipherCapAndSize)
{
    decipher_session session;
    key_pair me;
    me.use();
    message_log log;
    scripted_answers answers;
    answers.install();
    struct cap_case {
        const char* cap;
        bool legacy;
    };
    // The loops below tell the typed passwords from the other caps by length: "intrinsic" has 9
    // characters, so only the last two entries are longer than 9. A new cap in this table has to
    // respect that limit.
    const cap_case caps[] = {{"", false}, {"intrinsic", false}, {"cap pass word", false}, {"old cap word", true}};
    const size_t sizes[] = {0, 1, 4096, size_t(1) << 20};
    unsigned seed = 0;
    // The writer's ten ciphers, and "Tolvas_ld" (written by sign-and-encipher) from the format pieces.
    for (int index = 0; index <= encipher_cipher_count; ++index) {
        const wxString algo = index < encipher_cipher_count ? encipher_cipher_name(index) : wxString("Tolvas_ld");
        const ell_cipher_row& row = *ell_cipher_row_of(algo);
        for (const cap_case& c : caps) {
            for (size_t n : sizes) {
                // The big file and the slow password caps once per cipher, not per size.
                if (n == sizes[3] && std::string(c.cap).size() > 9 && std::string(row.name) != "aes")
                    continue;
#if !defined(NDEBUG) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
                // Under the sanitizers the big file takes minutes per cipher:
                // there it runs for one block and one counter mode.
                if (n == sizes[3] && std::string(row.name) != "aes" && std::string(row.name) != "G_wrb_8y")
                    continue;
                // The password stretching likewise: one size, for those two; the
                // other caps at two sizes.
                const bool two = std::string(row.name) == "aes" || std::string(row.name) == "G_wrb_8y";
                // The first half lets typed passwords run at size 1 only and the other caps at
                // sizes other than 1; the second half drops size 1 for ciphers outside the chosen
                // two. So "aes" with "cap pass word" runs for one byte, while "chimera" without a
                // cap would run for 0 and 4096 bytes.
                if ((std::string(c.cap).size() > 9) != (n == 1) || (n == 1 && !two))
                    continue;
#endif
                SCOPED_TRACE(std::string(row.name) + " cap '" + c.cap + "' " + std::to_string(n));
                folders f;
                // The blank in the name is deliberate: the file must come back as "doc_ument.bin",
                // with an underscore in its place.
                const std::string plain = f.src.file("doc ument.bin");
                // A new seed per round gives nonempty files of the same size different contents.
                const std::string bytes = plain_bytes(n, ++seed);
                write_bytes(plain, bytes);
                const std::string cipher = f.out.file("0123abcd");
                cipher_options o;
                o.algo = row.name;
                o.cap = c.cap;
                o.legacy = c.legacy;
                // encipher_with_writer puts its own cap answer at the front of the queue, so the
                // queue has to be empty before it runs. It is emptied again before deciphering,
                // where an answer left over would be taken as the reply to the reader's question.
                answers.caps.clear();
                if (index < encipher_cipher_count)
                    ASSERT_TRUE(encipher_with_writer(plain, cipher, me, index, o.cap, o.legacy, answers)) << log.all();
                else
                    ASSERT_TRUE(write_cipher_file(plain, cipher, me.a, f.scratch.path(), o));
                // The writer must not leave a working file beside the user's plaintext.
                EXPECT_EQ(entries(f.src.path()), (std::vector<std::string>{"doc ument.bin"}));
                const std::string before = read_bytes(cipher);
                // Only a typed password makes the reader ask; "intrinsic" and no cap at all must
                // pass without a question.
                const bool password = !o.cap.empty() && o.cap != "intrinsic";
                answers.caps.clear();
                if (password)
                    answers.caps = {{o.cap, c.legacy}};
                answers.cap_shown.clear();
                log.clear();
                decipher_state s;
                ASSERT_TRUE(do_decipher(s, wide(cipher), false)) << log.all();
                EXPECT_EQ(read_bytes(f.out.file("doc_ument.bin")), bytes);
                EXPECT_EQ(entries(f.out.path()), (std::vector<std::string>{"0123abcd", "doc_ument.bin"}));
                EXPECT_EQ(read_bytes(cipher), before);
                // The road it took.
                const bool block = std::string(row.name).rfind("Tolvas", 0) == 0 || std::string(row.name) == "aes";
                // Names beginning with "Tolvas" and "aes" take the block road, the others the
                // stream road. Comparing the presence of each message with a bool also checks that
                // the other road's message is absent.
                EXPECT_EQ(has_line(log, "T2:Plainfile restored successfully"), block) << log.all();
                EXPECT_EQ(has_line(log, "T4:successfully deciphered!\nPlaintext was put into the\ncipherfile's folder."),
                          !block)
                    << log.all();
                EXPECT_EQ(has_line(log, "T2:Appears to have intrinsic NADA-Cap :-)"), o.cap == "intrinsic");
                // The first cap question shows "intrinsic", the key already tried by then. One
                // entry therefore means that the typed password was accepted at the first attempt.
                EXPECT_EQ(answers.cap_shown, password ? std::vector<std::string>{"intrinsic"}
                                                      : std::vector<std::string>{});
                EXPECT_EQ(has_line(log, "T1:successful decapping!"), password);
                // The body key does not outlive the run.
                EXPECT_EQ(s.body_key.setsize(1), 0u);
            }
        }
    }
}

namespace {

// One damaged file per case and road, each ending with its message and
// leaving the folder as it was, or (where the format cannot notice) with a
// restored file that differs.
enum class expect { fail, differ, either };

// The algorithm picks the road, "aes" for block and "G_wrb_8y" for stream, and capped decides
// whether the header has to be uncovered first.
struct road_case {
    const char* name;
    const char* algo;
    bool capped;
};

struct damage_case {
    const char* what;
    // The damaged bytes from the good ones; body: where the body begins.
    std::function<std::string(const std::string& good, size_t header_start, size_t body)> damage;
    // Cases that damage the cap itself make no sense on an uncapped file and are skipped there.
    bool capped_only;
    // The roads are judged separately because they notice different things: with half of the body
    // cut away the block road fails, while the stream road restores a file that differs.
    expect block, stream;
    const char* block_end; // the last message recorded (empty: not checked)
    const char* stream_end;
};

// A length beyond the end returns the whole string, so the result may equal the input; the test
// asserts that the damaged bytes differ from the good ones.
std::string cut(const std::string& s, size_t n)
{
    return s.substr(0, std::min(n, s.size()));
}

// XOR with the default of 1 changes the lowest bit of one byte, and a position past the end
// changes nothing.
std::string flip(std::string s, size_t at, unsigned char bits = 1)
{
    if (at < s.size())
        s[at] = char(s[at] ^ bits);
    return s;
}

} // namespace

// For each road the test first damages good files, then keeps the files whole and varies the key,
// the password or the header point. A failing case must leave only the cipher file, unchanged, in
// its folder.
TEST(DecipherDamage, EachRoadEndsWithItsMessage)
{
    decipher_session session;
    // The files are always enciphered for me; other serves only as the wrong private key.
    key_pair me, other("someone_else");
    message_log log;
    scripted_answers answers;
    answers.install();
    // The capped roads use "intrinsic": a password's stretching is slow under
    // the sanitizers. The wrong password has a password cap of its own.
    const std::string password = "the cap word";
    const road_case roads[] = {{"block plain", "aes", false},
                               {"block capped", "aes", true},
                               {"stream plain", "G_wrb_8y", false},
                               {"stream capped", "G_wrb_8y", true}};
    const char* aborted = "T3:Aborted, Do nothing!";
    const char* block_fail = "N:Could not decipher file";
    const char* stream_fail = "T3:Could not decipher, aborting";
    // The name token starts after the 30 lead bytes and " fnam: ", behind the stream's 480-byte IV block.
    const size_t stream_token = 480 + 30 + 7;
    // Damage positions count from the start of the header or of the body. On the stream road the
    // name token begins 480 + 30 + 7 = 517 bytes into the body, so the flipped metainfo byte, one
    // further, is the second character of the stored name. On the block road that same position
    // may give either a failure or a restored file that is not the original, hence "either".
    const std::vector<damage_case> cases = {
        {"cut inside the header", [](const std::string& g, size_t h, size_t) { return cut(g, h + 20); }, false,
         expect::fail, expect::fail, aborted, aborted},
        {"cut after the end mark", [](const std::string& g, size_t, size_t b) { return cut(g, b); }, false,
         expect::fail, expect::fail, block_fail, stream_fail},
        {"cut inside the metainfo block",
         [&](const std::string& g, size_t, size_t b) { return cut(g, b + 480 + 20); }, false, expect::fail,
         expect::fail, block_fail, stream_fail},
        {"cut mid-body", [](const std::string& g, size_t, size_t b) { return cut(g, b + (g.size() - b) / 2); },
         false, expect::fail, expect::differ, block_fail, ""},
        {"cut the last byte", [](const std::string& g, size_t, size_t) { return cut(g, g.size() - 1); }, false,
         expect::fail, expect::differ, block_fail, ""},
        {"a flipped header byte",
         [](const std::string& g, size_t h, size_t b) {
             // A digit of Bx: the point leaves the curve.
             const size_t bx = std::string(g.data() + h, b - h).find("Bx: ");
             // The search ran on a piece that starts at h, so h is added back. "Bx: " takes four
             // characters, which makes bx + 6 the third digit. Where the text cannot be found in
             // the header bytes, position 40 is used instead.
             return flip(g, h + (bx == std::string::npos ? 40 : bx + 6));
         },
         false, expect::fail, expect::fail, aborted, aborted},
        {"a flipped cap byte", [](const std::string& g, size_t, size_t) { return flip(g, 300); }, true,
         expect::fail, expect::fail, aborted, aborted},
        {"a flipped metainfo byte",
         [&](const std::string& g, size_t, size_t b) { return flip(g, b + stream_token + 1); }, false,
         expect::either, expect::differ, "", ""},
        {"a flipped body byte", [](const std::string& g, size_t, size_t) { return flip(g, g.size() - 50); }, false,
         expect::differ, expect::differ, "", ""},
    };
    for (const road_case& road : roads) {
        for (const damage_case& c : cases) {
            if (c.capped_only && !road.capped)
                continue;
            SCOPED_TRACE(std::string(road.name) + ": " + c.what);
            folders f;
            const std::string plain = f.src.file("doc_ument.bin");
            const std::string bytes = plain_bytes(4096, 7);
            write_bytes(plain, bytes);
            const std::string cipher = f.out.file("c1");
            cipher_options o;
            o.algo = road.algo;
            o.cap = road.capped ? wxString("intrinsic") : wxString();
            ASSERT_TRUE(write_cipher_file(plain, cipher, me.a, f.scratch.path(), o));
            const std::string good = read_bytes(cipher);
            // Where the header and the body begin.
            size_t header_start = road.capped ? 512 : 0, body = 0;
            // Under a cap the end mark cannot be searched for in the raw bytes. decap_file
            // therefore uncovers the header into a snippet and reports through at where the body
            // begins. Without a cap the body starts two bytes after the position of the first
            // "X:".
            if (road.capped) {
                int at = 0;
                temp_dir snip;
                stdout_capture quiet;
                ASSERT_TRUE(decap_file("intrinsic", wide(cipher), wide(snip.file("s")), "X:", me.a, at, false, true,
                                       false));
                body = size_t(at);
            } else {
                body = good.find("X:") + 2;
            }
            const std::string bad = c.damage(good, header_start, body);
            // Guards the case itself: damage that changed nothing would make the checks below
            // meaningless.
            ASSERT_NE(bad, good);
            write_bytes(cipher, bad);
            // Set anew for each case, since a run of the driver can replace the current private
            // key.
            me.use();
            // An empty key text means Abort. A damaged "intrinsic" cap leads to the cap question,
            // and this answer ends the loop. Assigning the queue also drops an answer that an
            // earlier case never used.
            answers.caps = {{"", false}};
            log.clear();
            decipher_state s;
            bool ok;
            {
                stdout_capture quiet;
                ok = do_decipher(s, wide(cipher), false);
            }
            const bool block = std::string(road.algo) == "aes";
            const expect e = block ? c.block : c.stream;
            const char* end = block ? c.block_end : c.stream_end;
            const std::vector<std::string> left = entries(f.out.path());
            EXPECT_EQ(read_bytes(cipher), bad);
            // For "either" the folder decides which rule applies: one name left means that the run
            // must have failed, two mean that a file was restored and must be checked.
            if (e == expect::fail || (e == expect::either && left.size() == 1)) {
                EXPECT_FALSE(ok) << log.all();
                EXPECT_EQ(left, (std::vector<std::string>{"c1"})) << log.all();
            } else {
                // The damage went unnoticed: one file, not the original.
                ASSERT_EQ(left.size(), 2u) << log.all();
                const std::string name = left[0] == "c1" ? left[1] : left[0];
                // Damage may show in the name, in the contents or in both. Only the right name
                // together with the right bytes is wrong here.
                EXPECT_FALSE(name == "doc_ument.bin" && read_bytes(f.out.file(name)) == bytes);
            }
            // An empty expected message means that the case does not fix how the log ends.
            if (*end) {
                ASSERT_FALSE(log.lines().empty());
                EXPECT_EQ(log.lines().back(), end) << log.all();
            }
        }
        // Wrong private key, wrong cap password, header point off the curve or neutral.
        struct key_case {
            const char* what;
            bool capped_only;
            int point; // 0 k*A, 1 off the curve, 2 neutral
            bool wrong_key, wrong_password;
        };
        // The wrong password needs a cap to be tried against, so it runs on the capped roads only;
        // the other cases run on all four.
        const key_case key_cases[] = {{"wrong private key", false, 0, true, false},
                                      {"wrong cap password", true, 0, false, true},
                                      {"header point off the curve", false, 1, false, false},
                                      {"header point neutral", false, 2, false, false}};
        for (const key_case& k : key_cases) {
            if (k.capped_only && !road.capped)
                continue;
            SCOPED_TRACE(std::string(road.name) + ": " + k.what);
            folders f;
            const std::string plain = f.src.file("doc_ument.bin");
            write_bytes(plain, plain_bytes(4096, 8));
            const std::string cipher = f.out.file("c1");
            cipher_options o;
            o.algo = road.algo;
            // Only the wrong-password case pays for a password cap; the other capped cases use
            // "intrinsic".
            o.cap = road.capped ? (k.wrong_password ? wide(password) : wxString("intrinsic")) : wxString();
            ellpoint off(me.a);
            if (k.point == 1)
                off.y.increment();
            if (k.point == 2)
                off.set_neutral();
            // The writer puts this point into the header in place of k*A, while the body key stays
            // the proper one. Only a pointer is stored, so off has to live until write_cipher_file
            // returns.
            if (k.point)
                o.header_point = &off;
            ASSERT_TRUE(write_cipher_file(plain, cipher, me.a, f.scratch.path(), o));
            const std::string good = read_bytes(cipher);
            (k.wrong_key ? other : me).use();
            // With other as the current key, the file's ID "rcpt_01" contradicts "someone_else"
            // and the driver may offer to fetch the claimed key. The scripted no keeps the wrong
            // key in place, which is what the case is about.
            answers.user.no({}, scripted_asker::maybe);
            answers.caps = {{"", false}};
            // The wrong word is tried first and then the question is aborted, so the log must show
            // a failed attempt before its last message.
            if (k.wrong_password)
                answers.caps = {{"not the word", false}, {"", false}};
            log.clear();
            decipher_state s;
            bool ok;
            {
                stdout_capture quiet;
                ok = do_decipher(s, wide(cipher), false);
            }
            EXPECT_FALSE(ok) << log.all();
            EXPECT_EQ(entries(f.out.path()), (std::vector<std::string>{"c1"})) << log.all();
            EXPECT_EQ(read_bytes(cipher), good);
            // A wrong key reaches the road's own failure message only when there is no cap. With a
            // cap, or with a bad header point, the run stops before any body is deciphered and
            // ends with the abort message.
            const bool block = std::string(road.algo) == "aes";
            ASSERT_FALSE(log.lines().empty());
            // A wrong key does not lift an "intrinsic" cap: the question follows.
            EXPECT_EQ(log.lines().back(), k.wrong_key && !road.capped ? (block ? block_fail : stream_fail) : aborted)
                << log.all();
            if (k.wrong_password) {
                EXPECT_TRUE(log.has("T3:attempt failed!\nTry again ?")) << log.all();
            }
            // A point off the curve and the neutral point are refused with the same message, on
            // capped files too.
            if (k.point) {
                EXPECT_TRUE(log.has("N:B not in elliptic curve\nmust load other domain!")) << log.all();
            }
        }
    }
}

// The token stored in a cipher file is under its writer's control, so it must not steer the
// restored file out of the cipher's folder. Folder parts are dropped, "../x" giving "x", and names
// that cannot be used end the run without a file.
TEST(DecipherNames, HostileStoredNamesStayInTheFolder)
{
    decipher_session session;
    key_pair me;
    me.use();
    message_log log;
    scripted_answers answers;
    answers.install();
    struct name_case {
        const char* what;
        std::string token;
        const char* restored; // nullptr: refused
    };
    const std::vector<name_case> table = {
        {"parent folder", "../x", "x"},
        {"absolute path", "/etc/x", "x"},
        {"folder part", "a/b.txt", "b.txt"},
        {"dot", ".", nullptr},
        {"dot dot", "..", nullptr},
        {"empty (the stream reader takes the end mark for the name)", "", "?"},
        {"invalid UTF-8", "\xff\xfe.txt", nullptr},
        {"the cipher file's own name", "c1", nullptr},
        {"a compound outside", "../x.sf", "x.sf"},
        {"a link in the folder", "lnk", "lnk"},
    };
    for (const char* algo : {"aes", "G_wrb_8y"}) {
        for (const name_case& nc : table) {
            SCOPED_TRACE(std::string(algo) + ": " + nc.what);
            // out lies inside top, so a file written through "../x" would show up in the listing
            // of top. elsewhere holds the target of the symbolic link and would reveal a write
            // that follows it.
            temp_dir top, src, scratch, elsewhere;
            const std::string out = top.file("out");
            ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
            write_bytes(elsewhere.file("target"), "not to be touched");
            if (std::string(nc.what) == "a link in the folder") {
                ASSERT_EQ(symlink(elsewhere.file("target").c_str(), (out + "/lnk").c_str()), 0);
            }
            const std::string plain = src.file("p.bin");
            const std::string bytes = plain_bytes(3000, 3);
            write_bytes(plain, bytes);
            cipher_options o;
            o.algo = algo;
            // An empty stored_token tells the writer to store the file's own name. The row with
            // the empty name therefore passes one blank, which takes the raw branch of the writer
            // and leaves nothing but blanks before the end mark.
            o.stored_token = nc.token.empty() ? std::string(" ") : nc.token;
            ASSERT_TRUE(write_cipher_file(plain, out + "/c1", me.a, scratch.path(), o));
            const std::vector<std::string> before = entries(out);
            log.clear();
            decipher_state s;
            bool ok;
            {
                stdout_capture quiet;
                ok = do_decipher(s, wide(out + "/c1"), false);
            }
            EXPECT_EQ(entries(top.path()), (std::vector<std::string>{"out"}));
            EXPECT_EQ(entries(elsewhere.path()), (std::vector<std::string>{"target"}));
            EXPECT_EQ(read_bytes(elsewhere.file("target")), "not to be touched");
            std::vector<std::string> want = before;
            const bool stream = std::string(algo) != "aes";
            // "?" is this table's sign for a result that depends on the road: the stream reader
            // restores a file called "X:", the block reader refuses.
            const char* restored = nc.restored && std::string(nc.restored) == "?" ? (stream ? "X:" : nullptr) : nc.restored;
            if (restored) {
                EXPECT_TRUE(ok) << log.all();
                EXPECT_EQ(read_bytes(out + "/" + restored), bytes);
                want.push_back(restored);
                // The link is moved aside like any other existing target, and the restored file
                // takes its name.
                if (std::string(nc.what) == "a link in the folder")
                    want.push_back("lnk_old");
                std::sort(want.begin(), want.end());
                // The link's name is in before and is pushed again as the restored name. From c1,
                // lnk, lnk and lnk_old, sorting and unique leave c1, lnk and lnk_old, as a folder
                // listing would show them.
                want.erase(std::unique(want.begin(), want.end()), want.end());
            } else {
                EXPECT_FALSE(ok) << log.all();
            }
            EXPECT_EQ(entries(out), want) << log.all();
        }
    }
}

// One cipher for each road meets a folder where both "doc.txt" and "doc.txt_old" exist. The user's
// file must go to the next free name, "doc.txt_old1", and the older copy must keep its contents.
TEST(DecipherNames, AnExistingTargetMovesToAFreeOldName)
{
    decipher_session session;
    key_pair me;
    me.use();
    message_log log;
    for (const char* algo : {"Tolvas_lc", "F_cnt_1c"}) {
        SCOPED_TRACE(algo);
        folders f;
        const std::string plain = f.src.file("doc.txt");
        write_bytes(plain, "restored bytes");
        write_bytes(f.out.file("doc.txt"), "the user's file");
        write_bytes(f.out.file("doc.txt_old"), "an older copy");
        cipher_options o;
        o.algo = algo;
        ASSERT_TRUE(write_cipher_file(plain, f.out.file("c1"), me.a, f.scratch.path(), o));
        log.clear();
        decipher_state s;
        ASSERT_TRUE(do_decipher(s, wide(f.out.file("c1")), false)) << log.all();
        EXPECT_TRUE(log.has("N:Attention, File with orig name already exists\nwill rename to *_old and continue"));
        EXPECT_EQ(read_bytes(f.out.file("doc.txt")), "restored bytes");
        EXPECT_EQ(read_bytes(f.out.file("doc.txt_old")), "an older copy");
        EXPECT_EQ(read_bytes(f.out.file("doc.txt_old1")), "the user's file");
        EXPECT_EQ(entries(f.out.path()), (std::vector<std::string>{"c1", "doc.txt", "doc.txt_old", "doc.txt_old1"}));
    }
}

namespace {

// A compound as the signer writes it: block, N blanks, "split_here:", document.
std::string compound_bytes(const std::string& document, bool end_mark, bool split_mark)
{
    // The blank at the end of this text and the one that opens the end mark together give the two
    // blanks the signer writes before "end_sig:".
    std::string c = "Domnam: p256r1\n r: 1a2b\n s: 3c4d \nHash: sha4 ";
    if (end_mark)
        c += " end_sig:   ";
    if (split_mark)
        c += "split_here:";
    return c + document;
}

} // namespace

// A restored file is split only when its name ends in small ".sf" and the caller did not ask for
// deciphering alone. A compound that cannot be split is kept whole, and the run still counts as
// successful.
TEST(DecipherCompound, SplitKeptWholeOrRefusedOnEachRoad)
{
    decipher_session session;
    key_pair me;
    me.use();
    message_log log;
    scripted_answers answers;
    answers.install();
    const std::string doc = "the document, with split_here: and end_sig: inside";
    struct compound_case {
        const char* what;
        const char* name;
        bool end_mark, split_mark, enforce;
    };
    const compound_case table[] = {
        {"two markers", "x.sf", true, true, false},
        {"the older form", "x.sf", false, true, false},
        {"no marker", "x.sf", false, false, false},
        {"decipher only", "x.sf", true, true, true},
        {"capitals are no compound", "X.SF", true, true, false},
    };
    struct road {
        const char* algo;
        const char* cap;
    };
    // The three roads are the block road without a cap, the block road with one, and the stream
    // road. They differ in the splits they know and in the message they give when a split fails.
    for (const road r : {road{"aes", ""}, road{"aes", "intrinsic"}, road{"threefish", ""}}) {
        for (const compound_case& c : table) {
            SCOPED_TRACE(std::string(r.algo) + " " + r.cap + ": " + c.what);
            folders f;
            const std::string plain = f.src.file(c.name);
            // Markers inside the document count only when the block has them too.
            const std::string bytes =
                compound_bytes(c.split_mark ? doc : std::string("a document without marks"), c.end_mark, c.split_mark);
            write_bytes(plain, bytes);
            cipher_options o;
            o.algo = r.algo;
            o.cap = r.cap;
            ASSERT_TRUE(write_cipher_file(plain, f.out.file("c1"), me.a, f.scratch.path(), o));
            const std::string before_id = "previous";
            // A known value beforehand shows afterwards whether the run touched the global.
            default_privkey_name = before_id;
            log.clear();
            decipher_state s;
            ASSERT_TRUE(do_decipher(s, wide(f.out.file("c1")), c.enforce)) << log.all();
            const bool compound = std::string(c.name) == "x.sf" && !c.enforce;
            // The older form counts as splittable too, because the one-marker split needs no end
            // mark.
            const bool splits = compound && c.split_mark;
            // The plain block road knows only the one-marker split.
            const bool plain_road = std::string(r.algo) == "aes" && !*r.cap;
            if (splits) {
                EXPECT_EQ(entries(f.out.path()), (std::vector<std::string>{"c1", "x", "x.ecsg"})) << log.all();
                EXPECT_EQ(read_bytes(f.out.file("x")), doc);
                const std::string sig = read_bytes(f.out.file("x.ecsg"));
                // rfind with position 0 tests for a prefix. What follows "sha4 " depends on which
                // split was used, so only the common beginning is compared.
                EXPECT_EQ(sig.rfind("Domnam: p256r1\n r: 1a2b\n s: 3c4d \nHash: sha4 ", 0), 0u);
                // The success message is missing only when a road that tries two markers has to
                // fall back on the older form. The plain block road uses the one-marker split for
                // both forms and gives the same message for both.
                const bool legacy = !c.end_mark && !plain_road;
                EXPECT_EQ(log.has("N:splitting successful!\n you may now check validity of the signature "
                                  "manually\nnot done automatically for security reasons:\nmust select public "
                                  "signer key with due awareness!!"),
                          !legacy)
                    << log.all();
            } else {
                // Kept whole: the compound itself, no empty document.
                std::vector<std::string> want = {"c1", c.name};
                // "X.SF" sorts before "c1" and "x.sf" after it, so the expected list cannot be
                // written in one fixed order.
                std::sort(want.begin(), want.end());
                EXPECT_EQ(entries(f.out.path()), want) << log.all();
                EXPECT_EQ(read_bytes(f.out.file(c.name)), bytes);
            }
            if (compound && !c.split_mark) {
                // Each road words its split failure differently; the text is chosen by road first
                // and by cap second.
                const char* failure = plain_road ? "T1:Warning, Splitmarker not found"
                                      : *r.cap   ? "N:sorry, could not split compound\n File might have been "
                                                   "damaged/tampered with in transit?"
                                                 : "N:sorry, couldn't split. Compound\nfile might have been "
                                                   "corrupted in transfer?";
                EXPECT_TRUE(log.has(failure)) << log.all();
            }
            // For a compound the key that deciphered it becomes the default, even when the split
            // failed. Any other file leaves the old default alone.
            EXPECT_EQ(default_privkey_name, compound ? cur_privkey.id : wxString(before_id));
        }
    }
}

// One decipher_state and one folder serve all the steps, so each run also meets what the previous
// one left: the restored "a.txt" of the first run is in the way of the second.
TEST(DecipherKeyLoop, IntrinsicFirstThenTypedKeys)
{
    decipher_session session;
    key_pair me;
    me.use();
    message_log log;
    scripted_answers answers;
    answers.install();
    folders f;
    write_bytes(f.src.file("a.txt"), "alpha");
    // "intrinsic": no question, only its own message before the road's.
    cipher_options o;
    o.cap = "intrinsic";
    ASSERT_TRUE(write_cipher_file(f.src.file("a.txt"), f.out.file("c1"), me.a, f.scratch.path(), o));
    decipher_state s;
    ASSERT_TRUE(do_decipher(s, wide(f.out.file("c1")), false));
    EXPECT_EQ(log.all(), "[T2:Appears to have intrinsic NADA-Cap :-)][T2:Plainfile restored successfully]");
    EXPECT_TRUE(answers.cap_shown.empty());
    // A wrong password comes back in the next question.
    o.cap = "right word";
    o.algo = "F_cnt_1d";
    ASSERT_TRUE(write_cipher_file(f.src.file("a.txt"), f.out.file("c2"), me.a, f.scratch.path(), o));
    answers.caps = {{"wrong word", false}, {"right word", false}};
    log.clear();
    // A user's file under the snippet's old fixed name is never written over.
    write_bytes(f.out.file("c2decap"), "the user's own");
    ASSERT_TRUE(do_decipher(s, wide(f.out.file("c2")), false)) << log.all();
    EXPECT_EQ(read_bytes(f.out.file("c2decap")), "the user's own");
    // The first question offers "intrinsic", which was tried without asking, and the second
    // returns the rejected word for correction. The right word is accepted and so appears in no
    // question.
    EXPECT_EQ(answers.cap_shown, (std::vector<std::string>{"intrinsic", "wrong word"}));
    EXPECT_TRUE(log.has("T3:attempt failed!\nTry again ?"));
    EXPECT_TRUE(log.has("T1:successful decapping!"));
    // The first run's copy was moved here by the second run; both hold the same bytes because both
    // ciphers were made from one plaintext.
    EXPECT_EQ(read_bytes(f.out.file("a.txt_old")), "alpha");
    EXPECT_EQ(read_bytes(f.out.file("a.txt")), "alpha");
    // Abort at once: nothing deciphered.
    answers.caps = {{"", false}};
    answers.cap_shown.clear();
    log.clear();
    EXPECT_FALSE(do_decipher(s, wide(f.out.file("c2")), false));
    EXPECT_EQ(log.lines().back(), "T3:Aborted, Do nothing!");
    // The same five names as before the aborted run: it neither restored a file nor left a snippet
    // of the cap attempt.
    EXPECT_EQ(entries(f.out.path()), (std::vector<std::string>{"a.txt", "a.txt_old", "c1", "c2", "c2decap"}));
}

// The reader is called on headers written by hand, with a single decipher_state for all of them.
// Values left over from one header would show up in the next case, and several checks depend on
// this.
TEST(DecipherHeader, ReaderCases)
{
    decipher_session session;
    key_pair me;
    me.use();
    message_log log;
    scripted_answers answers;
    answers.install();
    temp_dir dir;
    wxString bx, by;
    longnumber x(me.a.x), y(me.a.y);
    x.to_hex(bx, 0);
    y.to_hex(by, 0);
    const std::string point = "\n Bx: " + bx.utf8_string() + "\n By: " + by.utf8_string();
    decipher_state s;
    // Without "algo:": the default name, which no road takes.
    write_bytes(dir.file("four"), "kid: rcpt_01 domnam: p256r1" + point + " X:" + std::string(100, 'z'));
    EXPECT_TRUE(read_cipher_header(s, wide(dir.file("four"))));
    EXPECT_EQ(s.header_algo, "Csqdjv_3_7");
    EXPECT_EQ(log.all(), "[N:could not read Algorithm specifier\ntrying Csqdjv_3_7 as default]");
    log.clear();
    // Reading the header succeeds with the default name, so it is the driver that must stop when
    // no road accepts that algorithm.
    EXPECT_FALSE(do_decipher(s, wide(dir.file("four")), false));
    EXPECT_EQ(log.lines().back(), "T3:unknown algorithm, aborting!");
    // The hidden recipient.
    log.clear();
    write_bytes(dir.file("hidden"), "kid: xxx domnam: p256r1" + point + " algo: aes X:");
    EXPECT_TRUE(read_cipher_header(s, wide(dir.file("hidden"))));
    EXPECT_EQ(log.all(), "[N:Hidden recipient key ID in cipher!\n You must select presumed private key.]");
    // A coordinate without hex digits does not keep the last header's value.
    log.clear();
    write_bytes(dir.file("nohex"), "kid: rcpt_01 domnam: p256r1\n Bx: zz\n By: " + by.utf8_string() + " algo: aes X:");
    // The By here is valid and belongs to the Bx of the headers read before. Had the old Bx
    // survived, the point would lie on the curve and the header would be accepted.
    EXPECT_FALSE(read_cipher_header(s, wide(dir.file("nohex"))));
    EXPECT_TRUE(log.has("N:B not in elliptic curve\nmust load other domain!")) << log.all();
    // Without "By:": refused silently, the members as they were.
    log.clear();
    write_bytes(dir.file("three"), "kid: other domnam: p256r1\n Bx: " + bx.utf8_string() + " algo: aes X:");
    EXPECT_FALSE(read_cipher_header(s, wide(dir.file("three"))));
    EXPECT_EQ(log.all(), "");
    // The refused header named "other"; the ID from the last complete header must still be there.
    EXPECT_EQ(s.header_kid, "rcpt_01");
    // An over-long name is refused with the alert, not cut and not read.
    const std::string long_name = dir.path() + "/" + std::string(1001 - dir.path().size() - 1, 'n');
    // The path is built to be 1001 characters long whatever the folder is called: a folder of 20
    // characters, a slash and 980 times "n", for example.
    EXPECT_FALSE(read_cipher_header(s, wide(long_name)));
    EXPECT_EQ(log.all(), "[N:Alert! Filename excessively long\n truncating!\nmust check for malicious attack!]");
    // A FIFO is never opened (a read would hang).
    log.clear();
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(read_cipher_header(s, wide(dir.file("fifo"))));
    EXPECT_FALSE(do_decipher(s, wide(dir.file("fifo")), false));
    // The two calls together leave a single message, so one of them refuses without a word.
    EXPECT_EQ(log.all(), "[T3:file to decipher does not exist!\nDo Nothing.]");
}

// The cipher file is properly made for the start-up key and could be deciphered with it. The
// refusal must therefore come from the key being publicly known, on both roads and as the only
// message.
TEST(DecipherKey, PubliclyKnownKeysAreRefused)
{
    decipher_session session;
    message_log log;
    ell_privkey startup(startup_key_scalar, cur_domain, startup_key_label, startup_key_label);
    cur_privkey.assign(startup);
    ASSERT_TRUE(cur_privkey.publicly_known());
    for (const char* algo : {"aes", "chimera"}) {
        folders f;
        write_bytes(f.src.file("a.txt"), "alpha");
        cipher_options o;
        o.algo = algo;
        o.kid = startup_key_label;
        ASSERT_TRUE(write_cipher_file(f.src.file("a.txt"), f.out.file("c1"), startup.a, f.scratch.path(), o));
        log.clear();
        decipher_state s;
        EXPECT_FALSE(do_decipher(s, wide(f.out.file("c1")), false));
        EXPECT_EQ(log.all(), "[N:This private key is publicly known\nand cannot decipher.\nPlease load your own key.]");
        EXPECT_EQ(entries(f.out.path()), (std::vector<std::string>{"c1"}));
    }
}

TEST(DecipherOwnRoad, NoEndMarkWithin1000BytesStops)
{
    decipher_session session;
    key_pair me;
    me.use();
    message_log log;
    folders f;
    write_bytes(f.src.file("a.txt"), "alpha");
    // A Bx of 1000 digits (leading zeros) puts the end mark past byte 1000.
    wxString bx, by;
    longnumber x(me.a.x), y(me.a.y);
    x.to_hex(bx, 0);
    y.to_hex(by, 0);
    // Leading zeros leave the value of Bx as it was, so the point is still on the curve. With a
    // coordinate of 54 digits, for example, 946 zeros are added; the end mark then lies past byte
    // 1000 and only the distance can cause the refusal.
    const std::string head = "kid: rcpt_01 domnam: p256r1\n Bx: " + std::string(1000 - bx.length(), '0') +
                             bx.utf8_string() + "\n By: " + by.utf8_string() + " algo: G_wrb_8y X:";
    write_bytes(f.out.file("c1"), head + plain_bytes(2000, 1));
    decipher_state s;
    EXPECT_FALSE(do_decipher(s, wide(f.out.file("c1")), false));
    EXPECT_EQ(log.lines().back(), "T3:endmark not found!");
    EXPECT_EQ(entries(f.out.path()), (std::vector<std::string>{"c1"}));
}

// The flag tells the search whether to expect the 30 lead bytes. With it, offset 30 is tried first
// and then the offsets from 10 to 99; without it, a name right at the start counts as direct.
TEST(DecipherNameSearch, DirectOffsetsAndPasses)
{
    std::string token;
    const std::string lead(30, 'L');
    EXPECT_EQ(search_stored_name(lead + " fnam: a.txt   ", true, token), name_found::direct);
    EXPECT_EQ(token, "a.txt");
    // Elsewhere between 10 and 99: found by the offset search.
    EXPECT_EQ(search_stored_name(std::string(50, 'L') + " fnam: b.txt ", true, token), name_found::by_offset);
    EXPECT_EQ(token, "b.txt");
    // Before 10 in a later pass (no lead skipped): at 0 only.
    EXPECT_EQ(search_stored_name(" fnam: c.txt", false, token), name_found::direct);
    // The mark is at offset 5, neither at the start nor within the range of the offset search, so
    // nothing is found.
    EXPECT_EQ(search_stored_name("abcde fnam: d.txt", false, token), name_found::none);
    // Offset 100 is the first one past the range, and the name is not found although it is there.
    EXPECT_EQ(search_stored_name(std::string(100, 'L') + " fnam: e", true, token), name_found::none);
    EXPECT_EQ(search_stored_name("", true, token), name_found::none);
    // The token stops at 400 bytes.
    EXPECT_EQ(search_stored_name(lead + " fnam: " + std::string(500, 'n'), true, token), name_found::direct);
    EXPECT_EQ(token.size(), 400u);
}

namespace {

// d as the private key list stores it: enciphered under the store's test key.
std::string stored_scalar(const longnumber& d)
{
    // This must be the same key the store fixture uses; with another one load_private_key would
    // recover a different scalar.
    longnumber key(8);
    key.from_hex("5a5b5c5d5e5f606162636465666768696a6b6c6d");
    longnumber e(d);
    e.lonu_encipher(key, "Csqdjv_3_7");
    e.setsize(1);
    wxString out;
    e.to_hex(out, 0);
    return out.utf8_string();
}

} // namespace

// The test first loads a key straight from a locked list, then lets the driver fetch it when the
// file's ID contradicts the current key, and last checks that a session no longer logged in gets
// nothing.
TEST(DecipherStore, LoadPrivateKeyAndTheContradictingIds)
{
    key_pair me, other("someone_else");
    const std::string names = name_line_canonical("rcpt_01", "Rita_Recipient");
    // The wanted record comes second, after one whose scalar is not hexadecimal and after text
    // that belongs to no record. The lookup has to get past both.
    const std::string keys = private_record_canonical("garbage", "G", "p256r1", "zz") + "junk between records " +
                             private_record_canonical("rcpt_01", "Rita_Recipient", "p256r1", stored_scalar(me.d));
    key_store store(names, keys, "  ", "  ");
    decipher_session session;
    message_log log;
    scripted_answers answers;
    answers.install();
    // The cipher bytes are kept because loading must only read: even locking the same plaintext
    // again could change them.
    const std::string list_cipher = store.cipher(key_list::private_keys);
    decipher_state s;
    // Loaded: d, holder (blanks for "_"), domain, and the public point d*G.
    other.use();
    ASSERT_TRUE(load_private_key(s, "rcpt_01")) << log.all();
    EXPECT_EQ(cur_privkey.id, "rcpt_01");
    EXPECT_EQ(cur_privkey.name, "Rita Recipient");
    EXPECT_EQ(cur_privkey.domname, "p256r1");
    EXPECT_EQ(cur_privkey.d.compare(me.d), 0);
    // The record holds only the scalar, so the public point has to be computed while loading.
    // Comparing both coordinates checks that computation.
    EXPECT_EQ(cur_privkey.a.x.compare(me.a.x), 0);
    EXPECT_EQ(cur_privkey.a.y.compare(me.a.y), 0);
    EXPECT_EQ(s.work_privkey.id, "rcpt_01");
    EXPECT_EQ(default_privkey_name, "rcpt_01");
    EXPECT_TRUE(log.has("T3:sucessfully selected appropriate private key."));
    // Read only: the locked list is as it was, no plaintext left.
    EXPECT_EQ(store.cipher(key_list::private_keys), list_cipher);
    EXPECT_EQ(store.names(), store.four_at_rest());
    // Not there.
    log.clear();
    EXPECT_FALSE(load_private_key(s, "nobody"));
    EXPECT_EQ(log.all(), "[N:Key read Error!]");
    // A failed lookup must leave the key loaded before in place.
    EXPECT_EQ(cur_privkey.id, "rcpt_01");

    // A capped file for rcpt_01 while another key is current: "Ok" loads the claimed key.
    other.use();
    folders f;
    write_bytes(f.src.file("a.txt"), "alpha");
    cipher_options o;
    o.cap = "shared word";
    ASSERT_TRUE(write_cipher_file(f.src.file("a.txt"), f.out.file("c1"), me.a, f.scratch.path(), o));
    answers.caps = {{"shared word", false}};
    answers.user.yes("Contradicting IDs 8-O Try retreaving cipher claimed key?");
    log.clear();
    ASSERT_TRUE(do_decipher(s, wide(f.out.file("c1")), false)) << log.all();
    // No unused answer means that the question about the contradicting IDs was really asked;
    // without this check, a driver that skipped it would go unnoticed.
    EXPECT_EQ(answers.user.unused(), 0u);
    EXPECT_EQ(cur_privkey.id, "rcpt_01");
    EXPECT_EQ(read_bytes(f.out.file("a.txt")), "alpha");
    EXPECT_EQ(store.cipher(key_list::private_keys), list_cipher);

    // After a failed guard nothing reads a list.
    logged_in = 0;
    log.clear();
    bool closed = false;
    // The callback writes to a local variable by reference, so s must not call it once this test
    // has ended.
    s.request_close = [&] { closed = true; };
    EXPECT_FALSE(load_private_key(s, "rcpt_01"));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(log.has("T3:sucessfully selected appropriate private key."));
    EXPECT_EQ(store.names(), store.four_at_rest());
    // Both globals outlive the test and are put back, so the failed guard does not affect what
    // runs next in this process.
    quit_requested = 0;
    logged_in = 1;
}

// The other tests get header and body key from the same arithmetic that reads them, so a shared
// error could cancel out. Here openssl computes both points, and only the body is enciphered with
// the program's own code.
TEST(DecipherReference, OpensslScalarsDecipher)
{
    if (!have_command("openssl"))
        GTEST_SKIP() << "openssl missing";
    decipher_session session;
    key_pair me;
    me.use();
    message_log log;
    // Header point (k d) G and body key x(k G), both from openssl's text of the scalars.
    longnumber k(8);
    k.makerandom_below(cur_domain.q_modul);
    longnumber kd(k);
    // With A = d G, the header point k A equals (k d) G, so one scalar reduced modulo the group
    // order is enough. In small numbers, k = 3, d = 5 and order 7 give 15 mod 7 = 1.
    kd.multmodul_s(me.d, cur_domain.q_modul);
    std::string bx, by, rx, ry;
    ASSERT_TRUE(openssl_public_point(cur_domain, kd, bx, by));
    ASSERT_TRUE(openssl_public_point(cur_domain, k, rx, ry));
    for (const char* algo : {"aes", "G_wrb_8y"}) {
        SCOPED_TRACE(algo);
        folders f;
        write_bytes(f.src.file("ref.bin"), plain_bytes(5000, 11));
        const std::string cipher = f.out.file("c1");
        write_bytes(cipher, "kid: rcpt_01 domnam: p256r1\n Bx: " + bx + "\n By: " + by + " algo: " + algo + " X:");
        longnumber body(8);
        ASSERT_TRUE(body.from_hex(wide(rx)));
        // The number was made with room for 8 digits; it is brought down to its used length
        // because body.len is passed on as the key length.
        body.setsize(1);
        unsigned char lead[metainfo_lead_length];
        draw_metainfo_lead(lead);
        write_bytes(f.scratch.file("meta"), metainfo_block(lead, "ref.bin", 3));
        const ell_cipher_row* row = ell_cipher_row_of(algo);
        ASSERT_TRUE(encipher_append(wide(cipher), wide(f.scratch.file("meta")), wide(f.src.file("ref.bin")),
                                    body.digits, int(body.len), row->p, row->r, row->h, 1, algo, false));
        decipher_state s;
        ASSERT_TRUE(do_decipher(s, wide(cipher), false)) << log.all();
        EXPECT_EQ(read_bytes(f.out.file("ref.bin")), plain_bytes(5000, 11));
    }
}

// The driver must turn a name without a folder into a full path by the working directory, since
// the restored file goes into the cipher's folder.
TEST(DecipherNames, ABareNameInTheFieldIsMadeAbsolute)
{
    decipher_session session;
    key_pair me;
    me.use();
    message_log log;
    folders f;
    write_bytes(f.src.file("a.txt"), "alpha");
    cipher_options o;
    o.algo = "flightx";
    ASSERT_TRUE(write_cipher_file(f.src.file("a.txt"), f.out.file("c1"), me.a, f.scratch.path(), o));
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(f.out.path().c_str()), 0);
    decipher_state s;
    // The result is only stored here. The working directory belongs to the whole process, and a
    // failing ASSERT would leave the test at once, so the old directory is restored before the
    // result is judged.
    const bool ok = do_decipher(s, "c1", false);
    ASSERT_EQ(chdir(here), 0);
    ASSERT_TRUE(ok) << log.all();
    EXPECT_EQ(s.cipher_file, wide(f.out.file("c1")));
    EXPECT_EQ(read_bytes(f.out.file("a.txt")), "alpha");
}
