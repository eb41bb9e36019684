#pragma once
// Joining files into one behind a marker, and finding the marker again: the
// text header and binary body of the cipher files, the timestamp files, the
// signed-document compounds.
//
// The target is written through a unique temporary in its folder, every write
// and the close checked, and renamed into place only when complete: a failure
// leaves an existing target as it was and no partial file.
#include <cstdint>
#include <wx/string.h>

// pilot's bytes, then trailing's. True when the target holds both.
bool splice_files(const wxString& pilot, const wxString& trailing, const wxString& target);

// pilot's bytes, the terminator as UTF-8 (nothing for an empty one), count
// bytes drawn from random_pool, then trailing's bytes from trailing_offset on.
bool splice_files_term(const wxString& pilot, const wxString& trailing, const wxString& target,
                       const wxString& terminator, int count, uint64_t trailing_offset = 0);

// The first occurrence of terminator that starts before limit (at 0 also for
// limit 0) and ends within the file: pos := the offset just past it. A file
// byte below 128 compares as its own code, one above as the character the
// locale gives that single byte ('?' when none). False for an empty
// terminator (pos untouched), a file that cannot be opened ("could not open
// file to seek terminator", pos untouched) or no such occurrence (pos 0).
bool seekterm(const wxString& path, const wxString& terminator, int& pos, unsigned limit);
