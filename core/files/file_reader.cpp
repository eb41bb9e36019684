// The block reader and the following of a file another thread still writes.
#include "core/files/file_reader.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file the current thread reads while it is still being written; a null growth means none.
struct followed {
    file_growth* growth = nullptr;
    std::string name;
    uint64_t final_length = 0;
};
// Kept per thread, so only streams opened on the thread that made the follow_growth follow the
// writer.
thread_local followed following;

} // namespace

file_growth::~file_growth()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void file_growth::started(int fd)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (started_ || ended_)
        return;
    // A copy of the descriptor keeps the file reachable after the writer closes its own; the
    // destructor closes it.
    fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    started_ = fd_ >= 0;
    // Without the copy there is nothing to follow.
    ended_ = !started_;
    changed_.notify_all();
}

void file_growth::grew(uint64_t length)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (ended_)
        return;
    // The total length so far, not the bytes added since the last call.
    length_ = length;
    changed_.notify_all();
}

void file_growth::ended(bool complete)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (ended_)
        return;
    ended_ = true;
    // The first call settles the outcome, and a file that never started cannot count as complete.
    complete_ = complete && started_;
    changed_.notify_all();
}

std::string file_growth::name()
{
    std::unique_lock<std::mutex> hold(lock_);
    // Blocks until the writer calls started or ended, so one of them must come or the reader waits
    // for ever.
    changed_.wait(hold, [this] { return started_ || ended_; });
    if (!started_)
        return std::string();
    // Opening this path gives the reader its own file position. The name works only while this
    // object lives, since it holds the descriptor.
    const std::string reach = "/proc/self/fd/" + std::to_string(fd_);
    // Without /proc there is no name to follow the file by.
    return ::access(reach.c_str(), R_OK) == 0 ? reach : std::string();
}

// Waits for a byte past the offset: at 4096, a length of 4096 keeps waiting and 4097 returns true.
// Bytes already written stay readable after a failed end; past them the result is false. After a
// complete end it is true even with nothing more to come.
bool file_growth::await_beyond(uint64_t at)
{
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return ended_ || length_ > at; });
    return length_ > at || complete_;
}

follow_growth::follow_growth(file_growth& growth, const std::string& name, uint64_t final_length)
{
    following = followed{&growth, name, final_length};
}

follow_growth::~follow_growth()
{
    // Clears the record without restoring an earlier one, so keep one follow_growth at a time per
    // thread.
    following = followed{};
}

file_stream::~file_stream()
{
    close();
}

bool file_stream::open(const wxString& name)
{
    const std::string narrow = narrow_file_name(name);
    // A name with no 8-bit form arrives as an empty string, which the other overload refuses.
    return open(narrow.c_str());
}

bool file_stream::open(const char* narrow_name)
{
    close();
    if (!narrow_name || !*narrow_name)
        return false;
    int fd;
    do {
        fd = ::open(narrow_name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // The buffer outlives close, so a reopened stream allocates nothing.
    if (!buf_)
        buf_.reset(new (std::nothrow) unsigned char[read_ahead]);
    if (!buf_) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    pos_ = end_ = 0;
    eof_ = failed_ = false;
    file_pos_ = 0;
    // Decided once, at open, by exact name. The stream keeps the bare pointer, so the growth
    // object must outlive its reading.
    growth_ = following.growth && following.name == narrow_name ? following.growth : nullptr;
    final_length_ = following.final_length;
    return true;
}

void file_stream::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    pos_ = end_ = 0;
    growth_ = nullptr;
}

bool file_stream::length(uint64_t& out) const
{
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // For a followed file the size on disk is only what has been written so far, so the promised
    // length is given.
    out = growth_ ? final_length_ : static_cast<uint64_t>(st.st_size);
    return true;
}

bool file_stream::refill()
{
    // Drops whatever is buffered, so call it only when pos_ has reached end_.
    pos_ = end_ = 0;
    if (fd_ < 0 || eof_ || failed_)
        return false;
    for (;;) {
        // A followed file is read only as far as the writer has got; one that
        // failed is a failed read.
        if (growth_ && file_pos_ < final_length_ && !growth_->await_beyond(file_pos_)) {
            failed_ = true;
            return false;
        }
        ssize_t got = ::read(fd_, buf_.get(), read_ahead);
        if (got > 0) {
            end_ = static_cast<size_t>(got);
            file_pos_ += uint64_t(got);
            return true;
        }
        if (got == 0) {
            eof_ = true;
            return false;
        }
        if (errno != EINTR) {
            failed_ = true;
            return false;
        }
    }
}

size_t file_stream::read(void* dst, size_t n)
{
    auto* out = static_cast<unsigned char*>(dst);
    size_t done = 0;
    while (done < n) {
        // End of file and a failed read both give a short count; eof_ and failed_ tell them apart.
        if (pos_ == end_ && !refill())
            break;
        size_t take = end_ - pos_;
        if (take > n - done)
            take = n - done;
        std::memcpy(out + done, buf_.get() + pos_, take);
        pos_ += take;
        done += take;
    }
    return done;
}

const unsigned char* file_stream::view(size_t n, unsigned char* scratch, size_t& got)
{
    if (pos_ == end_)
        refill();
    // With 10 bytes buffered and n at 16 this does not hold: read then copies the 10, refills and
    // adds 6 in scratch, which needs room for n bytes. A pointer into the buffer holds only until
    // the next refill.
    if (end_ - pos_ >= n) {
        const unsigned char* p = buf_.get() + pos_;
        pos_ += n;
        got = n;
        return p;
    }
    got = read(scratch, n);
    return scratch;
}

bool file_stream::skip(uint64_t n)
{
    // Passes over bytes by reading them, not by seeking, so a followed file is still waited for.
    while (n > 0) {
        if (pos_ == end_ && !refill())
            return false;
        uint64_t take = end_ - pos_;
        if (take > n)
            take = n;
        pos_ += static_cast<size_t>(take);
        n -= take;
    }
    return true;
}
