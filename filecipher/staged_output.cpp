/*
 * Builds an output under a temporary name and gives it the target's name only when it is complete
 * and synced. open makes the temporary, write appends and remembers a failure, and commit syncs,
 * closes and renames; discard, also run by the destructor and at the start of open, removes what
 * was not committed. The free functions below supply the full write, the early writeback and the
 * path checks these steps rely on.
 */
#include "filecipher/staged_output.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "filecipher/stream_common.h"
#include "hashing/file_stream.h"
#include "hashing/temporary_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

staged_output::~staged_output()
{
    discard();
}

bool staged_output::open(const wxString& target, const wxString& source)
{
    discard();
    failed_ = false;
    target_ = narrow_file_name(target);
    if (target_.empty())
        return false;
    // Must come before the temporary is made: commit's rename would put the output in the input's
    // place, even when the two names differ but lead to one file.
    if (same_file(target, source)) {
        throwmsg(translated("The output would replace the input file!\nAborting."), 5);
        return false;
    }
    std::string name;
    const int fd = make_held_temporary(target_, name); // O_EXCL, mode 0600
    if (fd < 0)
        return false;
    fd_ = fd;
    temp_ = name;
    // What a killed writer of this target left behind (perhaps plaintext).
    remove_stale_temporaries(target_, temp_);
    written_ = kicked_ = lead_ = 0;
    return true;
}

bool staged_output::open(const wxString& target, const wxString& source, uint64_t lead, file_growth* growth)
{
    if (!open(target, source))
        return false;
    // The seek writes nothing: with lead 4096, a first write of 100 bytes makes the file 4196
    // long, and the skipped bytes read as zeros unless filled by other means.
    if (lead > uint64_t(INT64_MAX) || ::lseek(fd_, off_t(lead), SEEK_SET) != off_t(lead)) {
        discard();
        return false;
    }
    lead_ = lead;
    growth_ = growth;
    if (growth_)
        growth_->started(fd_);
    return true;
}

void staged_output::end_growth(bool complete)
{
    if (growth_)
        growth_->ended(complete);
    // Dropping the pointer makes the end reported once, so the destructor's discard after a commit
    // stays silent.
    growth_ = nullptr;
}

bool staged_output::write(const void* bytes, size_t n)
{
    if (fd_ < 0 || failed_)
        return false;
    if (!write_all(fd_, bytes, n)) {
        // Part of the bytes may already be in the file, so the failure sticks: later writes are
        // refused and commit won't rename.
        failed_ = true;
        end_growth(false);
        return false;
    }
    written_ += n;
    if (growth_)
        growth_->grew(lead_ + written_);
    kick_writeback(fd_, lead_, written_, kicked_);
    return true;
}

bool copy_into(stream_input& in, uint64_t offset, staged_output& out)
{
    if (offset >= in.length())
        return true;
    if (!in.seek(offset))
        return false;
    // 256 KiB at a time: 600000 bytes go as 262144, 262144 and 75712.
    secure_bytes chunk(size_t(1) << 18);
    if (chunk.empty())
        return false;
    uint64_t left = in.length() - offset;
    while (left > 0) {
        const size_t want = left < chunk.size() ? size_t(left) : chunk.size();
        size_t got = 0;
        if (!in.read(chunk.data(), want, got))
            return false;
        if (got == 0)
            break; // the file shrank: what is there is copied
        if (!out.write(chunk.data(), got))
            return false;
        left -= got;
    }
    return true;
}

bool write_all(int fd, const void* bytes, size_t n)
{
    const char* p = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, p + done, n - done);
        // A short write goes on from where it stopped; a return of 0 counts as failure, which
        // keeps the loop from spinning.
        if (w > 0)
            done += size_t(w);
        else if (w < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

void kick_writeback(int fd, uint64_t base, uint64_t written, uint64_t& kicked)
{
    const uint64_t step = uint64_t(8) << 20;
    // Below 8 MiB of new bytes nothing happens. Otherwise writeback is started without waiting,
    // leaving less for commit's fsync, which alone decides success. kicked must not exceed
    // written, or the subtraction wraps.
    if (written - kicked < step)
        return;
    (void)::sync_file_range(fd, off64_t(base + kicked), off64_t(written - kicked), SYNC_FILE_RANGE_WRITE);
    kicked = written;
}

bool staged_output::commit()
{
    if (fd_ < 0)
        return false;
    bool ok = !failed_ && ::fsync(fd_) == 0;
    // close stands left of the && so that the descriptor is released even after a failed write or
    // sync.
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok)
        ::unlink(temp_.c_str());
    temp_.clear();
    end_growth(ok);
    return ok;
}

void staged_output::discard()
{
    end_growth(false);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool same_file(const wxString& a, const wxString& b)
{
    const std::string na = narrow_file_name(a), nb = narrow_file_name(b);
    if (!na.empty() && na == nb)
        return true;
    // stat follows links, so symbolic and hard links to one file match by device and inode. A
    // target that doesn't exist yet gives false.
    struct stat sa, sb;
    if (na.empty() || nb.empty() || ::stat(na.c_str(), &sa) != 0 || ::stat(nb.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

long narrow_path_length(const wxString& path)
{
    if (path.empty())
        return 0;
    const std::string narrow = narrow_file_name(path);
    return narrow.empty() ? -1 : long(narrow.size());
}
