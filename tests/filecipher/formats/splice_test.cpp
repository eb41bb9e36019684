// Splicing files behind a terminator, finding the terminator again, and
// cutting a file at an offset.
#include "core/files/staged_output.h"
#include "filecipher/formats/file_tail.h"
#include "filecipher/formats/splice.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// splice_files_term writes the pilot, the terminator in UTF-8, count filler bytes and then the
// trailing file; splice_files joins the two files with nothing between.
TEST(splice, pieces_byte_for_byte)
{
    message_log log;
    temp_dir dir;
    struct splice_case {
        std::string pilot, trailing, terminator;
        int count;
    };
    const std::string tail = pattern_bytes(70000, 3); // more than one copy step
    // The sig block case has 9 + 14 bytes of head, 33 of filler and 5 of trailing, 61 in all, with
    // the trailing part starting at 56. In the last case the terminator is 6 bytes for 5
    // characters, and the head is counted in bytes: 1 + 6 = 7.
    for (const splice_case& c : {splice_case{"header line\n", tail, "end_header_info::", 0},
                                 splice_case{"", tail, "end_header_info::", 0},
                                 splice_case{"pilot", "", "split_here:", 0},
                                 splice_case{"pilot", "trailing", "", 0},
                                 splice_case{"", "", "", 0},
                                 splice_case{"sig block", "stamp", "\n\nstamp_data: ", 33},
                                 splice_case{"a", "b", "caf\xc3\xa9:", 5}}) {
        SCOPED_TRACE(c.terminator + " " + std::to_string(c.count));
        write_bytes(dir.file("pilot"), c.pilot);
        write_bytes(dir.file("trailing"), c.trailing);
        // The long target of the first cases is still there when the shorter ones run, so the
        // exact size below also shows that nothing of the old content remains.
        ASSERT_TRUE(splice_files_term(dir.file("pilot"), dir.file("trailing"), dir.file("target"),
                                      wxString::FromUTF8(c.terminator), c.count));
        const std::string got = read_bytes(dir.file("target"));
        const size_t head = c.pilot.size() + c.terminator.size();
        ASSERT_EQ(got.size(), head + size_t(c.count) + c.trailing.size());
        EXPECT_EQ(got.substr(0, head), c.pilot + c.terminator);
        EXPECT_EQ(got.substr(head + size_t(c.count)), c.trailing);
        ASSERT_TRUE(splice_files(dir.file("pilot"), dir.file("trailing"), dir.file("plain_target")));
        EXPECT_EQ(read_bytes(dir.file("plain_target")), c.pilot + c.trailing);
    }
    // Filler bytes are drawn afresh each time.
    write_bytes(dir.file("pilot"), "");
    // With both inputs and the terminator empty, each target holds its 64 filler bytes and nothing
    // else, so a difference can come only from them.
    write_bytes(dir.file("trailing"), "");
    ASSERT_TRUE(splice_files_term(dir.file("pilot"), dir.file("trailing"), dir.file("f1"), "", 64));
    ASSERT_TRUE(splice_files_term(dir.file("pilot"), dir.file("trailing"), dir.file("f2"), "", 64));
    EXPECT_NE(read_bytes(dir.file("f1")), read_bytes(dir.file("f2")));
    EXPECT_TRUE(log.lines().empty()) << log.all();
    EXPECT_EQ(folder_entries(dir.path()),
              (std::vector<std::string>{"f1", "f2", "pilot", "plain_target", "target", "trailing"}));
}

TEST(splice, the_trailing_file_from_an_offset)
{
    message_log log;
    temp_dir dir;
    const std::string tail = pattern_bytes(300000, 4); // more than one copy step
    write_bytes(dir.file("pilot"), "head\n");
    write_bytes(dir.file("trailing"), tail);
    // The offset skips bytes of the trailing file only. An offset at its end or beyond it, here
    // 300000 and 300007, is no error and gives an empty rest.
    for (uint64_t offset : {uint64_t(0), uint64_t(1), uint64_t(1999), uint64_t(262145), uint64_t(tail.size()),
                            uint64_t(tail.size() + 7)}) {
        SCOPED_TRACE(offset);
        ASSERT_TRUE(splice_files_term(dir.file("pilot"), dir.file("trailing"), dir.file("target"), "::", 3, offset));
        const std::string got = read_bytes(dir.file("target"));
        // substr throws when the offset is greater than the size, so the case past the end needs
        // its own branch.
        const std::string rest = offset < tail.size() ? tail.substr(size_t(offset)) : std::string();
        // 5 bytes of pilot, 2 of terminator and 3 of filler put the rest at 10; bytes 7 to 9 are
        // filler, differ from run to run and go unchecked.
        ASSERT_EQ(got.size(), 5 + 2 + 3 + rest.size());
        EXPECT_EQ(got.substr(0, 7), "head\n::");
        EXPECT_EQ(got.substr(10), rest);
    }
    EXPECT_TRUE(log.lines().empty()) << log.all();
}

// A body written behind room left for its header: the room reads as zeros
// until filled, the body lies behind it, and a discarded file leaves nothing.
TEST(staged_output, room_before_the_body)
{
    temp_dir dir;
    write_bytes(dir.file("source"), "s");
    const std::string body = pattern_bytes(100000, 5);
    {
        staged_output out;
        ASSERT_TRUE(out.open(dir.file("target"), dir.file("source"), 1234));
        ASSERT_TRUE(out.write(body.data(), body.size()));
        ASSERT_TRUE(out.commit());
    }
    EXPECT_EQ(read_bytes(dir.file("target")), std::string(1234, '\0') + body);
    {
        staged_output out;
        ASSERT_TRUE(out.open(dir.file("other"), dir.file("source"), 77));
        ASSERT_TRUE(out.write(body.data(), body.size()));
        out.discard();
    }
    // The output naming its source is still refused.
    staged_output same;
    EXPECT_FALSE(same.open(dir.file("source"), dir.file("source"), 10));
    // The discarded name "other" is absent, and so is a work file of either writer.
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"source", "target"}));
}

TEST(splice, failures_leave_the_target_as_it_was)
{
    message_log log;
    temp_dir dir;
    write_bytes(dir.file("pilot"), "pilot bytes");
    write_bytes(dir.file("target"), "the old target");
    struct failure {
        std::string pilot, trailing, target, message;
    };
    // The first two fail on an input while an old target exists, which must survive; the third
    // names a folder that does not exist, so the target itself cannot be opened.
    for (const failure& f : {failure{dir.file("none"), dir.file("pilot"), dir.file("target"), "[N:pilotfile could not be opened]"},
                             failure{dir.file("pilot"), dir.file("none"), dir.file("target"), "[N:trailing file could not be opened]"},
                             failure{dir.file("pilot"), dir.file("pilot"), dir.file("nofolder/t"), "[N:targetfile could not be opened]"}}) {
        SCOPED_TRACE(f.message);
        for (bool term : {true, false}) {
            log.clear();
            EXPECT_FALSE(term ? splice_files_term(f.pilot, f.trailing, f.target, "::", 3)
                              : splice_files(f.pilot, f.trailing, f.target));
            EXPECT_EQ(log.all(), f.message);
            EXPECT_EQ(read_bytes(dir.file("target")), "the old target");
        }
    }
    // The target naming one of its own inputs is refused, the input kept.
    EXPECT_FALSE(splice_files(dir.file("pilot"), dir.file("target"), dir.file("target")));
    EXPECT_FALSE(splice_files(dir.file("target"), dir.file("pilot"), dir.file("target")));
    EXPECT_EQ(read_bytes(dir.file("target")), "the old target");
    // A FIFO is not read (it would stall the call).
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    log.clear();
    EXPECT_FALSE(splice_files(dir.file("fifo"), dir.file("pilot"), dir.file("target")));
    EXPECT_EQ(log.all(), "[N:pilotfile could not be opened]");
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"fifo", "pilot", "target"}));
}

// On success pos is the offset just behind the terminator. The limit bounds where a match may
// start, not where it may end.
TEST(seekterm, as_a_table)
{
    message_log log;
    temp_dir dir;
    struct seek_case {
        const char* what;
        std::string file, terminator;
        unsigned limit;
        bool found;
        int pos;
    };
    const std::string filler(1000, 'x');
    // A match starting at 999 passes a limit of 1000 and may run beyond it, to 999 + 17 = 1016;
    // one starting at 1000 does not. Offset 0 is tried even at limit 0. In "aaab" the match for
    // "aab" starts at 1 and ends at 4, so a search that gave up both matched letters on a mismatch
    // would miss it. The byte E9 compares as a question mark, and the last terminator is not found
    // although the file holds its very bytes.
    const std::vector<seek_case> table = {
        {"at the start", "end_header_info::rest", "end_header_info::", 2000, true, 17},
        {"at the start, limit 0", "X:rest", "X:", 0, true, 2},
        {"not at the start, limit 0", "aX:rest", "X:", 0, false, 0},
        {"starts at limit - 1", filler.substr(0, 999) + "X:", "X:", 1000, true, 1001},
        {"starts at limit", filler + "X:", "X:", 1000, false, 0},
        {"runs past the limit", filler.substr(0, 999) + "end_header_info::", "end_header_info::", 1000, true, 1016},
        {"restart one byte on", "aaab", "aab", 10, true, 4},
        {"the first of two", "..X:..X:", "X:", 100, true, 4},
        {"ends inside a match", "abcend_hea", "end_header_info::", 100, false, 0},
        {"empty file", "", "X:", 100, false, 0},
        {"far into a long file", std::string(200000, 'y') + "X:", "X:", 300000, true, 200002},
        {"a high byte is '?' in UTF-8", "ab\xe9" "cd", "b?c", 10, true, 4},
        {"multi-byte terminator not found", "caf\xc3\xa9::", "caf\xc3\xa9", 10, false, 0},
    };
    for (const seek_case& c : table) {
        SCOPED_TRACE(c.what);
        write_bytes(dir.file("f"), c.file);
        // No offset can be negative, so a pos of 0 after a failed search shows that it was
        // written, not left alone.
        int pos = -7;
        EXPECT_EQ(seekterm(dir.file("f"), wxString::FromUTF8(c.terminator), pos, c.limit), c.found);
        EXPECT_EQ(pos, c.pos);
    }
    int pos = -7;
    // An empty terminator fails without touching pos and without a message, unlike a search that
    // finds nothing, which sets pos to 0. A missing file leaves pos alone too, but is logged.
    EXPECT_FALSE(seekterm(dir.file("f"), "", pos, 100));
    EXPECT_EQ(pos, -7);
    EXPECT_TRUE(log.lines().empty()) << log.all();
    EXPECT_FALSE(seekterm(dir.file("missing"), "X:", pos, 100));
    EXPECT_EQ(pos, -7);
    EXPECT_EQ(log.all(), "[N:could not open file to seek terminator]");
}

// copy_file_tail puts the bytes from the offset on into another file, cut_file_head drops the
// bytes before it in place; both must end with the same content, so one expected string serves for
// the two.
TEST(file_tail, copy_and_cut)
{
    message_log log;
    temp_dir dir;
    const std::string bytes = pattern_bytes(300000, 5);
    write_bytes(dir.file("src"), bytes);
    struct tail_case {
        uint32_t offset;
        std::string expect;
    };
    // Offset 299999 leaves one byte; 300000 and 400000 leave an empty file and still count as
    // success.
    for (const tail_case& c : {tail_case{0, bytes}, tail_case{1, bytes.substr(1)}, tail_case{299999, bytes.substr(299999)},
                               tail_case{300000, ""}, tail_case{400000, ""}}) {
        SCOPED_TRACE(c.offset);
        write_bytes(dir.file("dst"), "old");
        ASSERT_TRUE(copy_file_tail(dir.file("src"), dir.file("dst"), c.offset));
        EXPECT_EQ(read_bytes(dir.file("dst")), c.expect);
        write_bytes(dir.file("cut"), bytes);
        // A fixed mode set before the cut, independent of the umask, so the check below shows that
        // the cut keeps the file's permissions. The mask 0777 strips the file type from st_mode.
        ASSERT_EQ(chmod(dir.file("cut").c_str(), 0640), 0);
        ASSERT_TRUE(cut_file_head(dir.file("cut"), c.offset));
        EXPECT_EQ(read_bytes(dir.file("cut")), c.expect);
        struct stat st;
        ASSERT_EQ(stat(dir.file("cut").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    EXPECT_EQ(read_bytes(dir.file("src")), bytes);
    EXPECT_TRUE(log.lines().empty()) << log.all();
    EXPECT_FALSE(copy_file_tail(dir.file("none"), dir.file("dst"), 0));
    EXPECT_EQ(log.all(), "[T3:Error\ncould not open file to read_truncate!\nDo Nothing.]");
    log.clear();
    EXPECT_FALSE(copy_file_tail(dir.file("src"), dir.file("nofolder/dst"), 0));
    EXPECT_EQ(log.all(), "[T3:Error\ncould not open file to truncate-write!\nDo Nothing.]");
    log.clear();
    EXPECT_FALSE(cut_file_head(dir.file("none"), 0));
    EXPECT_EQ(log.all(), "[T3:Error\ncould not open file to truncate!\nDo Nothing.]");
    // The source named as the target is refused, not emptied.
    EXPECT_FALSE(copy_file_tail(dir.file("src"), dir.file("src"), 5));
    EXPECT_EQ(read_bytes(dir.file("src")), bytes);
    // The refused calls may leave neither a work file nor a newly made "none" or "nofolder".
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"cut", "dst", "src"}));
}
