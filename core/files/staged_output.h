#pragma once
// Writing a cipher or plain file so that nothing half-made is ever left under
// its name: the bytes go to a unique temporary file (O_EXCL, mode 0600) in the
// target's folder, every write, the flush to disk and the close are checked,
// and only then is the temporary renamed over the target. Until that moment an
// existing file of the target's name stays as it was; on any failure, and when
// the object goes away uncommitted, the temporary is removed.
#include "core/files/file_names.h"
#include "core/files/temporary_files.h"
#include "core/files/write_all.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/string.h>

class file_growth;

// The file-system calls of a staged output, in order: each write, the flush
// to disk, the close, the rename, and the moment after the rename. A hook
// hears of each just before it is made (tests kill or fail a writer there);
// empty by default.
enum class staged_step { write, sync, close, rename, renamed };
using staged_step_hook = void (*)(staged_step);
void set_staged_step_hook(staged_step_hook hook); // nullptr: no hook

class staged_output {
public:
    staged_output() = default;
    ~staged_output();
    staged_output(const staged_output&) = delete;
    staged_output& operator=(const staged_output&) = delete;

    // Makes the temporary next to target ("<target>.~quorvant<d>",
    // core/files/temporary_files.h). False when the name cannot be put in
    // the locale's 8-bit form, names the source itself (same_file; shown as
    // "The output would replace the input file!\nAborting."), or no temporary
    // can be made in that folder.
    bool open(const wxString& target, const wxString& source);
    // open, with the first lead bytes of the file left for the caller to fill
    // later (a header whose room is known before the body): the writes start
    // at lead. The room reads as zeros until then. growth, when given, hears
    // of the temporary, of every write and of the end (a hash reading the
    // body behind the writer).
    bool open(const wxString& target, const wxString& source, uint64_t lead, file_growth* growth = nullptr);
    // open for a target already in its 8-bit form, with no source to compare.
    bool open_narrow(const std::string& target);
    // open for a target and source both already in their 8-bit form.
    bool open_narrow(const std::string& target, const std::string& source);
    bool is_open() const { return fd_ >= 0; }
    // The temporary's descriptor, for a writer that wraps it (in stdio) and
    // flushes its own buffer before commit; -1 when not open.
    int fd() const { return fd_; }

    // Writes all n bytes; false (and every later write false) on any error.
    bool write(const void* bytes, size_t n);

    // Flushes to the disk (unless to_disk is false: for files that can
    // always be made again), closes and renames into place; false (temporary
    // removed) on failure.
    bool commit(bool to_disk = true);
    // Closes and removes the temporary; the target is untouched.
    void discard();

    // The temporary's name while open (empty when writing in place).
    const std::string& temp_name() const;

private:
    void end_growth(bool complete);

    int fd_ = -1;
    bool failed_ = false;
    uint64_t written_ = 0;
    uint64_t kicked_ = 0;
    uint64_t lead_ = 0;
    file_growth* growth_ = nullptr;
    std::string target_;
    bool in_place_ = false;
    held_temporary temp_;
};
