#pragma once
// Replacing a file that must not be lost half-written, in one call: the bytes
// go through a staged_output (a new temporary file in the same folder, O_EXCL,
// mode 0600; every write, the flush to disk and the close checked; renamed
// over the old file only then). On any failure the temporary file is removed
// and the old file stays as it was.
#include <string>
#include <wx/string.h>

enum class replace_result {
    done,
    not_opened,   // no temporary file could be made in the folder
    not_written,  // a write, the flush, the close or the rename failed
};

// to_disk also waits for the bytes to reach the disk before the rename.
// Files that can always be made again (signatures) may skip that wait: they
// keep the temporary file and rename, so a reader never meets a half file
// under the final name, but a power cut right after may leave the old file
// or an empty one.
enum class replace_sync { to_disk, skip };

replace_result replace_file(const wxString& path, const std::string& bytes,
                            replace_sync sync = replace_sync::to_disk);
