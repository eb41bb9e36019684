// The guards on files from outside: only a regular file is opened, and a
// FIFO, a device or a folder is turned away at once, never waited on.
#include "core/files/append_output.h"
#include "core/files/regular_files.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs guard on a thread; should it block on the FIFO, a writer that comes
// and goes frees it, so that the test fails instead of hanging.
template <class F>
auto without_hanging(const std::string& fifo, F guard, bool& blocked)
{
    auto run = std::async(std::launch::async, guard);
    blocked = run.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
    if (blocked) {
        const int r = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0)
            ::close(w);
        if (r >= 0)
            ::close(r);
    }
    return run.get();
}

} // namespace

TEST(regular_files, only_a_regular_file_is_opened_and_nothing_waits)
{
    temp_dir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write_bytes(dir.file("plain"), "plain bytes");
    ASSERT_EQ(::symlink("/dev/zero", dir.file("to_zero").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("plain").c_str(), dir.file("to_plain").c_str()), 0);
    const struct {
        std::string path;
        read_refusal why;
    } cases[] = {
        {fifo, read_refusal::not_regular},
        {"/dev/zero", read_refusal::not_regular},
        {"/dev/null", read_refusal::not_regular},
        {dir.file("to_zero"), read_refusal::not_regular},
        {dir.path(), read_refusal::not_regular},
        {dir.file("missing"), read_refusal::not_opened},
        {"", read_refusal::not_opened},
        {dir.file("plain"), read_refusal::none},
        {dir.file("to_plain"), read_refusal::none},
    };
    for (const auto& c : cases) {
        bool blocked = false;
        std::string bytes = "stale";
        const read_refusal why = without_hanging(
            fifo, [&] { return read_regular_file(wxString(c.path), 1 << 20, bytes); }, blocked);
        EXPECT_FALSE(blocked) << c.path;
        EXPECT_EQ(int(why), int(c.why)) << c.path;
        EXPECT_EQ(bytes, c.why == read_refusal::none ? "plain bytes" : "") << c.path;
        EXPECT_EQ(regular_file_exists(wxString(c.path)), c.why == read_refusal::none) << c.path;

        struct stat st;
        read_refusal open_why;
        FILE* f = without_hanging(
            fifo, [&] { return open_regular_file(wxString(c.path), st, open_why); }, blocked);
        EXPECT_FALSE(blocked) << c.path;
        EXPECT_EQ(int(open_why), int(c.why)) << c.path;
        EXPECT_EQ(f != nullptr, c.why == read_refusal::none) << c.path;
        if (f) {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // Blocking again once it is known to be a regular file.
            EXPECT_EQ(::fcntl(fileno(f), F_GETFL) & O_NONBLOCK, 0);
            EXPECT_NE(::fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0);
            std::fclose(f);
        }

        // The same guard keeps an append from waiting for a FIFO's reader.
        append_output out;
        const bool opened = without_hanging(fifo, [&] { return out.open(wxString(c.path)); }, blocked);
        EXPECT_FALSE(blocked) << c.path;
        EXPECT_EQ(opened, c.why == read_refusal::none) << c.path;
        out.rollback();
    }
    EXPECT_EQ(read_bytes(dir.file("plain")), "plain bytes");
}

TEST(regular_files, a_read_is_bounded_by_the_callers_limit)
{
    temp_dir dir;
    write_bytes(dir.file("ten"), "0123456789");
    std::string bytes;
    EXPECT_EQ(read_regular_file(wxString(dir.file("ten")), 10, bytes), read_refusal::none);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(read_regular_file(wxString(dir.file("ten")), 9, bytes), read_refusal::too_large);
    EXPECT_EQ(bytes, "");
    write_bytes(dir.file("empty"), "");
    EXPECT_EQ(read_regular_file(wxString(dir.file("empty")), 0, bytes), read_refusal::none);
    EXPECT_EQ(bytes, "");
}

// An append is all or nothing: a rollback (or an object dropped before its
// commit) cuts the file back to its length before.
TEST(regular_files, an_append_commits_whole_or_leaves_the_file_as_it_was)
{
    temp_dir dir;
    const std::string path = dir.file("cipher");
    write_bytes(path, "head");
    {
        append_output out;
        ASSERT_TRUE(out.open(wxString(path)));
        EXPECT_EQ(out.start_length(), 4u);
        ASSERT_TRUE(out.write("-dropped", 8));
    }
    EXPECT_EQ(read_bytes(path), "head");
    append_output out;
    ASSERT_TRUE(out.open(wxString(path)));
    ASSERT_TRUE(out.write("+tail", 5));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(read_bytes(path), "head+tail");
}
