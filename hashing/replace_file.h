#pragma once
// Replacing a file that must not be lost half-written: the bytes go to a new
// temporary file in the same folder (O_EXCL, mode 0600), every write, the
// flush to disk and the close are checked, and only then is it renamed over
// the old file. On any failure the temporary file is removed and the old file
// stays as it was.
#include <string>
#include <wx/string.h>

enum class replace_result {
    done,
    not_opened,   // no temporary file could be made in the folder
    not_written,  // a write, the flush, the close or the rename failed
};

replace_result replace_file(const wxString& path, const std::string& bytes);
