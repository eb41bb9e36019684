/*
 * Cuts a deciphered stream at its first marker while it arrives, then gives the part behind the
 * marker its file name. The calls run open, write for each block, finish; until the marker is
 * seen, bytes go to hl_ and to scanner_, afterwards to hp_. finish takes the name from its caller
 * or from what scanner_ collected. seen_ steers the writing, finished_ tells the destructor
 * whether both intermediates still have to go.
 */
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
#include <unistd.h>
#include <vector>

appended_split::appended_split(const wxString& cipher_path, bool threaded, bool keep_unnamed)
    : cipher_(cipher_path), threaded_(threaded), keep_unnamed_(keep_unnamed)
{
    marker_ = translated("X:").utf8_string();
    // As many zero bytes as the marker has, so that window_ keeps one length and can be compared
    // with the marker from the first byte on.
    window_.assign(marker_.size(), '\0');
}

appended_split::~appended_split()
{
    if (!finished_)
        remove_all();
    scanner_.clear();
}

bool appended_split::make(held_temporary& file, const char* ending)
{
    const std::string base = narrow_file_name(cipher_);
    // Also removes what a killed run left under the same ending (perhaps plaintext).
    return !base.empty() && file.make(base + ending);
}

bool appended_split::open()
{
    if (!make(hl_, "_hl")) {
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
                // Drops the oldest byte and adds the newest: for marker "X:" and input "aX:b" the
                // window becomes "aX", then "X:", at stops at 3 and "b" goes to hp_.
                window_.erase(0, 1);
                window_.push_back(char(bytes[at]));
            }
            ++at;
            seen_ = !marker_.empty() && window_ == marker_;
        }
        scanner_.feed(bytes, at);
        if (!write_all(hl_.fd(), bytes, at)) {
            report_stream_failure(stream_result::write_failed);
            return false;
        }
        if (!seen_)
            return true;
        // Made only once the marker has come, so hp_ stays unmade for a stream without one and
        // finish_named skips its sync.
        if (!make(hp_, "_hp")) {
            throwmsg(translated("Error, could not open plain file!\naborting."), 5);
            return false;
        }
    }
    if (at < n && !write_all(hp_.fd(), bytes + at, n - at)) {
        report_stream_failure(stream_result::write_failed);
        return false;
    }
    hp_written_ += n - at;
    kick_writeback(hp_.fd(), 0, hp_written_, hp_kicked_);
    return true;
}

bool appended_split::close_plain()
{
    return ::fsync(hp_.fd()) == 0;
}

void appended_split::remove_all()
{
    hl_.remove();
    hp_.remove();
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
    hl_.remove();
}

bool appended_split::finish(wxString& output_name)
{
    // finish_named has set finished_ by the time it returns, so the destructor no longer removes
    // anything and the fate of the intermediates is settled here.
    const bool ok = finish_named(output_name);
    if (!ok && !keep_unnamed_)
        remove_all();
    else if (!ok) {
        // Left for the user, as told.
        hl_.handed_on();
        hp_.handed_on();
    }
    return ok;
}

bool appended_split::finish_named(wxString& output_name)
{
    if (hp_.is_made() && !close_plain()) {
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
    const wxString plain = wide_file_name(hp_.name());
    wxString target;
    if (!output_name.empty()) {
        // A rename onto the cipher file would destroy the input, so this is checked before hp_
        // moves.
        if (same_file(output_name, cipher_)) {
            throwmsg(translated("The output would replace the input file!\nAborting."), 5);
            return false;
        }
        const std::string narrow = narrow_file_name(output_name);
        if (narrow.empty() || !hp_.rename_to(narrow)) {
            throwmsg(translated("error, could not rename plain file"), 5);
            return false;
        }
    } else {
        // Names the restored file must not take: both intermediates as they are really called, and
        // the bare "_hl" and "_hp" forms beside the cipher.
        const std::vector<wxString> reserved = {wide_file_name(hl_.name()), plain, cipher_ + "_hl", cipher_ + "_hp"};
        if (!restored_file_name(scanner_.token(), cipher_, reserved, target)) {
            unreadable();
            return false;
        }
        if (!keep_existing_file_noted(target)) {
            throwmsg(translated("error, could not rename plain file"), 5);
            return false;
        }
        const std::string narrow = narrow_file_name(target);
        // An old file of this name was moved aside just before; one that turns up in between makes
        // this rename fail instead of being overwritten.
        if (!rename_no_replace(hp_.name(), narrow)) {
            throwmsg(translated("error, could not rename plain file"), 5);
            return false;
        }
        // The file now bears its final name, so hp_ must let go of it.
        hp_.handed_on();
        output_name = target;
    }
    scanner_.clear();
    if (!hl_.remove()) {
        // It holds the plain file's name: not a success.
        throwmsg(translated("error, could not remove plain header"), 5);
        return false;
    }
    return true;
}
