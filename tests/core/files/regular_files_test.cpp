// The guards on files from outside: only a regular file is opened, and a
// FIFO, a device or a folder is turned away at once, never waited on.
#include "core/files/append_output.h"
#include "core/files/own_files.h"
#include "core/files/regular_files.h"
#include "core/files/write_all.h"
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

        // And every other reader or in-place writer of core/files.
        std::string prefix = "stale";
        EXPECT_EQ(int(without_hanging(
                      fifo, [&] { return read_regular_prefix(wxString(c.path), 5, prefix); }, blocked)),
                  int(c.why))
            << c.path;
        EXPECT_FALSE(blocked) << c.path;
        EXPECT_EQ(prefix, c.why == read_refusal::none ? "plain" : "") << c.path;
        const std::string copy = dir.file("copy");
        const bool copied = without_hanging(fifo, [&] { return copy_to_new_file(c.path, copy); }, blocked);
        EXPECT_FALSE(blocked) << c.path;
        // Neither the copy nor a write in place follows a link.
        const bool unlinked_regular = c.why == read_refusal::none && c.path != dir.file("to_plain");
        EXPECT_EQ(copied, unlinked_regular) << c.path;
        EXPECT_EQ(file_exists(copy), copied) << c.path;
        if (copied) {
            EXPECT_EQ(read_bytes(copy), "plain bytes");
            EXPECT_FALSE(copy_to_new_file(c.path, copy)) << "a copy never replaces a file";
            ::unlink(copy.c_str());
        }
        const int fd = without_hanging(fifo, [&] { return open_own_file(c.path, false); }, blocked);
        EXPECT_FALSE(blocked) << c.path;
        EXPECT_EQ(fd >= 0, unlinked_regular) << c.path;
        if (fd >= 0)
            ::close(fd);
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

    // A prefix read takes the first bytes and never refuses a longer file.
    for (const auto& [limit, want] : {std::pair<size_t, const char*>{0, ""}, {4, "0123"}, {10, "0123456789"},
                                      {11, "0123456789"}}) {
        EXPECT_EQ(read_regular_prefix(wxString(dir.file("ten")), limit, bytes), read_refusal::none) << limit;
        EXPECT_EQ(bytes, want) << limit;
    }

    // The rest of an open file, appended, within the limit counted over both.
    FILE* f = open_regular_file(wxString(dir.file("ten")));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fgetc(f), '0');
    bytes = "x";
    EXPECT_EQ(read_to_end(f, 10, bytes), read_refusal::none);
    EXPECT_EQ(bytes, "x123456789");
    std::rewind(f);
    bytes = "xy";
    EXPECT_EQ(read_to_end(f, 11, bytes), read_refusal::too_large);
    EXPECT_EQ(bytes, "");
    std::fclose(f);
}

// A name of our own is made new or not at all, and goes unless kept; the
// in-place writers empty only when told.
TEST(regular_files, own_names_are_made_new_and_removed_unless_kept)
{
    temp_dir dir;
    const std::string path = dir.file("own");
    {
        own_new_file own;
        EXPECT_EQ(own.make(path, "bytes"), 1);
        EXPECT_EQ(read_bytes(path), "bytes");
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        own_new_file other;
        EXPECT_EQ(other.make(path), 0) << "a name taken is never replaced";
        EXPECT_EQ(other.make(dir.file("nofolder/own")), -1);
        EXPECT_EQ(other.make(""), -1);
    }
    EXPECT_FALSE(file_exists(path));
    ASSERT_EQ(::symlink(dir.file("target").c_str(), path.c_str()), 0);
    {
        own_new_file own;
        EXPECT_EQ(own.make(path), 0) << "nor a link followed";
    }
    EXPECT_FALSE(file_exists(dir.file("target")));
    ::unlink(path.c_str());
    {
        own_new_file own;
        ASSERT_EQ(own.make(path, "kept"), 1);
        own.keep();
    }
    EXPECT_EQ(read_bytes(path), "kept");

    int fd = open_own_file(path, false);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "K", 1), 1);
    ::close(fd);
    EXPECT_EQ(read_bytes(path), "Kept");
    fd = open_own_file(path, true);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(read_bytes(path), "");

    // In place as fopen's "wb": made when missing, emptied when there.
    fd = open_output_in_place(dir.file("made"));
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(file_exists(dir.file("made")));
    write_bytes(dir.file("made"), "old");
    fd = open_output_in_place(dir.file("made"));
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(read_bytes(dir.file("made")), "");
    EXPECT_EQ(open_output_in_place(""), -1);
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

// A private append makes its file when missing and keeps it 0600; it never
// follows a link nor waits for a FIFO.
TEST(regular_files, a_private_append_is_made_0600_and_refuses_links_and_fifos)
{
    temp_dir dir;
    const std::string path = dir.file("salts");
    struct stat st;
    for (const char* bytes : {"one", "two"}) {
        append_output out;
        ASSERT_TRUE(out.open_private(wxString(path)));
        ASSERT_TRUE(out.write(bytes, 3));
        ASSERT_TRUE(out.commit());
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    }
    EXPECT_EQ(read_bytes(path), "onetwo");
    {
        append_output out;
        ASSERT_TRUE(out.open_private(wxString(path)));
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "made private again";
        ASSERT_TRUE(out.write("-dropped", 8));
    }
    EXPECT_EQ(read_bytes(path), "onetwo");
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(path.c_str(), dir.file("link").c_str()), 0);
    for (const std::string& refused : {fifo, dir.file("link"), dir.path(), std::string()}) {
        append_output out;
        bool blocked = false;
        EXPECT_FALSE(without_hanging(fifo, [&] { return out.open_private(wxString(refused)); }, blocked)) << refused;
        EXPECT_FALSE(blocked) << refused;
    }
    EXPECT_EQ(read_bytes(path), "onetwo");
}
