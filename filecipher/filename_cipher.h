#pragma once
// Hiding a file's name: the file is renamed to the hexadecimal form of its
// name (UTF-8, first byte least significant) enciphered by lonu_encipher
// with "Csqdjv_3_7" under the caller's key, in its own folder; and back.
// Nothing in the program calls these.
#include <wx/string.h>

class longnumber;

// 1 when the file was renamed (new_path, when given, receives the new path
// in any case); 0 after a message when the rename did not happen: a file of
// the new name exists already (it is never replaced) or the rename failed.
int encipher_filename(const wxString& path, const longnumber& key, wxString* new_path);

// 1 when the file got its name back; 0 after a message when the recovered
// name is no plain file name (empty, "." or "..", or holding a separator,
// which would move the file) or the rename did not happen.
int decipher_filename(const wxString& path, const longnumber& key);

// The round trip on secrets_dir + "/DiesIstMeinFilenameTest.txt" under the
// key 90817263: true when the file is there under its own name afterwards.
bool test_filename_cipher();
