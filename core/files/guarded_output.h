#pragma once
// The file code's two guards: files that come from outside are read only when
// they are regular files (core/files/regular_files.h). A file this code makes
// is written to a new private temporary file in the output's folder and takes
// the output's name only when it is complete, so a failure never touches what
// was there before.
#include "core/files/regular_files.h"
#include "core/files/staged_output.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <wx/string.h>

// One output file in the making, written through stdio onto a staged
// output; a discarded or failed one leaves no trace.
class new_output {
public:
    enum class refusal {
        none,
        is_input,    // the name leads to the file being read
        not_regular, // the name is taken by a link, a FIFO, a device or a folder
        not_created, // no temporary file could be made in the folder
    };
    new_output() = default;
    ~new_output() { discard(); }
    new_output(const new_output&) = delete;
    new_output& operator=(const new_output&) = delete;

    // input: the status of the file the output is made from, or null. An
    // existing regular file at path is replaced only by commit().
    refusal create(const wxString& path, const struct stat* input);
    refusal create(const std::string& narrow_name, const struct stat* input);
    FILE* file() const { return file_; }
    // Flush, sync, close, rename onto the output name. False when any step
    // failed: the temporary file is gone and the output name untouched.
    bool commit();
    // Closes and removes the temporary file (if any).
    void discard();

private:
    staged_output staged_;
    FILE* file_ = nullptr; // writes to staged_'s temporary
};
