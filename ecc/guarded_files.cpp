#include "ecc/guarded_files.h"

#include "hashing/file_stream.h"
#include "hashing/temporary_files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

FILE* open_regular_file(const wxString& path, struct stat& st, read_refusal& why)
{
    return open_regular_file(narrow_file_name(path), st, why);
}

FILE* open_regular_file(const std::string& name, struct stat& st, read_refusal& why)
{
    why = read_refusal::not_opened;
    if (name.empty())
        return nullptr;
    // O_NONBLOCK: opening a FIFO with no writer returns at once, and the
    // status check below turns it away before anything is read.
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        why = read_refusal::not_regular;
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    why = read_refusal::none;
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

new_output::refusal new_output::create(const wxString& path, const struct stat* input)
{
    return create(narrow_file_name(path), input);
}

new_output::refusal new_output::create(const std::string& narrow_path, const struct stat* input)
{
    discard();
    path_ = narrow_path;
    if (path_.empty())
        return refusal::not_created;
    struct stat st;
    if (::lstat(path_.c_str(), &st) == 0) {
        // Never write through a link, and never replace a device or a FIFO.
        if (!S_ISREG(st.st_mode))
            return refusal::not_regular;
        if (input && st.st_dev == input->st_dev && st.st_ino == input->st_ino)
            return refusal::is_input;
    }
    std::vector<char> temp(path_.begin(), path_.end());
    for (char c : std::string(".XXXXXX"))
        temp.push_back(c);
    temp.push_back('\0');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // O_EXCL, mode 0600
    if (fd < 0)
        return refusal::not_created;
    temp_ = temp.data();
    // What a killed run left beside the same file.
    remove_temporaries_of_earlier_runs(path_, temp_);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(temp_.c_str());
        temp_.clear();
        return refusal::not_created;
    }
    return refusal::none;
}

bool new_output::commit()
{
    if (!file_)
        return false;
    bool ok = std::fflush(file_) == 0;
    ok = ok && ::fsync(fileno(file_)) == 0;
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    ok = ok && std::rename(temp_.c_str(), path_.c_str()) == 0;
    if (!ok)
        ::unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

void new_output::discard()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}
