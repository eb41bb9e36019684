// Whole writes to a descriptor, and new private files written whole.
#include "core/files/write_all.h"

#include "core/files/regular_files.h"
#include "core/secure_memory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool write_all(int fd, const void* bytes, size_t n)
{
    const char* p = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, p + done, n - done);
        if (w > 0)
            done += size_t(w);
        else if (w < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

void kick_writeback(int fd, uint64_t base, uint64_t written, uint64_t& kicked)
{
    // What is left for the flush at the end is what came after the last
    // kick, written at the disk's pace: with a step of 8 MiB the flush of a
    // 16 MiB cipher took 10 ms (about 3% of the whole for the slower ciphers),
    // with 1 MiB about 1 ms. The pages are written the same either way.
    const uint64_t step = uint64_t(1) << 20;
    if (written - kicked < step)
        return;
    (void)::sync_file_range(fd, off64_t(base + kicked), off64_t(written - kicked), SYNC_FILE_RANGE_WRITE);
    kicked = written;
}

bool write_new_file(const std::string& path, const void* bytes, size_t n)
{
    const int fd = path.empty() ? -1
                                : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = write_all(fd, bytes, n) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

bool copy_to_new_file(const std::string& from, const std::string& to)
{
    struct stat st;
    read_refusal why;
    const int in = open_regular(from, O_RDONLY | O_NOFOLLOW, st, why);
    if (in < 0)
        return false;
    const int out = to.empty() ? -1 : ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            ok = false;
        if (r <= 0)
            break;
        if (!write_all(out, buf.data(), size_t(r))) {
            ok = false;
            break;
        }
    }
    secure_wipe(buf.data(), buf.size());
    ::close(in);
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

bool sync_to_disk(const std::string& path, bool folder)
{
    const int fd = path.empty() ? -1 : ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}
