#pragma once
// The work behind the hash-a-file dialog: hash a file with one of seventeen
// entries and write the hash as hex text to "<path>.<hash name>".
#include <wx/string.h>

struct hash_entry {
    const char* text;       // the choice entry
    const char* hash_name;  // the hash file's suffix and the name hashed by
};
constexpr int hash_entry_count = 17;
constexpr int default_hash_entry = 13;  // "Tolvas_lb(4096 bit,2 Paths)"
extern const hash_entry hash_entries[hash_entry_count];

struct made_hash {
    bool file_found = false;  // a regular file was at the path
    bool hashed = false;      // the hash function returned true
    wxString hex;             // the value, output bytes in their own order (at most 10,000 characters)
    wxString hash_path;       // "<path>.<hash name>"
};

// Hashes path with entry index. No regular file there: "file to hash does not
// exist!\nDo Nothing." and file_found false. A value longer than 10,000
// characters is cut with a warning.
made_hash compute_file_hash(const wxString& path, int index);

// Writes the hex text to hash_path when the hash was made; the completion
// message follows only when every byte was written. True when written.
bool write_hash_file(const made_hash& made, const wxString& path);

// The text control shows at most this many characters of the value.
constexpr size_t hash_field_limit = 4000;
