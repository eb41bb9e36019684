#include "filecipher/formats/appended_split.h"
#include "core/files/file_names.h"
#include "core/files/staged_output.h"
#include "core/files/temporary_files.h"
#include "filecipher/formats/appended_output.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/restored_name.h"
#include "filecipher/modes/stream_engine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void close_quietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

appended_split::appended_split(const wxString& cipher_path, bool threaded, bool keep_unnamed)
    : cipher_(cipher_path), threaded_(threaded), keep_unnamed_(keep_unnamed)
{
    marker_ = translated("X:").utf8_string();
    window_.assign(marker_.size(), '\0');
}

appended_split::~appended_split()
{
    if (!finished_)
        remove_all();
    scanner_.clear();
}

bool appended_split::make(std::string& path, const char* ending, int& fd)
{
    const std::string base = narrow_file_name(cipher_);
    if (base.empty())
        return false;
    // Also removes what a killed run left under the same ending (perhaps plaintext).
    fd = make_unheld_temporary(base + ending, path);
    return fd >= 0;
}

bool appended_split::open()
{
    if (!make(hl_, "_hl", hl_fd_)) {
        throwmsg(translated("couldn't open plainheader for writing\naborting"), 5);
        return false;
    }
    return true;
}

bool appended_split::write(const unsigned char* bytes, size_t n)
{
    size_t at = 0;
    if (!seen_) {
        // Byte by byte only until the marker: the header is short.
        while (at < n && !seen_) {
            if (!window_.empty()) {
                window_.erase(0, 1);
                window_.push_back(char(bytes[at]));
            }
            ++at;
            seen_ = !marker_.empty() && window_ == marker_;
        }
        scanner_.feed(bytes, at);
        if (!write_all(hl_fd_, bytes, at)) {
            report_stream_failure(stream_result::write_failed);
            return false;
        }
        if (!seen_)
            return true;
        if (::close(hl_fd_) != 0)
            newsbox(translated("Warning, could not close temp file"));
        hl_fd_ = -1;
        if (!make(hp_, "_hp", hp_fd_)) {
            throwmsg(translated("Error, could not open plain file!\naborting."), 5);
            return false;
        }
    }
    if (at < n && !write_all(hp_fd_, bytes + at, n - at)) {
        report_stream_failure(stream_result::write_failed);
        return false;
    }
    hp_written_ += n - at;
    kick_writeback(hp_fd_, 0, hp_written_, hp_kicked_);
    return true;
}

bool appended_split::close_plain()
{
    const bool ok = ::fsync(hp_fd_) == 0;
    const int fd = hp_fd_;
    hp_fd_ = -1;
    return (::close(fd) == 0) && ok;
}

void appended_split::remove_all()
{
    close_quietly(hl_fd_);
    close_quietly(hp_fd_);
    if (!hl_.empty())
        ::unlink(hl_.c_str());
    if (!hp_.empty())
        ::unlink(hp_.c_str());
    hl_.clear();
    hp_.clear();
}

// The name cannot be read or must not be used: the plain bytes stay in "_hp".
void appended_split::unreadable()
{
    if (threaded_ && keep_unnamed_) {
        throwmsg(translated("Error could not read plain filename\n exiting wirhout renaming and without "
                            "removing plain header!"),
                 5);
        return;
    }
    throwmsg(translated("Error could not read plain filename\n exiting without renaming!"), 5);
    if (!hl_.empty() && ::unlink(hl_.c_str()) == 0)
        hl_.clear();
}

bool appended_split::finish(wxString& output_name)
{
    const bool ok = finish_named(output_name);
    if (!ok && !keep_unnamed_)
        remove_all();
    return ok;
}

bool appended_split::finish_named(wxString& output_name)
{
    if (hl_fd_ >= 0) {
        if (::close(hl_fd_) != 0)
            newsbox(translated("Warning, could not close temp file"));
        hl_fd_ = -1;
    }
    if (hp_fd_ >= 0 && !close_plain()) {
        newsbox(translated(threaded_ ? "Warning, could not close plain file" : "Warning, could not close temp file"));
        // What was written may not all be on disk: nothing is named.
        remove_all();
        finished_ = true;
        return false;
    }
    finished_ = true;
    // Without the marker there is no plain file to name.
    if (!seen_ || !scanner_.found()) {
        unreadable();
        return false;
    }
    const wxString plain = wide_file_name(hp_);
    wxString target;
    if (!output_name.empty()) {
        if (same_file(output_name, cipher_)) {
            throwmsg(translated("The output would replace the input file!\nAborting."), 5);
            return false;
        }
        const std::string narrow = narrow_file_name(output_name);
        if (narrow.empty() || std::rename(hp_.c_str(), narrow.c_str()) != 0) {
            throwmsg(translated("error, could not rename plain file"), 5);
            return false;
        }
    } else {
        const std::vector<wxString> reserved = {wide_file_name(hl_), plain, cipher_ + "_hl", cipher_ + "_hp"};
        if (!restored_file_name(scanner_.token(), cipher_, reserved, target)) {
            unreadable();
            return false;
        }
        const std::string narrow = narrow_file_name(target);
        struct stat st;
        if (::lstat(narrow.c_str(), &st) == 0) {
            newsbox(translated("Attention, File with orig name already exists\nwill rename to *_old and continue"));
            if (!keep_existing_file(target)) {
                throwmsg(translated("error, could not rename plain file"), 5);
                return false;
            }
        }
        if (!rename_no_replace(hp_, narrow)) {
            throwmsg(translated("error, could not rename plain file"), 5);
            return false;
        }
        output_name = target;
    }
    hp_.clear();
    scanner_.clear();
    if (!hl_.empty()) {
        if (::unlink(hl_.c_str()) != 0)
            throwmsg(translated("error, could not remove plain header"), 5);
        hl_.clear();
    }
    return true;
}
