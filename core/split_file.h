#pragma once
// Cutting a file at a marker (binary-safe; the marker is taken as UTF-8 bytes).
// When the source path has a folder part, bare output names are placed in it.
#include <wx/string.h>

// Bytes before the first marker go to head, bytes after it to tail; the marker
// to neither. A missing marker puts the whole source in head (true, with a
// warning); a source shorter than the marker likewise, without the warning.
bool split_file(const wxString& source, const wxString& head, const wxString& tail,
                const wxString& marker);

// Bytes before the split marker go to head; from it through the next restart
// marker are dropped; the rest goes to tail. True only when both were found.
bool split_file2(const wxString& source, const wxString& head, const wxString& tail,
                 const wxString& split_marker, const wxString& restart_marker);

// The path an output name gets next to the source (exposed for tests).
wxString split_output_path(const wxString& source, const wxString& name);
