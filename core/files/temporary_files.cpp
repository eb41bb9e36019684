// Making the staged writers' temporaries and sweeping away those a kill left.
#include "core/files/temporary_files.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

// Taken as the program loads: a file last written before it was left by an
// earlier run, never by a writer of this one.
timespec realtime_now()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}
const timespec process_start = realtime_now();

bool written_before_start(const struct stat& st)
{
    return st.st_mtim.tv_sec < process_start.tv_sec ||
           (st.st_mtim.tv_sec == process_start.tv_sec && st.st_mtim.tv_nsec < process_start.tv_nsec);
}

bool six_alnum(const char* tail)
{
    if (std::strlen(tail) != 6)
        return false;
    for (const char* p = tail; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

// "<head>" and then exactly the six letters or digits mkstemp adds; with an
// empty head, any "<name>.XXXXXX".
bool temporary_name(const char* entry, const std::string& head)
{
    if (head.empty()) {
        const char* last_dot = std::strrchr(entry, '.');
        return last_dot && last_dot != entry && six_alnum(last_dot + 1);
    }
    return std::strncmp(entry, head.c_str(), head.size()) == 0 && six_alnum(entry + head.size());
}

// Removed only when no writer holds it (and, with earlier_only, when it was
// last written before this run began), and only the file that was checked.
void remove_if_stale(const std::string& path, bool earlier_only)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        (!earlier_only || written_before_start(held)) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        ::unlink(path.c_str());
    ::close(fd); // the lock goes with it
}

// prefix: what goes before an entry's name to make its path ("" or "<folder>/").
void sweep(const std::string& prefix, const std::string& head, const std::string& keep, bool earlier_only = false)
{
    DIR* dir = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (!dir)
        return;
    std::vector<std::string> found;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.' || !temporary_name(e->d_name, head))
            continue;
        const std::string path = prefix + e->d_name;
        if (path != keep)
            found.push_back(path);
    }
    ::closedir(dir);
    for (const std::string& path : found)
        remove_if_stale(path, earlier_only);
}

} // namespace

int make_temporary(const std::string& base, std::string& name)
{
    if (base.empty())
        return -1;
    std::vector<char> temp(base.begin(), base.end());
    for (char c : std::string(".XXXXXX"))
        temp.push_back(c);
    temp.push_back('\0');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // O_EXCL, mode 0600
    if (fd >= 0)
        name = temp.data();
    return fd;
}

int make_unheld_temporary(const std::string& base, std::string& name)
{
    const int fd = make_temporary(base, name);
    if (fd >= 0)
        remove_temporaries_of_earlier_runs(base, name);
    return fd;
}

int make_held_temporary(const std::string& target, std::string& name)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string temp;
        const int fd = make_temporary(target, temp);
        if (fd < 0)
            return -1;
        // A sweep may have taken it between its making and this lock: then
        // it has no name any more, and another is made.
        int r;
        while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat st;
        // No locks on this file system: the temporary stays unlocked, as before.
        if (r != 0 || (::fstat(fd, &st) == 0 && st.st_nlink > 0)) {
            name = temp;
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

namespace {

void sweep_of(const std::string& target, const std::string& keep, bool earlier_only)
{
    const size_t slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (!base.empty())
        sweep(prefix, base + ".", keep, earlier_only);
}

} // namespace

void remove_stale_temporaries(const std::string& target, const std::string& keep)
{
    sweep_of(target, keep, false);
}

void remove_temporaries_of_earlier_runs(const std::string& target, const std::string& keep)
{
    sweep_of(target, keep, true);
}

void remove_stale_temporaries_in(const std::string& folder)
{
    if (!folder.empty())
        sweep(folder.back() == '/' ? folder : folder + "/", std::string(), std::string());
}
