// The staged output: temporary beside the target, checked writes, fsync, rename.
#include "core/files/staged_output.h"
#include "core/files/file_names.h"
#include "core/files/file_reader.h"
#include "core/files/file_steps.h"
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
    return open_narrow(narrow_file_name(target), narrow_file_name(source));
}

bool staged_output::open_narrow(const std::string& target, const std::string& source)
{
    discard();
    if (target.empty())
        return false;
    if (same_file(target, source)) {
        throwmsg(translated("The output would replace the input file!\nAborting."), 5);
        return false;
    }
    return open_narrow(target);
}

bool staged_output::open_narrow(const std::string& target)
{
    discard();
    failed_ = false;
    in_place_ = false;
    target_ = target;
    if (target_.empty())
        return false;
    written_ = kicked_ = lead_ = 0;
    if (held_by_this_process(target_)) {
        // The target is itself a temporary this process holds (a work file):
        // the bytes go into it, under its holder's lock, and no second
        // temporary stands on top of it.
        const int fd = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        fd_ = fd;
        in_place_ = true;
        return true;
    }
    // Made after what a killed writer of this target left (perhaps
    // plaintext) is gone, looked up by its exact names.
    if (!temp_.make(target_))
        return false;
    fd_ = ::fcntl(temp_.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) {
        temp_.remove();
        return false;
    }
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
    file_step(file_call::write);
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
        file_step(file_call::sync);
        ok = ::fsync(fd_) == 0;
    }
    step(staged_step::close);
    file_step(file_call::close);
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (in_place_) {
        in_place_ = false;
        end_growth(ok);
        return ok;
    }
    // The temporary stays held (its own descriptor) through the rename.
    if (ok) {
        step(staged_step::rename);
        ok = temp_.rename_to(target_);
    }
    if (ok)
        step(staged_step::renamed);
    else
        temp_.remove();
    end_growth(ok);
    return ok;
}

void staged_output::discard()
{
    end_growth(false);
    if (fd_ >= 0) {
        // Written in place: what it got so far goes, its holder removes the file.
        if (in_place_)
            (void)::ftruncate(fd_, 0);
        ::close(fd_);
        fd_ = -1;
    }
    in_place_ = false;
    temp_.remove();
}

const std::string& staged_output::temp_name() const
{
    return temp_.name();
}
