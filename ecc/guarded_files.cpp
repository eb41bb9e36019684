/*
 * Writes an output file under a temporary name, so that the target changes only once the contents
 * are complete. create checks the target and opens the temporary, the caller writes through file_,
 * and commit renames it into place while discard removes it.
 */
#include "ecc/guarded_files.h"

#include "core/files/file_names.h"
#include "core/files/temporary_files.h"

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
    // Drops an unfinished earlier output before its names are overwritten.
    discard();
    path_ = narrow_name;
    if (path_.empty())
        return refusal::not_created;
    struct stat st;
    if (::lstat(path_.c_str(), &st) == 0) {
        // Never write through a link, and never replace a device or a FIFO.
        if (!S_ISREG(st.st_mode))
            return refusal::not_regular;
        // Device and inode also match when the input is reached by another path or a hard link.
        if (input && st.st_dev == input->st_dev && st.st_ino == input->st_ino)
            return refusal::is_input;
    }
    // Also removes what a killed run left beside the same file.
    const int fd = make_unheld_temporary(path_, temp_);
    if (fd < 0) {
        temp_.clear();
        return refusal::not_created;
    }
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
    // Synced before the rename, so a crash cannot leave the target name on unwritten data.
    ok = ok && ::fsync(fileno(file_)) == 0;
    // fclose stands first so that it runs even after a failure.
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
