// A work file a killed run left goes the next time its base is used; a
// running one, and anything not of the temporaries' form, stays.
#include "core/files/file_names.h"
#include "core/files/temporary_files.h"
#include "filecipher/formats/header_files.h"
#include "tests/support/file_safety.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

TEST(work_file, one_an_earlier_run_left_goes_when_its_base_is_used_again)
{
    temp_dir dir;
    const std::string base = dir.file("letter.txt_lc");
    write_bytes(temporary_name(base, 0), "plaintext a killed run left");
    write_bytes(temporary_name(temporary_name(base, 0), 0), "plaintext on top of it");
    const near_shapes mine(dir.path(), "letter.txt_lc");

    const std::string bytes = "this run's";
    work_file live;
    ASSERT_TRUE(live.make(wxString(base), &bytes));
    EXPECT_EQ(narrow_file_name(live.name()), temporary_name(base, 0));
    work_file next;
    ASSERT_TRUE(next.make(wxString(base)));
    // The live one is held: the second takes the next free slot.
    EXPECT_EQ(narrow_file_name(next.name()), temporary_name(base, 1));
    EXPECT_EQ(read_bytes(narrow_file_name(live.name())), bytes);
    EXPECT_TRUE(files_holding(dir.path(), "plaintext").empty());
    mine.expect_all_there();
    EXPECT_TRUE(live.remove());
    EXPECT_TRUE(next.remove());
    std::set<std::string> expected(mine.names().begin(), mine.names().end());
    EXPECT_EQ(folder_names(dir.path()), expected);
}
