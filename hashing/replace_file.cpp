#include "hashing/replace_file.h"
#include "hashing/file_stream.h"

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
    std::vector<char> temp(target.begin(), target.end());
    for (char c : std::string(".XXXXXX"))
        temp.push_back(c);
    temp.push_back('\0');
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return replace_result::not_opened;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    if (sync == replace_sync::to_disk)
        ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temp.data(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.data());
        return replace_result::not_written;
    }
    return replace_result::done;
}
