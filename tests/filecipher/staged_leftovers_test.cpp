// A cipher or plaintext output cut short by a kill leaves its temporary;
// the next output to the same file removes it.
#include "filecipher/staged_output.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(staged_output, the_next_output_removes_what_a_killed_one_left)
{
    temp_dir dir;
    const std::string target = dir.file("doc.bin_1c");
    std::string printed;
    EXPECT_EQ(run_in_child(
                  [&] {
                      staged_output out;
                      if (!out.open(wxString(target), wxString(dir.file("doc.bin"))) || !out.write("partial", 7))
                          return false;
                      ::raise(SIGKILL);
                      return true;
                  },
                  printed),
              -1);
    ASSERT_EQ(folder_names(dir.path()).size(), 1u);
    EXPECT_EQ(folder_names(dir.path()).begin()->rfind("doc.bin_1c.", 0), 0u);
    staged_output out;
    ASSERT_TRUE(out.open(wxString(target), wxString(dir.file("doc.bin"))));
    ASSERT_TRUE(out.write("whole", 5));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"doc.bin_1c"});
    EXPECT_EQ(read_bytes(target), "whole");
}
