// Appending to a file with a cut back to its old length on failure.
#include "core/files/append_output.h"
#include "core/files/file_names.h"
#include "core/files/file_steps.h"
#include "core/files/regular_files.h"
#include "core/files/write_all.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// An object dropped without a commit undoes its writes; after a successful commit fd_ is -1 and
// this does nothing.
append_output::~append_output()
{
    rollback();
}

bool append_output::open(const wxString& path)
{
    // A file still open from before is cut back first, so only a commit keeps its bytes.
    rollback();
    failed_ = false;
    struct stat st;
    read_refusal why;
    return take(open_regular(narrow_file_name(path), O_WRONLY, st, why));
}

bool append_output::open_private(const wxString& path)
{
    rollback();
    failed_ = false;
    const std::string name = narrow_file_name(path);
    if (name.empty())
        return false;
    // O_NONBLOCK: a FIFO put in its place is turned away below, not waited on.
    int fd;
    do {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    struct stat st;
    // Checks the open descriptor and not the path, so the file tested is the very one written to.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        return false;
    }
    if (fd >= 0) {
        // The flag was needed only for the open; writes to the regular file go on in blocking
        // mode.
        const int now = ::fcntl(fd, F_GETFL);
        if (now >= 0)
            (void)::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    }
    return take(fd);
}

bool append_output::take(int fd)
{
    if (fd < 0)
        return false;
    // The end is both where writing starts and the length a rollback returns to.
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
    file_step(file_call::write);
    if (!write_all(fd_, bytes, n)) {
        // Part of the bytes may already be in the file, so later writes are refused and commit
        // rolls back.
        failed_ = true;
        return false;
    }
    written_ += n;
    kick_writeback(fd_, start_, written_, kicked_);
    return true;
}

bool append_output::commit()
{
    if (fd_ < 0)
        return false;
    if (!failed_)
        file_step(file_call::sync);
    if (failed_ || ::fsync(fd_) != 0) {
        rollback();
        return false;
    }
    const int fd = fd_;
    // Given up before the close, so the destructor can neither cut back the finished file nor
    // close the number twice.
    fd_ = -1;
    file_step(file_call::close);
    return ::close(fd) == 0;
}

void append_output::rollback()
{
    if (fd_ < 0)
        return;
    // Opened at 1,000 bytes and grown to 1,200, the file goes back to 1,000; the sync then asks
    // for the shorter length to reach the disk.
    file_step(file_call::truncate);
    (void)::ftruncate(fd_, off_t(start_));
    (void)::fsync(fd_);
    ::close(fd_);
    fd_ = -1;
}
