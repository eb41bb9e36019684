// A work file a killed run left goes the next time its base is used.
#include "core/files/file_names.h"
#include "filecipher/formats/header_files.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

// Work files hold no lock: one last written before this run began was left
// by a killed run (perhaps with plaintext in it) and goes the next time its
// base is used; one of this run, or being written now, stays.
TEST(work_file, one_an_earlier_run_left_goes_when_its_base_is_used_again)
{
    temp_dir dir;
    const std::string base = dir.file("letter.txt_lc");
    const std::string earlier = dir.file("letter.txt_lc.Ab12Cd");
    write_bytes(earlier, "plaintext a killed run left");
    const timespec an_hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, earlier.c_str(), an_hour_ago, 0), 0);
    write_bytes(dir.file("letter.txt_lc.Xy34Zw"), "being written right now");
    write_bytes(dir.file("letter.txt.Qr56St"), "not a work file of this base");
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("letter.txt.Qr56St").c_str(), an_hour_ago, 0), 0);

    const std::string bytes = "this run's";
    work_file live;
    ASSERT_TRUE(live.make(wxString(base), &bytes));
    work_file next;
    ASSERT_TRUE(next.make(wxString(base)));
    const std::set<std::string> left = folder_names(dir.path());
    EXPECT_EQ(left.count("letter.txt_lc.Ab12Cd"), 0u);
    EXPECT_EQ(left.count("letter.txt_lc.Xy34Zw"), 1u);
    EXPECT_EQ(left.count("letter.txt.Qr56St"), 1u);
    EXPECT_TRUE(file_exists(narrow_file_name(live.name())));
    EXPECT_EQ(read_bytes(narrow_file_name(live.name())), bytes);
    EXPECT_EQ(left.size(), 4u);
}
