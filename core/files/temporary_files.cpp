// The program's temporaries: one name form, held while in use, and swept by
// exact names only.
#include "core/files/temporary_files.h"
#include "core/files/file_steps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char* const marker = ".~quorvant";

// The temporaries this process holds, by device and inode.
std::mutex held_mutex;
std::set<std::pair<dev_t, ino_t>>& held_files()
{
    static std::set<std::pair<dev_t, ino_t>> files;
    return files;
}

void note_held(int fd, bool held)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    std::lock_guard<std::mutex> lock(held_mutex);
    if (held)
        held_files().insert({st.st_dev, st.st_ino});
    else
        held_files().erase({st.st_dev, st.st_ino});
}

int lock_now(int fd, int how)
{
    int r;
    while ((r = ::flock(fd, how)) != 0 && errno == EINTR) {
    }
    return r;
}

// One exact name, nested temporaries excluded.
sweep_result remove_one(const std::string& path)
{
    file_step(file_call::sweep_open);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return sweep_result::clean; // nothing there, or a link, or not ours to read
    struct stat held, named;
    sweep_result result = sweep_result::clean;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() && held.st_nlink == 1) {
        if (lock_now(fd, LOCK_EX | LOCK_NB) != 0) {
            result = errno == EWOULDBLOCK ? sweep_result::held : sweep_result::clean;
        } else if (::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
                   named.st_ino == held.st_ino) {
            file_step(file_call::sweep_remove);
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                result = sweep_result::failed;
        }
    }
    ::close(fd); // the lock goes with it
    return result;
}

} // namespace

std::string temporary_name(const std::string& base, int slot)
{
    return base + marker + char('0' + slot);
}

bool has_temporary_form(const std::string& path)
{
    const size_t n = std::strlen(marker);
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (path.size() < start + n + 2)
        return false;
    const char last = path.back();
    return last >= '0' && last < char('0' + temporary_slots) && path.compare(path.size() - 1 - n, n, marker) == 0;
}

sweep_result remove_if_leftover(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return sweep_result::clean;
    // A temporary made on top of this one dies with the same writer; it goes
    // first, so that no name of it is ever left without its base.
    bool nested_ok = true;
    if (S_ISREG(st.st_mode))
        for (int d = 0; d < temporary_slots; ++d)
            if (remove_one(temporary_name(path, d)) == sweep_result::failed)
                nested_ok = false;
    const sweep_result own = remove_one(path);
    return nested_ok || own == sweep_result::held ? own : sweep_result::failed;
}

bool remove_leftovers_of(const std::string& base)
{
    bool ok = true;
    for (int d = 0; d < temporary_slots; ++d)
        if (remove_if_leftover(temporary_name(base, d)) == sweep_result::failed)
            ok = false;
    return ok;
}

std::vector<std::string> names_in_folder(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

bool remove_leftovers_in(const std::string& folder)
{
    if (folder.empty())
        return true;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> found;
    for (const std::string& name : names_in_folder(folder))
        if (has_temporary_form(prefix + name))
            found.push_back(prefix + name);
    bool ok = true;
    for (const std::string& path : found)
        if (remove_one(path) == sweep_result::failed)
            ok = false;
    return ok;
}

held_temporary::~held_temporary()
{
    remove();
}

bool held_temporary::make(const std::string& base)
{
    remove();
    if (base.empty() || !remove_leftovers_of(base))
        return false;
    for (int d = 0; d < temporary_slots; ++d)
        if (make_at(base, d))
            return true;
    return false;
}

bool held_temporary::make_at(const std::string& base, int slot)
{
    remove();
    if (base.empty() || slot < 0 || slot >= temporary_slots)
        return false;
    const std::string name = temporary_name(base, slot);
    file_step(file_call::make);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false; // taken: a running writer's (or not ours at all)
    file_step(file_call::lock);
    // On a file system without locks the file stays unlocked, as before.
    (void)lock_now(fd, LOCK_EX);
    struct stat st;
    // A sweep of another writer may have taken it between its making and
    // the lock: then it has no name any more.
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    name_ = name;
    note_held(fd_, true);
    return true;
}

bool held_temporary::take_over(held_temporary& other)
{
    if (fd_ < 0 || other.fd_ < 0)
        return false;
    file_step(file_call::rename);
    if (std::rename(other.name_.c_str(), name_.c_str()) != 0)
        return false;
    const std::string name = name_;
    release(); // the file this name had is gone with the rename
    fd_ = other.fd_;
    name_ = name;
    other.fd_ = -1;
    other.name_.clear();
    return true;
}

void held_temporary::release()
{
    if (fd_ >= 0) {
        note_held(fd_, false);
        ::close(fd_);
    }
    fd_ = -1;
    name_.clear();
}

bool held_temporary::rename_to(const std::string& target)
{
    if (fd_ < 0 || target.empty())
        return false;
    file_step(file_call::rename);
    if (std::rename(name_.c_str(), target.c_str()) != 0)
        return false;
    release();
    return true;
}

void held_temporary::handed_on()
{
    release();
}

bool held_temporary::remove()
{
    if (fd_ < 0)
        return true;
    file_step(file_call::remove);
    const bool ok = ::unlink(name_.c_str()) == 0 || errno == ENOENT;
    if (!ok) {
        // What cannot be removed at least holds nothing any more.
        (void)::ftruncate(fd_, 0);
    }
    release();
    return ok;
}

bool held_by_this_process(const std::string& path)
{
    if (!has_temporary_form(path))
        return false;
    {
        // Most writes happen with no temporary held at all: no look at the disk then.
        std::lock_guard<std::mutex> lock(held_mutex);
        if (held_files().empty())
            return false;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::lock_guard<std::mutex> lock(held_mutex);
    return held_files().count({st.st_dev, st.st_ino}) != 0;
}

bool held_folder::make(const std::string& base)
{
    release();
    if (base.empty())
        return false;
    for (int slot = 0; slot < temporary_slots; ++slot) {
        const std::string dir = temporary_name(base, slot);
        if (::mkdir(dir.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue; // another's, live or left
            return false;
        }
        if (hold(dir) == 1)
            return true;
        ::rmdir(dir.c_str());
        return false;
    }
    return false;
}

int held_folder::hold(const std::string& path)
{
    release();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return 0;
    }
    fd_ = fd;
    name_ = path;
    return 1;
}

void held_folder::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    name_.clear();
}
