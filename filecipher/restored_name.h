#pragma once
// Giving a deciphered file back the name stored inside its cipher. That name
// was chosen by whoever made the cipher, so it is taken as a bare file name
// in the cipher file's folder and nothing else: it never reaches another
// folder, never names the cipher file or our own work files, and never
// pushes an existing file aside for good.
#include "core/files/folder_part.h"

#include <string>
#include <vector>
#include <wx/string.h>

// The file the stored name (UTF-8 bytes) leads to in cipher_path's folder:
// only its last path component is kept. False, target untouched, for an
// empty result, ".", "..", invalid UTF-8, a zero byte, a name with no form in
// the locale's 8-bit encoding, the cipher file's own name and every name in
// reserved (the call's intermediate files).
bool restored_file_name(const std::string& stored, const wxString& cipher_path,
                        const std::vector<wxString>& reserved, wxString& target);

// Moves an existing file (or link, or folder) at target out of the way, to the
// first free name of target + "_old", "_old1", "_old2", ...; never replaces
// anything. True when nothing is there or it was moved (kept_as then names
// its new place, else stays empty).
bool keep_existing_file(const wxString& target, wxString* kept_as = nullptr);
// The same for a restored file, saying first that one of its name stands
// there and moves to "_old": true when nothing is there or it was moved.
bool keep_existing_file_noted(const wxString& target);

// rename that fails instead of replacing an existing to.
bool rename_no_replace(const std::string& from, const std::string& to);
