#pragma once
// "settings.txt" in the secrets folder: the user's default folders, key names,
// cipher and hash from one run to the next. The writer produces exactly
//
//   " docpath: <t> \n\n cryptpath: <t> \n\n pubkey: <t> \n\n privkey: <t> \n"
//   "\n def_cip: <t> \n\n def_hash: <t> \n"
//
// where a text token is the value in the locale's encoding ("empty" for an
// empty value) and the last two are the tokens of the indexes below. The
// reader takes a text value as the rest of its key's line (at most 400
// bytes, read as UTF-8, white space at its ends dropped), so that a folder
// name with blanks reads back whole, and each index token as at most 400
// non-whitespace bytes.
//
// Values in memory: docpath, cryptpath, default_pubkey_name,
// default_privkey_name, default_cipher_index, default_hash_index.
#include <cstddef>
#include <string>
#include <wx/string.h>

extern const char* const settings_file_name; // "settings.txt"

constexpr size_t settings_token_limit = 400;
constexpr int settings_cipher_count = 9;
constexpr int settings_hash_count = 6;
// The tokens of this file alone, never cipher or hash names themselves.
extern const char* const settings_cipher_tokens[settings_cipher_count];
extern const char* const settings_hash_tokens[settings_hash_count];

// The index of a token (compared exactly), or -1.
int settings_cipher_index(const wxString& token);
int settings_hash_index(const wxString& token);

// The file's bytes from the values in memory. An index outside its range
// becomes 4 (cipher) or new_user_hash_index (hash, "skein"), in memory too. A value that would not read
// back (a line break or another control character in it, white space at an
// end, the word "empty", a character the locale's encoding lacks, over 400
// bytes) is written as "empty", after a message, so that the entries after
// it still read.
std::string settings_text();

// Writes the file through a temporary file (0600) renamed over the old one.
// False after a message when it could not be written; the old file is then
// as it was.
bool write_settings(const wxString& path);

// Reads the file into the values in memory, each read with its message on
// failure (the values stay as they were). A stored default hash that no
// signature may rest on ("Tolvas_b", "Tolvas_c", "Tolvas_d") reads as
// "skein", with one message saying so; the next write stores "skein". A missing file, or one that is no
// regular file, reads nothing.
void read_settings(const wxString& path);
// The reader over the file's bytes (what read_settings does after reading them).
void read_settings_bytes(const std::string& bytes);
