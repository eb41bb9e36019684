#pragma once
// Pieces shared by the file hashes: the block split with its short first
// block, the index padding, the empty-file dummy and loading a result.
#include <cstdint>
#include <wx/string.h>

class longnumber;

// Completes a block of m bytes (1 <= m < n) to n bytes: byte i becomes
// (i mod 256) XOR block[i mod m]. Only bytes read from the file feed it.
void index_pad(unsigned char* block, uint32_t m, uint32_t n);

// The block split: n = ceil(r / b) blocks, the first one short.
struct block_split {
    uint64_t blocks = 0;       // n
    uint32_t first_len = 0;    // bytes of the first block, 1 ... b
    uint32_t pad_count = 0;    // b - first_len
};
block_split split_blocks(uint64_t remaining, uint32_t block_len);

// The value a hash hands over for an input with nothing after its offset.
void set_empty_file_dummy(longnumber& out);

// out := the n bytes (first byte least significant), size forced, room for 4 more.
bool set_hash_value(longnumber& out, const unsigned char* bytes, uint32_t n);

// The wrappers' file-name limit, in characters.
constexpr size_t max_hash_file_name = 800;

// False, after the alert when show is set, for a name longer than the limit:
// hashing another file's bytes under this name would be worse than no hash.
bool hash_file_name_acceptable(const wxString& name, bool show);

class file_stream;

// Opening a file's body for the own-family hashes: open, length, offset skipped.
enum class body_state {
    ready,        // remaining holds the bytes after the offset (at least 1)
    not_opened,   // cannot be opened, or its length is unknown (not a regular file)
    too_short,    // the file is shorter than the offset
    skip_failed,  // a byte of the offset could not be read
    empty,        // nothing after the offset
};
body_state open_body(file_stream& in, const wxString& name, uint32_t offset, uint64_t& remaining);

// The own block hashes' answer to a body that is not ready: its message (the
// open failure only with verbose unless open_always; the empty-file warning
// only with verbose), the dummy for an empty body. True when ready.
bool body_ready(body_state state, longnumber& out, bool verbose, bool open_always);
