/*
 * Supplies the parts that stream ciphers share: a little-endian byte counter, progress display,
 * file name endings and the reading of a regular file. stream_counter needs a size from reset or
 * its constructor before set, increment or add have any effect, since they stay within that size.
 * stream_input records the length at open; copy_into works from that figure, not from the current
 * size, and copies in chunks of 256 KiB.
 */
#include "filecipher/modes/stream_common.h"
#include "core/files/file_names.h"
#include "core/files/regular_files.h"
#include "core/files/staged_output.h"
#include "core/translate.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool stream_counter::reset(size_t n)
{
    b_.wipe();
    if (!b_.resize(n))
        return false;
    b_.wipe();
    return true;
}

void stream_counter::set(const unsigned char* bytes, size_t len)
{
    b_.wipe();
    const size_t n = len < b_.size() ? len : b_.size();
    for (size_t i = 0; i < n; ++i)
        b_[i] = bytes[i];
}

void stream_counter::increment()
{
    // The carry moves on only when a byte wraps to zero: ff 01 becomes 00 02, and all ff becomes
    // all zero.
    for (size_t i = 0; i < b_.size(); ++i)
        if (++b_[i] != 0)
            return;
}

void stream_counter::add(uint64_t value)
{
    unsigned carry = 0;
    for (size_t i = 0; i < b_.size() && (value != 0 || carry != 0); ++i) {
        // Adding 300 (0x012c) to f0 00: 0xf0 + 0x2c = 0x11c stores 1c and carries 1, then 0 + 1 +
        // 1 gives 02. The result 1c 02 is 540.
        const unsigned sum = unsigned(b_[i]) + unsigned(value & 0xff) + carry;
        b_[i] = static_cast<uint8_t>(sum);
        carry = sum >> 8;
        value >>= 8;
    }
}

stream_progress::stream_progress(bool enciphering, bool flag, uint64_t blocks)
    : box_(translated(enciphering ? "Enciphering Progress" : "Deciphering Progress"),
           translated("Computer is working hard :-)"), 100),
      flag_(flag), blocks_(blocks)
{
}

void stream_progress::step(uint64_t done)
{
    // Blocks count from zero, so with 5 blocks the values 0 to 4 of done show 0, 25, 50, 75 and
    // 100; a single block would make the divisor zero.
    if (!flag_ || blocks_ <= 1)
        return;
    const uint64_t v = 100 * done / (blocks_ - 1);
    if (v > uint64_t(shown_)) {
        shown_ = v > 100 ? 100 : int(v);
        box_.update(shown_, wxString());
    }
}

bool path_ends_with(const wxString& path, const char* ending)
{
    return path.EndsWith(translated(ending));
}

wxString cut_path(const wxString& path, size_t n)
{
    // The cut counts bytes of the 8-bit form, so it comes before widening; a name of n bytes or
    // fewer becomes empty.
    std::string narrow = narrow_file_name(path);
    narrow.resize(narrow.size() > n ? narrow.size() - n : 0);
    return wide_file_name(narrow);
}

stream_input::~stream_input()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool stream_input::open(const wxString& path)
{
    return open(narrow_file_name(path));
}

bool stream_input::open(const std::string& path)
{
    struct stat st;
    read_refusal why;
    const int fd = open_regular(path, O_RDONLY, st, why);
    if (fd < 0)
        return false;
    if (st.st_size < 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    length_ = uint64_t(st.st_size);
    return true;
}

bool stream_input::seek(uint64_t offset)
{
    return fd_ >= 0 && ::lseek(fd_, off_t(offset), SEEK_SET) == off_t(offset);
}

bool stream_input::read(unsigned char* dst, size_t n, size_t& got)
{
    got = 0;
    if (fd_ < 0)
        return false;
    while (got < n) {
        // One read may return less than asked or be interrupted by a signal, so the loop goes on
        // until n bytes or the end of the file.
        const ssize_t r = ::read(fd_, dst + got, n - got);
        if (r > 0)
            got += size_t(r);
        else if (r == 0)
            break;
        else if (errno != EINTR)
            return false;
    }
    return true;
}

bool stream_input::grew()
{
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && uint64_t(st.st_size) > length_;
}

size_t stream_chunk_blocks(int h)
{
    const size_t step = size_t(1) << 18;
    const size_t hb = h > 0 ? size_t(h) : 1;
    // For h = 64 this gives 262144 / 64 = 4096 blocks; an h above the step size still gives one.
    return step / hb > 0 ? step / hb : 1;
}

bool copy_into(stream_input& in, uint64_t offset, staged_output& out)
{
    if (offset >= in.length())
        return true;
    if (!in.seek(offset))
        return false;
    secure_bytes chunk(size_t(1) << 18);
    if (chunk.empty())
        return false;
    uint64_t left = in.length() - offset;
    while (left > 0) {
        const size_t want = left < chunk.size() ? size_t(left) : chunk.size();
        size_t got = 0;
        if (!in.read(chunk.data(), want, got))
            return false;
        if (got == 0)
            break; // the file shrank: what is there is copied
        if (!out.write(chunk.data(), got))
            return false;
        left -= got;
    }
    return true;
}
