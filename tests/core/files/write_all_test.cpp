// write_all puts every byte through short writes and interruptions, and
// fails cleanly (no hang, no signal) where bytes cannot go.
#include "core/files/write_all.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

void on_signal(int) {}

std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + i / 251) & 0xff);
    return s;
}

} // namespace

// A pipe holds one page here; the writer is interrupted by a signal whenever
// the pipe is full, so its writes come back short (or with EINTR) again and
// again. Every byte still arrives, in order.
TEST(write_all, every_byte_arrives_through_short_and_interrupted_writes)
{
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const int capacity = ::fcntl(p[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    struct sigaction act = {}, old = {};
    act.sa_handler = on_signal; // no SA_RESTART: a blocked write returns what it wrote
    sigemptyset(&act.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &act, &old), 0);

    const std::string bytes = pattern(1 << 20);
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread writer([&] {
        ok = write_all(p[1], bytes.data(), bytes.size());
        done = true;
        ::close(p[1]); // the reader sees the end
    });
    std::string got;
    std::string chunk(capacity, '\0');
    int interruptions = 0;
    for (;;) {
        // Wait for the writer to be stuck on a full pipe, then interrupt it.
        int waiting = 0;
        while (!done && ::ioctl(p[0], FIONREAD, &waiting) == 0 && waiting < capacity)
            std::this_thread::yield();
        if (!done) {
            ::pthread_kill(writer.native_handle(), SIGUSR1);
            ++interruptions;
        }
        const ssize_t r = ::read(p[0], &chunk[0], chunk.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got.append(chunk.data(), size_t(r));
    }
    writer.join();
    ::sigaction(SIGUSR1, &old, nullptr);
    ::close(p[0]);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(got == bytes) << "the bytes arrived changed or out of order";
    EXPECT_GT(interruptions, 0);
}

TEST(write_all, fails_cleanly_where_the_bytes_cannot_go)
{
    std::signal(SIGPIPE, SIG_IGN);
    const std::string bytes = pattern(1 << 17);
    int closed_pipe[2];
    ASSERT_EQ(::pipe(closed_pipe), 0);
    ::close(closed_pipe[0]);
    temp_dir dir;
    write_bytes(dir.file("read_only"), "");
    const int read_only = ::open(dir.file("read_only").c_str(), O_RDONLY);
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ASSERT_GE(read_only, 0);
    const struct {
        const char* what;
        int fd;
    } cases[] = {
        {"a full disk", full},
        {"a pipe nobody reads", closed_pipe[1]},
        {"a file open for reading", read_only},
        {"no file", -1},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(write_all(c.fd, bytes.data(), bytes.size())) << c.what;
    EXPECT_TRUE(write_all(full, bytes.data(), 0)) << "nothing to write is no failure";
    ::close(full);
    ::close(read_only);
    ::close(closed_pipe[1]);
    EXPECT_EQ(read_bytes(dir.file("read_only")), "");
}

TEST(write_all, a_new_file_is_private_never_replaces_and_leaves_nothing_on_failure)
{
    temp_dir dir;
    const std::string path = dir.file("new.txt");
    ASSERT_TRUE(write_new_file(path, "first", 5));
    EXPECT_EQ(read_bytes(path), "first");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(write_new_file(path, "second", 6)) << "an existing file is never replaced";
    EXPECT_EQ(read_bytes(path), "first");
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), dir.file("link").c_str()), 0);
    EXPECT_FALSE(write_new_file(dir.file("link"), "x", 1)) << "a link is never followed";
    EXPECT_FALSE(file_exists(dir.file("elsewhere")));
    EXPECT_FALSE(write_new_file("", "x", 1));

    // A write the file size limit stops: the cut file goes.
    std::string printed;
    const std::string big(1 << 16, 'b');
    EXPECT_EQ(run_in_child(
                  [&] {
                      std::signal(SIGXFSZ, SIG_IGN);
                      const rlimit small = {4096, 4096};
                      return ::setrlimit(RLIMIT_FSIZE, &small) == 0 &&
                             !write_new_file(dir.file("cut.txt"), big.data(), big.size());
                  },
                  printed),
              1);
    EXPECT_EQ(folder_names(dir.path()), (std::set<std::string>{"new.txt", "link"}));
}
