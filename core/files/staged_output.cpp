// The staged output: temporary beside the target, checked writes, fsync, rename.
#include "core/files/staged_output.h"
#include "core/files/file_names.h"
#include "core/files/file_reader.h"
#include "core/files/temporary_files.h"
#include "core/files/write_all.h"
#include "core/messages.h"
#include "core/translate.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<staged_step_hook> step_hook{nullptr};

void step(staged_step s)
{
    if (const staged_step_hook hook = step_hook.load(std::memory_order_acquire))
        hook(s);
}
} // namespace

void set_staged_step_hook(staged_step_hook hook)
{
    step_hook.store(hook, std::memory_order_release);
}

staged_output::~staged_output()
{
    discard();
}

bool staged_output::open(const wxString& target, const wxString& source)
{
    discard();
    const std::string narrow = narrow_file_name(target);
    if (narrow.empty())
        return false;
    if (same_file(target, source)) {
        throwmsg(translated("The output would replace the input file!\nAborting."), 5);
        return false;
    }
    return open_narrow(narrow);
}

bool staged_output::open_narrow(const std::string& target)
{
    discard();
    failed_ = false;
    target_ = target;
    if (target_.empty())
        return false;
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
    growth_ = nullptr;
}

bool staged_output::write(const void* bytes, size_t n)
{
    if (fd_ < 0 || failed_)
        return false;
    step(staged_step::write);
    if (!write_all(fd_, bytes, n)) {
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

bool staged_output::commit(bool to_disk)
{
    if (fd_ < 0)
        return false;
    bool ok = !failed_;
    if (ok && to_disk) {
        step(staged_step::sync);
        ok = ::fsync(fd_) == 0;
    }
    step(staged_step::close);
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok) {
        step(staged_step::rename);
        ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
    }
    if (ok)
        step(staged_step::renamed);
    else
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
