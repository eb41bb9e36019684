// The staged writers' temporaries: one a killed writer left is removed the
// next time its target is written; one a running writer holds is not.
#include "core/files/replace_file.h"
#include "core/files/temporary_files.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

TEST(temporary_files, what_a_killed_writer_left_goes_at_the_next_write_of_its_target)
{
    temp_dir dir;
    const std::string target = dir.file("settings.txt");
    // A writer killed after its first bytes.
    std::string printed;
    EXPECT_EQ(run_in_child(
                  [&] {
                      std::string name;
                      const int fd = make_held_temporary(target, name);
                      (void)!::write(fd, "half of the secret", 18);
                      ::raise(SIGKILL);
                      return true;
                  },
                  printed),
              -1);
    std::set<std::string> left = folder_names(dir.path());
    ASSERT_EQ(left.size(), 1u);
    const std::string killed = *left.begin();
    EXPECT_EQ(killed.rfind("settings.txt.", 0), 0u);
    // Names that are not a temporary of this target stay.
    const char* const others[] = {"settings.txt.Ab12C", "settings.txt.Ab12Cd7", "settings.txt.Ab-2Cd",
                                  "other.txt.Ab12Cd",   "settings.txt",        "settings.txt_1c.Ab12Cd"};
    for (const char* name : others)
        write_bytes(dir.file(name), "keep");
    EXPECT_EQ(replace_file(wxString(target), "new settings"), replace_result::done);
    std::set<std::string> expected(std::begin(others), std::end(others));
    EXPECT_EQ(folder_names(dir.path()), expected);
    EXPECT_EQ(read_bytes(target), "new settings");
}

TEST(temporary_files, a_temporary_a_running_writer_holds_stays)
{
    temp_dir dir;
    const std::string target = dir.file("doc.bin_1c");
    handshake made, done;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::string name;
        const bool ok = make_held_temporary(target, name) >= 0;
        made.signal();
        done.wait();
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_TRUE(made.wait());
    ASSERT_EQ(folder_names(dir.path()).size(), 1u);
    const std::string running = *folder_names(dir.path()).begin();
    remove_stale_temporaries(target);
    remove_stale_temporaries_in(dir.path());
    EXPECT_TRUE(file_exists(dir.file(running)));
    done.signal();
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Its writer gone, it is a leftover like any other.
    remove_stale_temporaries_in(dir.path());
    EXPECT_FALSE(file_exists(dir.file(running)));
}
