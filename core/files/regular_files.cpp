// Opening and reading outside files only when they are regular files.
#include "core/files/regular_files.h"
#include "core/files/file_names.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int open_regular(const std::string& name, int flags, struct stat& st, read_refusal& why)
{
    why = read_refusal::not_opened;
    if (name.empty())
        return -1;
    // O_NONBLOCK: opening a FIFO with no writer returns at once, and the
    // status check below turns it away before anything is read or written.
    int fd;
    do {
        fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        why = read_refusal::not_regular;
        return -1;
    }
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0)
        (void)::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    why = read_refusal::none;
    return fd;
}

FILE* open_regular_file(const wxString& path)
{
    struct stat st;
    read_refusal why;
    return open_regular_file(narrow_file_name(path), st, why);
}

FILE* open_regular_file(const wxString& path, struct stat& st, read_refusal& why)
{
    return open_regular_file(narrow_file_name(path), st, why);
}

FILE* open_regular_file(const std::string& name, struct stat& st, read_refusal& why)
{
    const int fd = open_regular(name, O_RDONLY, st, why);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        why = read_refusal::not_opened;
        return nullptr;
    }
    return f;
}

read_refusal read_regular_file(const wxString& path, size_t max_bytes, std::string& bytes)
{
    bytes.clear();
    struct stat st;
    read_refusal why;
    FILE* f = open_regular_file(path, st, why);
    if (!f)
        return why;
    if (st.st_size < 0 || (unsigned long long)st.st_size > max_bytes) {
        std::fclose(f);
        return read_refusal::too_large;
    }
    bytes.reserve((size_t)st.st_size);
    std::vector<char> chunk(1 << 16);
    size_t got;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
        if (bytes.size() + got > max_bytes) {
            std::fclose(f);
            bytes.clear();
            return read_refusal::too_large;
        }
        bytes.append(chunk.data(), got);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        bytes.clear();
        return read_refusal::not_read;
    }
    return read_refusal::none;
}

bool regular_file_exists(const wxString& path)
{
    const std::string narrow = narrow_file_name(path);
    struct stat st;
    return !narrow.empty() && ::stat(narrow.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
