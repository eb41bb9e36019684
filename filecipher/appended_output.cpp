/*
 * Adds bytes to the end of an existing file so that they can be taken back, and reads two files as
 * one stream. append_output notes the length at open; write extends the file, commit flushes and
 * keeps the result, and rollback, also run by the destructor, cuts back to the noted length.
 */
#include "filecipher/appended_output.h"
#include "hashing/file_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

append_output::~append_output()
{
    rollback();
}

bool append_output::open(const wxString& path)
{
    rollback();
    failed_ = false;
    const std::string narrow = narrow_file_name(path);
    if (narrow.empty())
        return false;
    int fd;
    do {
        // O_NONBLOCK keeps the open from hanging on a FIFO without a reader. It is cleared again
        // once fstat has shown a regular file.
        fd = ::open(narrow.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Gives the length to cut back to and also puts the file position at the end, where the writes
    // go.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    start_ = uint64_t(end);
    written_ = kicked_ = 0;
    return true;
}

bool append_output::write(const void* bytes, size_t n)
{
    if (fd_ < 0 || failed_)
        return false;
    const char* p = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd_, p + done, n - done);
        if (w > 0)
            done += size_t(w);
        else if (w < 0 && errno == EINTR)
            continue;
        else {
            // Part of the n bytes may be in the file by now; the flag makes commit roll back
            // instead of keeping them.
            failed_ = true;
            return false;
        }
    }
    written_ += n;
    kick_writeback(fd_, start_, written_, kicked_);
    return true;
}

void kick_writeback(int fd, uint64_t base, uint64_t written, uint64_t& kicked)
{
    const uint64_t step = uint64_t(8) << 20;
    // With writes of 3 MiB, nothing happens at 3 and 6; at 9 all 9 MiB are started, and the next
    // start comes at 18. This only spreads the disk work out; commit still relies on fsync.
    if (written - kicked < step)
        return;
    (void)::sync_file_range(fd, off64_t(base + kicked), off64_t(written - kicked), SYNC_FILE_RANGE_WRITE);
    kicked = written;
}

bool append_output::commit()
{
    if (fd_ < 0)
        return false;
    if (failed_ || ::fsync(fd_) != 0) {
        rollback();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

void append_output::rollback()
{
    // Makes repeated calls harmless, as open, commit and the destructor all may come here.
    if (fd_ < 0)
        return;
    (void)::ftruncate(fd_, off_t(start_));
    (void)::fsync(fd_);
    ::close(fd_);
    fd_ = -1;
}

bool joined_input::open(const wxString& first, const wxString& second)
{
    return a_.open(first) && b_.open(second);
}

bool joined_input::read(unsigned char* dst, size_t n)
{
    while (n > 0) {
        const uint64_t la = a_.length();
        // One pass never crosses the border between the files. With a first file of 10 bytes, a
        // read of 16 from the start takes 10 bytes from a_ and then 6 from b_.
        stream_input& in = pos_ < la ? a_ : b_;
        const uint64_t left = pos_ < la ? la - pos_ : length() - pos_;
        const size_t want = left < n ? size_t(left) : n;
        // Both files are used up while bytes are still wanted.
        if (want == 0)
            return false;
        size_t got = 0;
        if (!in.read(dst, want, got) || got != want)
            return false;
        dst += want;
        n -= want;
        pos_ += want;
    }
    return true;
}
