/*
 * Reads a file through one large buffer. pos_ and end_ bound the bytes not yet handed out, and
 * read, view and skip all consume from there, calling refill when the range is empty. The end of
 * the file and read errors are remembered until the next open, so a finished stream makes no
 * further system calls.
 */
#include "hashing/file_stream.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string narrow_file_name(const wxString& name)
{
    const wxCharBuffer narrow = name.mb_str(wxConvLibc);
    // A failed conversion shows as null data or as zero length for a name that was not empty.
    if (!narrow.data() || (narrow.length() == 0 && !name.empty()))
        return std::string();
    return std::string(narrow.data(), narrow.length());
}

file_stream::~file_stream()
{
    close();
}

bool file_stream::open(const wxString& name)
{
    const std::string narrow = narrow_file_name(name);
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
    // The buffer survives close, so reopening the same object allocates nothing.
    if (!buf_)
        buf_.reset(new (std::nothrow) unsigned char[read_ahead]);
    // fd_ is not set yet, so close() would miss this descriptor.
    if (!buf_) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    pos_ = end_ = 0;
    eof_ = failed_ = false;
    return true;
}

void file_stream::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // eof_ and failed_ stay as they were, so failed() still answers after closing.
    fd_ = -1;
    pos_ = end_ = 0;
}

bool file_stream::length(uint64_t& out) const
{
    struct stat st;
    // Other kinds, such as pipes, have no st_size that tells how much can be read.
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out = static_cast<uint64_t>(st.st_size);
    return true;
}

bool file_stream::refill()
{
    pos_ = end_ = 0;
    if (fd_ < 0 || eof_ || failed_)
        return false;
    for (;;) {
        ssize_t got = ::read(fd_, buf_.get(), read_ahead);
        if (got > 0) {
            end_ = static_cast<size_t>(got);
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
    if (end_ - pos_ >= n) {
        const unsigned char* p = buf_.get() + pos_;
        pos_ += n;
        got = n;
        return p;
    }
    // Reached when the request straddles the buffer's end. With full buffers of 1,048,576 bytes
    // and steps of 4,000, 262 steps leave 576 bytes; the next copies those and 3,424 more after a
    // refill.
    got = read(scratch, n);
    return scratch;
}

bool file_stream::skip(uint64_t n)
{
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
