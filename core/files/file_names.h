#pragma once
// The one conversion between the names the program shows (wxString) and the
// bytes the file system takes: the C library's multibyte encoding of the
// current locale, the same one the file code has always opened names in.
// Every name that is opened, made, renamed or removed goes through here.
#include <string>
#include <wx/string.h>

// The 8-bit form of a file name; empty when the name cannot be expressed in
// the encoding (an empty name opens nothing).
std::string narrow_file_name(const wxString& name);

// The name the program shows for an 8-bit name the file system gave.
wxString wide_file_name(const std::string& narrow);

// The 8-bit length of a path; -1 when it has no such form.
long narrow_path_length(const wxString& path);

// True when both names lead to one file: the same 8-bit path, or, when both
// exist, the same device and inode (links and other spellings of one path).
bool same_file(const wxString& a, const wxString& b);
// same_file for names already in their 8-bit form (empty: no file).
bool same_file(const std::string& a, const std::string& b);
