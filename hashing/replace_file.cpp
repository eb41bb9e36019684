/*
 * Writes the bytes to a temporary file and renames it over the target, so a reader finds the old
 * content or the new, not a mixture.
 */
#include "hashing/replace_file.h"
#include "hashing/file_stream.h"
#include "hashing/temporary_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

replace_result replace_file(const wxString& path, const std::string& bytes, replace_sync sync)
{
    const std::string target = narrow_file_name(path);
    if (target.empty())
        return replace_result::not_opened;
    std::string temp;
    const int fd = make_held_temporary(target, temp);
    if (fd < 0)
        return replace_result::not_opened;
    // What a killed writer of this file left behind.
    remove_stale_temporaries(target, temp);
    bool ok = true;
    size_t done = 0;
    // write may take fewer bytes than asked, so done advances by what was accepted; an interrupted
    // call is repeated.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    // The flush precedes the rename, so the target's name does not pass to data still unwritten.
    if (sync == replace_sync::to_disk)
        ok = ok && ::fsync(fd) == 0;
    // close stands left of && so that the descriptor is closed even after a failed write.
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return replace_result::not_written;
    }
    return replace_result::done;
}
