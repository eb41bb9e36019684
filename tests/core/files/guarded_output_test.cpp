// The guarded output: never through a link or onto a device, never over the
// file being read, and no trace of an output that was dropped or discarded.
#include "core/files/guarded_output.h"
#include "core/files/temporary_files.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Drives new_output through its life: create judges the path and returns a refusal value, file
// gives the stream to write to, and commit puts the finished bytes under the name. The first test
// runs a table of paths that must be refused; the second follows a dropped output and then a
// committed one over an existing file.
TEST(guarded_output, refuses_links_special_files_and_its_own_input)
{
    temp_dir dir;
    write_bytes(dir.file("input"), "read from");
    write_bytes(dir.file("other"), "x");
    ASSERT_EQ(::symlink(dir.file("other").c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
    struct stat input;
    // A stat result carries no path, so create has to recognise the input by the file's identity
    // rather than its spelling.
    ASSERT_EQ(::stat(dir.file("input").c_str(), &input), 0);
    const struct {
        std::string path;
        new_output::refusal why;
    } cases[] = {
        {dir.file("link"), new_output::refusal::not_regular},
        {dir.file("fifo"), new_output::refusal::not_regular},
        {dir.file("folder"), new_output::refusal::not_regular},
        {"/dev/null", new_output::refusal::not_regular},
        {dir.file("input"), new_output::refusal::is_input},
        {dir.file("no/such/folder/out"), new_output::refusal::not_created},
        {"", new_output::refusal::not_created},
    };
    // Taken after the setup, so the comparison at the end shows that no refused create added or
    // removed a name.
    const std::set<std::string> before = folder_names(dir.path());
    for (const auto& c : cases) {
        new_output out;
        EXPECT_EQ(int(out.create(c.path, &input)), int(c.why)) << c.path;
        EXPECT_EQ(out.file(), nullptr) << c.path;
        EXPECT_FALSE(out.commit()) << c.path;
    }
    EXPECT_EQ(folder_names(dir.path()), before);
    EXPECT_EQ(read_bytes(dir.file("input")), "read from");
}

TEST(guarded_output, takes_the_name_only_when_complete)
{
    temp_dir dir;
    const std::string path = dir.file("out");
    write_bytes(path, "old");
    // A leftover under a temporary name numbered 3, not the first, must be gone as well once the
    // next output has come and gone.
    write_bytes(temporary_name(path, 3), "what a killed run left");
    {
        new_output dropped;
        ASSERT_EQ(dropped.create(path, nullptr), new_output::refusal::none);
        ASSERT_GE(std::fputs("never seen", dropped.file()), 0);
    }
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"out"});
    EXPECT_EQ(read_bytes(path), "old");
    new_output out;
    ASSERT_EQ(out.create(wxString(path), nullptr), new_output::refusal::none);
    ASSERT_GE(std::fputs("new ", out.file()), 0);
    ASSERT_EQ(std::fputc('!', out.file()), '!');
    EXPECT_EQ(read_bytes(path), "old");
    // The test neither flushes nor closes the stream, so commit has to get the written characters
    // into the file before it takes the name.
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(read_bytes(path), "new !");
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"out"});
}
