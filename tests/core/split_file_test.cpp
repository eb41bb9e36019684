/*
 * Runs split_file and split_file2 on small files in temporary folders and checks the two output
 * files, the returned bool and the exact text printed to stdout. split_file cuts at the first
 * occurrence of one marker, which goes to neither output. split_file2 takes a second marker as
 * well and drops everything from the first marker through the second. Table cases cover contents,
 * while separate tests cover empty markers, paths that cannot be opened, output naming and a
 * failed write.
 */
#include "core/split_file.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One row of either table; the split_file2 rows leave marker empty because their loop passes fixed
// markers instead.
struct split_case {
    const char* what;
    std::string source;
    std::string marker;
    bool result;
    std::string head, tail;
    std::string printed;
};

std::string big_with_marker_across_chunks()
{
    // The marker straddles the reader's 1 MiB chunk boundary.
    std::string s((1 << 20) - 3, 'a');
    s += "MARK";
    s += std::string(10, 'b');
    return s;
}

} // namespace

TEST(split_file, cases)
{
    // The explicit length keeps the NUL and the y; built from the bare literal, the string would
    // end after x.
    const std::string nul("x\0y", 3);
    // A marker that isn't found still gives true, with the whole source in the head and an empty
    // tail. The warning is expected for "no marker here" but not for sources shorter than the
    // marker.
    const split_case cases[] = {
        {"marker found", "head-partMARKtail-part", "MARK", true, "head-part", "tail-part", ""},
        {"first occurrence wins", "aMbMc", "M", true, "a", "bMc", ""},
        {"marker at start", "MARKrest", "MARK", true, "", "rest", ""},
        {"marker at end", "restMARK", "MARK", true, "rest", "", ""},
        {"missing marker", "no marker here", "MARK", true, "no marker here", "",
         "Warning, Splitmarker not found"},
        {"shorter than marker", "MA", "MARK", true, "MA", "", ""},
        {"empty source", "", "MARK", true, "", "", ""},
        {"binary bytes", "\x01" + nul + "\xff" "MARK" + nul, "MARK", true, "\x01" + nul + "\xff", nul, ""},
        {"utf8 marker", "ab\xc3\xa4" "cd", "\xc3\xa4", true, "ab", "cd", ""},
        {"across chunks", big_with_marker_across_chunks(), "MARK", true,
         std::string((1 << 20) - 3, 'a'), std::string(10, 'b'), ""},
    };
    for (const split_case& c : cases) {
        temp_dir dir;
        const std::string src = dir.file("source.bin");
        write_bytes(src, c.source);
        stdout_capture out;
        bool r = split_file(src, "head.out", "tail.out", wxString::FromUTF8(c.marker.c_str()));
        EXPECT_EQ(out.text(), c.printed) << c.what;
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(read_bytes(dir.file("head.out")), c.head) << c.what;
        EXPECT_EQ(read_bytes(dir.file("tail.out")), c.tail) << c.what;
    }
}

TEST(split_file, empty_marker_fails_and_creates_nothing)
{
    temp_dir dir;
    write_bytes(dir.file("s"), "abc");
    EXPECT_FALSE(split_file(dir.file("s"), "h", "t", ""));
    EXPECT_FALSE(file_exists(dir.file("h")));
    EXPECT_FALSE(split_file2(dir.file("s"), "h", "t", "", "x"));
}

TEST(split_file, open_failures_report_their_message)
{
    temp_dir dir;
    {
        stdout_capture out;
        EXPECT_FALSE(split_file(dir.file("missing"), "h", "t", "M"));
        EXPECT_EQ(out.text(), "could not open file to split");
    }
    // The source must exist from here on, so that the next two failures come from the outputs.
    write_bytes(dir.file("s"), "aMb");
    {
        stdout_capture out;
        EXPECT_FALSE(split_file(dir.file("s"), "nofolder/h", "t", "M"));
        EXPECT_EQ(out.text(), "could not open splicehead file");
    }
    {
        stdout_capture out;
        EXPECT_FALSE(split_file(dir.file("s"), "h", "nofolder/t", "M"));
        EXPECT_EQ(out.text(), "could not open splicetail file");
        EXPECT_TRUE(file_exists(dir.file("h"))); // the empty head stays
    }
}

TEST(split_file, output_names_follow_the_source_folder)
{
    EXPECT_EQ(split_output_path("/a/b/src", "head"), "/a/b/head");
    EXPECT_EQ(split_output_path("src", "head"), "head");
    EXPECT_EQ(split_output_path("/a/src", "/c/head"), "/c/head");
}

TEST(split_file, full_disk_tail_is_reported)
{
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    temp_dir dir;
    write_bytes(dir.file("s"), "aMbcdef");
    stdout_capture out;
    // /dev/full opens normally but refuses the data, so the error can only show up when the tail
    // is written or flushed.
    EXPECT_FALSE(split_file(dir.file("s"), "h", "/dev/full", "M"));
    EXPECT_EQ(out.text(), "Warning, couldn't write second outfile");
}

TEST(split_file2, cases)
{
    // Unlike split_file, a missing marker gives false here. The restart marker counts only after
    // the split marker: "</skip>A<skip>B" keeps "</skip>A" as head and leaves the tail empty.
    const split_case cases[] = {
        {"both markers", "HEAD<skip>dropped</skip>TAIL", "", true, "HEAD", "TAIL", ""},
        {"restart right after split", "A<skip></skip>B", "", true, "A", "B", ""},
        {"no split marker", "plain text", "", false, "plain text", "", "Warning, Splitmarker 1 not found"},
        {"no restart marker", "A<skip>rest", "", false, "A", "", "Warning, Restartmarker not found"},
        {"restart only before split", "</skip>A<skip>B", "", false, "</skip>A", "", "Warning, Restartmarker not found"},
    };
    for (const split_case& c : cases) {
        temp_dir dir;
        write_bytes(dir.file("s"), c.source);
        stdout_capture out;
        bool r = split_file2(dir.file("s"), "h", "t", "<skip>", "</skip>");
        EXPECT_EQ(out.text(), c.printed) << c.what;
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(read_bytes(dir.file("h")), c.head) << c.what;
        EXPECT_EQ(read_bytes(dir.file("t")), c.tail) << c.what;
    }
}
