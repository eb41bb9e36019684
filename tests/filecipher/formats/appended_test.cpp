// Appended ciphers behind a clear header: round trips for the seven stream
// names with the parameters the public-key encipherment passes, the body
// against the whole-file body of the joined stream, the block-mode path, and
// what a failure leaves.
#include "filecipher/formats/appended.h"
#include "filecipher/formats/appended_cntmode.h"
#include "filecipher/modes/cntmode_workers.h"
#include "filecipher/decipher_file.h"
#include "tests/filecipher/appended_test_util.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives the enciphering and deciphering of a header and a plain file appended to a cipher file
// that already starts with clear text. The tests write the inputs into temporary folders, append,
// and read back from the offset where the clear text ends, either into a given output name or,
// with an empty one, under the name stored in the header. Results are compared byte for byte, and
// folder listings show whether an intermediate stayed behind. The key is shared and constant; the
// worker start fault is global state that a test has to switch off again.
const std::string key = pattern_bytes(64, 77);
const unsigned char* k = reinterpret_cast<const unsigned char*>(key.data());
const int kl = int(key.size());
const std::string clear_header = "elliptic clear header: recipient, curve, nonce ... X:";

// Declared at the top of a test that sets the fault, so that the fault is switched off also when
// an ASSERT leaves the test early. Otherwise later tests in the same process would run with it.
struct fault_reset {
    ~fault_reset() { set_cntmode_worker_start_fault(-1); }
};

std::string header_of_length(size_t length, uint32_t seed)
{
    // The shortest header for this name is measured first and the rest is made up with extra
    // bytes: if it had 50 bytes, a wanted length of 60 would ask for 10 more. A length below the
    // shortest gives the shortest header, which the caller's size check then catches.
    const std::string base = first_level_header("doc file.txt", 0, seed);
    if (length <= base.size())
        return base;
    return first_level_header("doc file.txt", length - base.size(), seed);
}

} // namespace

TEST(appended, round_trips_for_every_name_and_layout)
{
    message_log log;
    uint32_t seed = 100;
    for (const appended_name& c : appended_names()) {
        const size_t h = size_t(c.h);
        // Each pair is header length and plain length, and L is their sum; n counts the whole
        // blocks of h bytes in it. With h = 480 the row "n = 4" has a header of 70 and a plain
        // file of 1857 bytes: 1927 = 4 * 480 + 7. The marker rows move the end of the header
        // instead: 2h + 50 = 1010 puts it 50 bytes into block 2, counted from 0.
        const std::vector<std::pair<std::string, std::pair<size_t, size_t>>> cases = {
            {"L < h", {60, 10}},
            {"L = 3h", {60, 3 * h - 60}},
            {"n = 4", {70, 4 * h + 7 - 70}},
            {"n = 5", {70, 5 * h + 1 - 70}},
            {"n = 8", {90, 8 * h + 100 - 90}},
            {"n = 9, marker in block 2 of the first group", {2 * h + 50, 9 * h + 3 - (2 * h + 50)}},
            {"marker ends block 0", {h, 6 * h + 11 - h}},
            {"marker across blocks 0 and 1", {h + 1, 2 * h}},
            {"empty plain file", {80, 0}},
        };
        for (const auto& lc : cases) {
            SCOPED_TRACE(std::string(c.name) + ": " + lc.first);
            // Sources and cipher lie in separate folders, so the listing of dst shows just the
            // cipher and what deciphering made.
            temp_dir src, dst;
            // The seed moves on for header and plain text alike, so no two cases share their
            // input.
            const std::string header = header_of_length(lc.second.first, seed++);
            ASSERT_EQ(header.size(), lc.second.first);
            const std::string plain = pattern_bytes(lc.second.second, seed++);
            write_bytes(src.file("s2nd_header"), header);
            write_bytes(src.file("doc file.txt"), plain);
            const std::string cipher = dst.file("doc.ecry");
            write_bytes(cipher, clear_header);
            log.clear();
            ASSERT_TRUE(encipher_append(cipher, src.file("s2nd_header"), src.file("doc file.txt"), k, kl, c.p, c.r,
                                        c.h, 1, c.name, true))
                << log.all();
            const std::string written = read_bytes(cipher);
            // A stream body is one IV block of h bytes and then as many bytes as went in, without
            // padding. With h = 480, a header of 60 and a plain file of 10 bytes it grows by 550.
            ASSERT_EQ(written.size(), clear_header.size() + h + header.size() + plain.size());
            EXPECT_EQ(written.substr(0, clear_header.size()), clear_header);
            // The body is the whole-file body of the joined stream: the whole-file
            // reader of the name recovers the IV and rebuilds the keystream.
            const stream_name whole{c.name, c.suffix, c.h};
            // A fault shared by the appending writer and its own reader would pass a round trip.
            // This reading goes through the whole-file routine, which has to start behind the
            // clear header and gives back header and plain text as one piece.
            ASSERT_TRUE(decipher_by(whole, cipher, src.file("joined"), key, false, 2, c.r,
                                    uint32_t(clear_header.size())));
            EXPECT_EQ(read_bytes(src.file("joined")), header + plain);
            // Back under its stored name, in the cipher file's folder.
            wxString out;
            ASSERT_TRUE(decipher_appended(uint32_t(clear_header.size()), cipher, out, k, kl, c.p, c.r, c.h, 1,
                                          c.name, true))
                << log.all();
            // The blank in "doc file.txt" comes back as an underscore.
            EXPECT_EQ(out.utf8_string(), dst.file("doc_file.txt"));
            EXPECT_EQ(read_bytes(dst.file("doc_file.txt")), plain);
            // Deciphering must leave the cipher file's bytes alone; the same file is read once
            // more below.
            EXPECT_EQ(read_bytes(cipher), written);
            EXPECT_EQ(folder_entries(dst.path()), (std::vector<std::string>{"doc.ecry", "doc_file.txt"}));
            // A given output name is used as it stands, replacing what is there.
            write_bytes(dst.file("chosen"), "old contents");
            wxString chosen = dst.file("chosen");
            ASSERT_TRUE(decipher_appended(uint32_t(clear_header.size()), cipher, chosen, k, kl, c.p, c.r, c.h, 1,
                                          c.name, false));
            EXPECT_EQ(chosen.utf8_string(), dst.file("chosen"));
            // For these stream names a chosen output gets the plain file without its header. The
            // block-mode names further down put both into it.
            EXPECT_EQ(read_bytes(dst.file("chosen")), plain);
            EXPECT_EQ(folder_entries(dst.path()), (std::vector<std::string>{"chosen", "doc.ecry", "doc_file.txt"}));
            // The log was cleared before enciphering, so this covers the append and both ways of
            // reading.
            EXPECT_TRUE(log.lines().empty()) << log.all();
        }
    }
}

TEST(appended, both_files_empty_append_only_the_iv_block)
{
    message_log log;
    for (const appended_name& c : appended_names()) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir.file("h"), "");
        write_bytes(dir.file("p"), "");
        write_bytes(dir.file("c"), clear_header);
        ASSERT_TRUE(encipher_append(dir.file("c"), dir.file("h"), dir.file("p"), k, kl, c.p, c.r, c.h, 1, c.name,
                                    false));
        // With no input there is still an IV block, so the file grows by h bytes and by nothing
        // else.
        EXPECT_EQ(read_bytes(dir.file("c")).size(), clear_header.size() + size_t(c.h));
        // Nothing to read a name from: 0, and nothing named.
        wxString out;
        log.clear();
        EXPECT_FALSE(decipher_appended(uint32_t(clear_header.size()), dir.file("c"), out, k, kl, c.p, c.r, c.h, 1,
                                       c.name, false));
        EXPECT_TRUE(out.empty());
        // The IV is there but no byte follows it, so it is the name scan that fails.
        EXPECT_NE(log.all().find("Error could not read plain filename"), std::string::npos) << log.all();
    }
}

TEST(appended, threaded_and_plain_routines_write_and_read_alike)
{
    // "F_cnt_1d" is 13 in the threaded writer and 10 elsewhere: the same bytes.
    message_log log;
    temp_dir dir;
    // Each name goes through all four pairings of threaded and plain writer and reader; a
    // difference in block numbering or key stream between the two kinds would show in the mixed
    // pairs.
    for (const char* name : {"F_cnt_1c", "F_cnt_1d", "G_wrb_8y", "flight", "flightx"}) {
        SCOPED_TRACE(name);
        const std::string header = first_level_header("twin.bin", 700, 5);
        // 11 * 480 + 5 = 5285 bytes: eleven blocks and a short rest, besides the header.
        const std::string plain = pattern_bytes(11 * 480 + 5, 6);
        write_bytes(dir.file("h"), header);
        write_bytes(dir.file("p"), plain);
        for (bool threaded_writer : {true, false}) {
            // Written anew for each writer, since appending would otherwise put the second cipher
            // behind the first.
            write_bytes(dir.file("c"), clear_header);
            ASSERT_TRUE(threaded_writer
                            ? encipher_append_cntmode_mt(dir.file("c"), dir.file("h"), dir.file("p"), k, kl, 3, 480, 2,
                                                         name, false)
                            : encipher_append_cntmode(dir.file("c"), dir.file("h"), dir.file("p"), k, kl, 3, 480, 2,
                                                      name, false));
            for (bool threaded_reader : {true, false}) {
                // A filled out selects that file, so the stored name "twin.bin" plays no part
                // here.
                wxString out = dir.file("o");
                ASSERT_TRUE(threaded_reader ? decipher_appended_cntmode_mt(uint32_t(clear_header.size()), dir.file("c"),
                                                                           out, k, kl, 3, 480, 2, name, false)
                                            : decipher_appended_cntmode(uint32_t(clear_header.size()), dir.file("c"),
                                                                        out, k, kl, 3, 480, 2, name, false));
                EXPECT_EQ(read_bytes(dir.file("o")), plain);
            }
        }
    }
    EXPECT_TRUE(log.lines().empty()) << log.all();
}

TEST(appended, raw_iv_block_with_e_zero)
{
    temp_dir dir;
    write_bytes(dir.file("h"), first_level_header("x", 1, 3));
    write_bytes(dir.file("p"), pattern_bytes(1000, 4));
    // The clear part is empty, so both readers below start at offset 0.
    write_bytes(dir.file("c"), "");
    // The last number before the name is e. Writer and both readers are given 0 alike.
    ASSERT_TRUE(encipher_append_cntmode(dir.file("c"), dir.file("h"), dir.file("p"), k, kl, 0, 128, 0, "threefish",
                                        false));
    const stream_name whole{"threefish", "_tf", 128};
    ASSERT_TRUE(decipher_by(whole, dir.file("c"), dir.file("o"), key, false, 0, 0, 0));
    EXPECT_EQ(read_bytes(dir.file("o")), read_bytes(dir.file("h")) + read_bytes(dir.file("p")));
    wxString out;
    // out is empty, so the plain file lands under its stored name "x" beside the cipher.
    ASSERT_TRUE(decipher_appended_cntmode(0, dir.file("c"), out, k, kl, 0, 128, 0, "threefish", false));
    EXPECT_EQ(read_bytes(dir.file("x")), pattern_bytes(1000, 4));
}

TEST(appended, block_mode_names)
{
    message_log log;
    // block is the cipher block in bytes, twice h in these three rows: 8 and 16, 65 and 130, 26
    // and 52.
    struct block_case {
        const char* name;
        int p, r, h;
        size_t block;
    };
    for (const block_case& c : {block_case{"aes", 4, 2, 8, 16}, block_case{"Csqdjv_3_7", 4, 2, 65, 130},
                                block_case{"Tolvas_lc", 4, 3, 26, 52}}) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        const std::string header = first_level_header("block doc.pdf", 9, 8);
        const std::string plain = pattern_bytes(3000, 9);
        write_bytes(dir.file("h"), header);
        write_bytes(dir.file("p"), plain);
        write_bytes(dir.file("c"), clear_header);
        ASSERT_TRUE(encipher_append(dir.file("c"), dir.file("h"), dir.file("p"), k, kl, c.p, c.r, c.h, 1, c.name,
                                    false))
            << log.all();
        const size_t s = header.size() + plain.size();
        // The body has room for the payload and 50 more bytes, rounded up to whole blocks. For
        // "aes" and a payload of 3200 bytes that is (3200 + 50 + 15) / 16 = 204 blocks, or 3264
        // bytes.
        const size_t blocks = (s + 50 + c.block - 1) / c.block;
        const std::string written = read_bytes(dir.file("c"));
        ASSERT_EQ(written.size(), clear_header.size() + blocks * c.block);
        EXPECT_EQ(written.substr(0, clear_header.size()), clear_header);
        // The size header states header plus plain: exactly both files' bytes come back.
        ASSERT_TRUE(decipher_file(int32_t(clear_header.size()), dir.file("c"), dir.file("joined"), k, kl, c.p, c.r,
                                  c.h, 1, c.name, false));
        EXPECT_EQ(read_bytes(dir.file("joined")), header + plain);
        // A given name gets the whole payload; an empty one the plain file under its stored name.
        wxString given = dir.file("payload");
        ASSERT_TRUE(decipher_appended(uint32_t(clear_header.size()), dir.file("c"), given, k, kl, c.p, c.r, c.h, 1,
                                      c.name, false));
        EXPECT_EQ(read_bytes(dir.file("payload")), header + plain);
        wxString out;
        ASSERT_TRUE(decipher_appended(uint32_t(clear_header.size()), dir.file("c"), out, k, kl, c.p, c.r, c.h, 1,
                                      c.name, false));
        EXPECT_EQ(out.utf8_string(), dir.file("block_doc.pdf"));
        EXPECT_EQ(read_bytes(dir.file("block_doc.pdf")), plain);
        // The full listing also shows that neither way of reading left an intermediate.
        EXPECT_EQ(folder_entries(dir.path()),
                  (std::vector<std::string>{"block_doc.pdf", "c", "h", "joined", "p", "payload"}));
        // A wrong key: the message, and no file made.
        const std::string other = pattern_bytes(64, 78);
        log.clear();
        wxString none;
        // Unlike a stream name, a block-mode name notices the wrong key while deciphering, before
        // any stored name is looked for.
        EXPECT_FALSE(decipher_appended(uint32_t(clear_header.size()), dir.file("c"), none, reinterpret_cast<const unsigned char*>(other.data()), kl, c.p, c.r, c.h, 1, c.name, false));
        EXPECT_TRUE(log.has("T1:deciphering failed!\nRemoving broken intermediate. ")) << log.all();
        EXPECT_EQ(folder_entries(dir.path()),
                  (std::vector<std::string>{"block_doc.pdf", "c", "h", "joined", "p", "payload"}));
        // Both files empty: the six-byte size header in one block (four for "aes").
        write_bytes(dir.file("e1"), "");
        write_bytes(dir.file("e2"), "");
        write_bytes(dir.file("c2"), "abc");
        ASSERT_TRUE(encipher_append(dir.file("c2"), dir.file("e1"), dir.file("e2"), k, kl, c.p, c.r, c.h, 1, c.name,
                                    false));
        // For "aes" (50 + 15) / 16 gives 4 blocks, so the file has 3 + 64 = 67 bytes. The larger
        // blocks of 130 and 52 bytes hold it in one.
        EXPECT_EQ(read_bytes(dir.file("c2")).size(), 3 + ((50 + c.block - 1) / c.block) * c.block);
    }
}

TEST(appended, refusals_leave_the_cipher_file_as_it_was)
{
    message_log log;
    fault_reset reset;
    temp_dir dir;
    write_bytes(dir.file("h"), first_level_header("f", 3, 1));
    write_bytes(dir.file("p"), pattern_bytes(12 * 480, 2));
    write_bytes(dir.file("c"), clear_header);
    struct refusal {
        const char* what;
        std::string cipher, header, plain, name;
        int h;
        std::string message;
        bool threaded;
    };
    // The first three rows fix the order of the checks. In the first none of the files exists and
    // just the cipher file is reported; in the second the header is reported before the plain
    // file. "threefish" is unknown to the threaded writer, while the plain one takes the name and
    // objects to 512 as its block length.
    const std::vector<refusal> table = {
        {"no cipher file", dir.file("none"), dir.file("none2"), dir.file("none3"), "F_cnt_1c", 480,
         "T2:File to append cipher to does not exist!!\nAborting.", true},
        {"no header file", dir.file("c"), dir.file("none2"), dir.file("none3"), "F_cnt_1c", 480,
         "T2:File for first level header does not exist!!\nAborting.", true},
        {"no plain file", dir.file("c"), dir.file("h"), dir.file("none3"), "F_cnt_1c", 480,
         "T2:Plainfile does not exist!!\nAborting.", true},
        {"unknown name, threaded", dir.file("c"), dir.file("h"), dir.file("p"), "threefish", 128,
         "N:Error! \nunknown primary algo in countermode enciphering", true},
        {"chimera at 480", dir.file("c"), dir.file("h"), dir.file("p"), "chimera", 480,
         "T10:blocklength error  in chimera call", false},
        {"threefish at 512", dir.file("c"), dir.file("h"), dir.file("p"), "threefish", 512,
         "T10:blocklength error  in threefish call", false},
    };
    for (const refusal& r : table) {
        SCOPED_TRACE(r.what);
        log.clear();
        // Both routines take r = 3 and e = 2; the row chooses the routine, the name and h.
        EXPECT_FALSE(r.threaded ? encipher_append_cntmode_mt(r.cipher, r.header, r.plain, k, kl, 3, r.h, 2, r.name, false)
                                : encipher_append_cntmode(r.cipher, r.header, r.plain, k, kl, 3, r.h, 2, r.name, false));
        EXPECT_EQ(log.all(), "[" + r.message + "]");
        // Compared after each row, because all rows but the first name the same file and a stray
        // byte would carry over into the next.
        EXPECT_EQ(read_bytes(dir.file("c")), clear_header);
    }
    log.clear();
    EXPECT_FALSE(encipher_append(dir.file("c"), dir.file("h"), dir.file("p"), k, kl, 4, 2, 65, 1, "no such", false));
    EXPECT_EQ(log.all(), "[N:unknown algorithm! \n aborting (1)]");
    // Only the refusal is checked at this point. That the file kept its bytes shows in the first
    // comparison of the loop below.
    EXPECT_FALSE(encipher_append(dir.file("c"), dir.file("h"), dir.file("p"), k, kl, 4, 2, 25, 1, "Tolvas_l", false));
    // A worker that cannot start midway: the cipher file is cut back.
    for (int bad = 0; bad < cntmode_workers::count; ++bad) {
        // The fault is tried on each worker in turn, so the failure comes with none, some or all
        // but one of the others started before it.
        set_cntmode_worker_start_fault(bad);
        log.clear();
        EXPECT_FALSE(encipher_append(dir.file("c"), dir.file("h"), dir.file("p"), k, kl, 4, 3, 480, 1, "F_cnt_1c", false));
        EXPECT_NE(log.all().find("Can't create the thread!"), std::string::npos);
        // Bytes may have been appended by the time a worker fails, so the file must be back at its
        // old length and contents.
        EXPECT_EQ(read_bytes(dir.file("c")), clear_header);
    }
    // Switched off by hand, so that the next refusal comes from its own cause and not from a
    // worker.
    set_cntmode_worker_start_fault(-1);
    // A keystream that cannot be made (h 1, no key, e 0): cut back as well.
    EXPECT_FALSE(encipher_append_cntmode(dir.file("c"), dir.file("h"), dir.file("p"), nullptr, 0, 3, 1, 0, "F_cnt_1c", false));
    EXPECT_EQ(read_bytes(dir.file("c")), clear_header);
    // A refused append leaves no helper file beside the three that the test made.
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"c", "h", "p"}));
}

TEST(appended, failed_decipherment_leaves_no_intermediate)
{
    message_log log;
    fault_reset reset;
    temp_dir dir;
    write_bytes(dir.file("h"), first_level_header("f", 3, 1));
    write_bytes(dir.file("p"), pattern_bytes(12 * 480, 2));
    write_bytes(dir.file("c"), clear_header);
    ASSERT_TRUE(encipher_append(dir.file("c"), dir.file("h"), dir.file("p"), k, kl, 4, 3, 480, 1, "F_cnt_1c", false));
    const uint32_t at = uint32_t(clear_header.size());
    // Taken after the append, as the state that each failure below has to restore.
    const std::vector<std::string> before = folder_entries(dir.path());
    for (int bad = 0; bad < cntmode_workers::count; ++bad) {
        set_cntmode_worker_start_fault(bad);
        // A fresh empty name for each attempt: the stored name is asked for and no path is carried
        // over.
        wxString out;
        EXPECT_FALSE(decipher_appended(at, dir.file("c"), out, k, kl, 4, 3, 480, 1, "F_cnt_1c", false));
        // The deciphered pieces go through intermediate files, which have to be gone again
        // whichever worker failed.
        EXPECT_EQ(folder_entries(dir.path()), before);
    }
    set_cntmode_worker_start_fault(-1);
    struct refusal {
        const char* what;
        uint32_t offset;
        const char* name;
        int h;
        std::string message;
    };
    // In the first row the offset leaves 100 bytes up to the end of the file, too few for an IV
    // block of 480. The others stop at the name or the block length.
    const std::vector<refusal> table = {
        {"IV beyond the end", uint32_t(read_bytes(dir.file("c")).size()) - 100, "flight", 480,
         "[T5:Error, couldn't get IV]"},
        {"chimera at 480", at, "chimera", 480, "[T10:blocklength error  in chimera call]"},
        {"threefish at 512", at, "threefish", 512, "[T10:blocklength error  in threefish call]"},
        {"unknown name", at, "nothing", 480, "[N:unknown algorithm! \n aborting (2)]"},
    };
    for (const refusal& r : table) {
        SCOPED_TRACE(r.what);
        log.clear();
        wxString out;
        EXPECT_FALSE(decipher_appended_cntmode(r.offset, dir.file("c"), out, k, kl, 3, r.h, 2, r.name, false));
        // Compared as a whole, so a second message after the first would fail the test as well.
        EXPECT_EQ(log.all(), r.message);
        EXPECT_EQ(folder_entries(dir.path()), before);
    }
    wxString out;
    log.clear();
    EXPECT_FALSE(decipher_appended_cntmode_mt(at, dir.file("nope"), out, k, kl, 3, 480, 2, "F_cnt_1c", false));
    EXPECT_EQ(log.all(), "[T2:Cipherfile does not exist!!\nAborting.]");
    // The cipher file named as the output: refused, the cipher file kept.
    wxString self = dir.file("c");
    const std::string cipher = read_bytes(dir.file("c"));
    // Writing here would destroy the input while it is being read, so the bytes are compared with
    // a copy taken before the call.
    EXPECT_FALSE(decipher_appended(at, dir.file("c"), self, k, kl, 4, 3, 480, 1, "F_cnt_1c", false));
    EXPECT_EQ(read_bytes(dir.file("c")), cipher);
}

TEST(appended, progress_window)
{
    message_log log;
    // Collects the windows and their values in static members; with this setting the recorded text
    // ends in the maximum, here 100.
    progress_log boxes(box_text::with_maximum);
    temp_dir dir;
    write_bytes(dir.file("h"), first_level_header("f", 3, 1));
    write_bytes(dir.file("p"), pattern_bytes(20 * 128, 2));
    write_bytes(dir.file("c"), "");
    ASSERT_TRUE(encipher_append(dir.file("c"), dir.file("h"), dir.file("p"), k, kl, 0, 0, 128, 1, "threefish", true));
    wxString out;
    // The last argument is false here and true for enciphering, yet a window is expected from
    // both.
    ASSERT_TRUE(decipher_appended(0, dir.file("c"), out, k, kl, 0, 0, 128, 1, "threefish", false));
    EXPECT_EQ(progress_log::boxes, (std::vector<std::string>{"Enciphering Progress|Computer is working hard :-)|100",
                                                             "Deciphering Progress|Computer is working hard :-)|100"}));
    // back() on an empty vector is undefined, so an empty list has to end the test first.
    ASSERT_FALSE(progress_log::values.empty());
    EXPECT_EQ(progress_log::values.back(), 100);
}

TEST(appended, block_mode_uses_no_fixed_intermediate)
{
    // A "dummy" of the user's in the working directory is neither written nor removed.
    message_log log;
    temp_dir dir, work;
    char saved[4096];
    // The working directory belongs to the whole process. It is saved here, and changed only if
    // saving it worked.
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    write_bytes(work.file("dummy"), "the user's dummy");
    write_bytes(dir.file("h"), first_level_header("named.bin", 1, 2));
    write_bytes(dir.file("p"), pattern_bytes(999, 3));
    write_bytes(dir.file("c"), clear_header);
    const uint32_t at = uint32_t(clear_header.size());
    // From here to the change back the checks are EXPECTs: an ASSERT would leave the test with the
    // process still in the temporary folder.
    EXPECT_TRUE(encipher_append(dir.file("c"), dir.file("h"), dir.file("p"), k, kl, 4, 2, 8, 1, "aes", false));
    wxString out;
    EXPECT_TRUE(decipher_appended(at, dir.file("c"), out, k, kl, 4, 2, 8, 1, "aes", false));
    const std::string other = pattern_bytes(64, 79);
    wxString none;
    // The wrong key takes the path that removes a broken intermediate, the one that could hit the
    // user's "dummy".
    EXPECT_FALSE(decipher_appended(at, dir.file("c"), none, reinterpret_cast<const unsigned char*>(other.data()), kl, 4,
                                   2, 8, 1, "aes", false));
    EXPECT_EQ(chdir(saved), 0);
    EXPECT_EQ(read_bytes(work.file("dummy")), "the user's dummy");
    EXPECT_EQ(folder_entries(work.path()), (std::vector<std::string>{"dummy"}));
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"c", "h", "named.bin", "p"}));
    // The restored plaintext is the user's alone.
    struct stat st;
    ASSERT_EQ(stat(dir.file("named.bin").c_str(), &st), 0);
    // The mask keeps the nine permission bits: 0600 lets the owner read and write and gives group
    // and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
