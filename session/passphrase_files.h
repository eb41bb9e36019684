#pragma once
// The two files that hold what a login needs, in secrets_dir:
//   "salt.txt"          " salt:<hex> \n stretchfactor: <n> \n"
//   "paphr_hash.tolva"  the passphrase check value as a lonufil number file
// and the salt log "old_salts.txt", one "\n salt:<hex> \n" record per salt
// written, only ever appended to. All three are kept 0600.
#include "bignum/longnumber.h"

#include <string>
#include <wx/string.h>

wxString salt_file_path();      // secrets_dir + "/salt.txt"
wxString check_file_path();     // secrets_dir + "/paphr_hash.tolva"
wxString old_salts_file_path(); // secrets_dir + "/old_salts.txt"

// The file's bytes for a salt (lower-case hex) and a stretch factor.
std::string salt_file_text(const wxString& salt_hex, int factor);
// One record of "old_salts.txt".
std::string old_salt_record(const wxString& salt_hex);
// The bytes of "old_salts.txt" after one more record (the old ones kept).
bool old_salts_with_record(const wxString& salt_hex, std::string& bytes);

// What the login dialog's constructor makes of "salt.txt". On success
// login_salt and stretchfactor are set; no_salt: no usable salt (the dialog
// then ends with 0 at its first tick). salt_text: what the salt field shows
// after "Salt: ". Messages as the login shows them.
struct salt_reading {
    bool no_salt = false;
    wxString salt_text;
};
salt_reading read_salt_file(const wxString& path = salt_file_path());

// Writes "salt.txt" through a temporary file and a rename (0600); appends a
// record to "old_salts.txt" (created 0600). False after a message.
bool write_salt_file(const wxString& salt_hex, int factor);
bool append_old_salt(const wxString& salt_hex);

// The check value of a stretched key K: K's first 64 bytes (least
// significant first) in a block of W bytes, W = T when 66 <= T <= 74 with
// T = passphrase_bytes + salt_bytes + 2, else 66; five rounds of the one-way
// development over the block; the 32 bytes at (W - 32) / 2. Size refreshed,
// four bytes of room. False when the development fails.
bool check_value(const longnumber& key, unsigned passphrase_bytes, unsigned salt_bytes,
                 longnumber& out);
// The bytes passphrase_bytes counts: UTF-8 bytes, or characters in the legacy reading.
unsigned passphrase_byte_count(const wxString& passphrase, bool legacy);
// The check file's bytes for a value (lonufil form).
std::string check_file_bytes(const longnumber& value);
// Loads the stored check value; false after the loader's message.
bool load_check_value(longnumber& out, const wxString& path = check_file_path());
