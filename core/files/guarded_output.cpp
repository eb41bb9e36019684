#include "core/files/guarded_output.h"

#include "core/files/file_names.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

new_output::refusal new_output::create(const wxString& path, const struct stat* input)
{
    return create(narrow_file_name(path), input);
}

new_output::refusal new_output::create(const std::string& narrow_name, const struct stat* input)
{
    discard();
    if (narrow_name.empty())
        return refusal::not_created;
    struct stat st;
    if (::lstat(narrow_name.c_str(), &st) == 0) {
        // Never write through a link, and never replace a device or a FIFO.
        if (!S_ISREG(st.st_mode))
            return refusal::not_regular;
        if (input && st.st_dev == input->st_dev && st.st_ino == input->st_ino)
            return refusal::is_input;
    }
    // The staged output also removes what a killed run left beside the same file.
    if (!staged_.open_narrow(narrow_name))
        return refusal::not_created;
    const int fd = ::fcntl(staged_.fd(), F_DUPFD_CLOEXEC, 0);
    file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!file_) {
        if (fd >= 0)
            ::close(fd);
        staged_.discard();
        return refusal::not_created;
    }
    return refusal::none;
}

bool new_output::commit()
{
    if (!file_)
        return false;
    // The stdio buffer goes first; the staged output then syncs, closes and renames.
    bool ok = std::fflush(file_) == 0;
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (!ok) {
        staged_.discard();
        return false;
    }
    return staged_.commit();
}

void new_output::discard()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    staged_.discard();
}
