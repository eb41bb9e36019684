// Names of our own and the outputs written in place.
#include "core/files/own_files.h"
#include "core/files/regular_files.h"
#include "core/files/write_all.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int own_new_file::make(const std::string& path, const std::string& bytes)
{
    remove();
    if (path.empty())
        return -1;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A taken name leaves path_ empty, so neither remove() nor the destructor can delete the file
    // that was already there.
    if (fd < 0)
        return errno == EEXIST ? 0 : -1;
    path_ = path;
    const bool written = write_all(fd, bytes.data(), bytes.size());
    // The close comes first in the test so that it runs even after a failed write; an error from
    // either one removes the file.
    if (::close(fd) != 0 || !written) {
        remove();
        return -1;
    }
    return 1;
}

void own_new_file::remove()
{
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
}

int open_own_file(const std::string& path, bool empty_it)
{
    struct stat st;
    read_refusal why;
    return open_regular(path, O_WRONLY | O_NOFOLLOW | (empty_it ? O_TRUNC : 0), st, why);
}

int open_output_in_place(const std::string& path)
{
    if (path.empty())
        return -1;
    int fd;
    do {
        // With neither O_EXCL nor O_NOFOLLOW, a link is followed and an existing file is emptied
        // at once, keeping its own mode.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
