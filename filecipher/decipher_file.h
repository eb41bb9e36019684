#pragma once
// Deciphering by cipher name. The block modes (the Feistel family and "aes")
// are read here: K' and E developed as the writer develops them, block 1
// deciphered and its size header read, then exactly n blocks, and the last S
// bytes of the plain stream written. The counter modes, "threefish" and
// "chimera" go to their own readers.
//
// Every plaintext goes to a temporary file (0600) beside its final name and
// is renamed into place only when complete: a failure leaves no plaintext and
// an existing file of that name as it was. An output naming the cipher file
// itself is refused.
#include <cstdint>
#include <string>
#include "core/mixing/cipher_rows.h"
#include <wx/string.h>

// The body starts at offset in cipher_path; the plaintext goes to plain_path
// for every name. p rounds backward, round parameter r, half-block h ("aes":
// 16-byte blocks), chaining when cbc is 1. 1 on success, 0 on failure.
// Block modes: 0 at once without a message for h up to 25 (not "aes"), for a
// cipher file that cannot be opened or a negative offset; "unknown algorithm!
// \n aborting (4)" for a name outside the table; "Could not decipher file"
// when block 1 holds no size header (wrong key, wrong cipher, damage) or the
// body is shorter than the header says; 0 when a key or block step fails.
bool decipher_file(int32_t offset, const std::string& cipher_path, const std::string& plain_path,
                   const unsigned char* key, int key_len, int p, int r, int h, int cbc,
                   const wxString& cipher_name, bool progress);
bool decipher_file(int32_t offset, const std::string& cipher_path, const std::string& plain_path,
                   const unsigned char* key, int key_len, int p, int r, int h, int cbc,
                   const cipher_row* cipher, bool progress);

// The whole file, from byte 0, into the cipher path without its suffix (the
// last three characters, two for "Tolvas_l"). As decipher_file otherwise,
// with "unknown algorithm! \n aborting (3)" for an unknown name.
bool decipher_locked_file(const std::string& cipher_path, const unsigned char* key, int key_len,
                          int p, int r, int h, int cbc, const wxString& cipher_name, bool progress);
bool decipher_locked_file(const std::string& cipher_path, const unsigned char* key, int key_len,
                          int p, int r, int h, int cbc, const cipher_row* cipher, bool progress);

// The plain stream of a block-mode body as it is deciphered: begin() once the
// size header has read (nothing before), then write() with the payload in
// order. A false from either stops the reading.
class block_plain_sink {
public:
    virtual ~block_plain_sink() = default;
    virtual bool begin() = 0;
    virtual bool write(const unsigned char* bytes, size_t n) = 0;
};

// decipher_block_body's reading and checks, the payload handed to sink (the
// caller keeps it off the cipher file and disposes of it after a failure).
bool decipher_block_body_into(int64_t offset, const std::string& cipher_path, block_plain_sink& sink,
                              const unsigned char* key, int key_len, int p, int r, int h, int cbc,
                              const wxString& cipher_name, bool progress, const wxString& unknown_message);
bool decipher_block_body_into(int64_t offset, const std::string& cipher_path, block_plain_sink& sink,
                              const unsigned char* key, int key_len, int p, int r, int h, int cbc,
                              const cipher_row* cipher, bool progress, const wxString& unknown_message);

// The block-mode reader both of them run (tests and the fuzz target call it).
// unknown_message is the text shown for a name outside the table.
bool decipher_block_body(int64_t offset, const std::string& cipher_path,
                         const std::string& plain_path, const unsigned char* key, int key_len,
                         int p, int r, int h, int cbc, const wxString& cipher_name, bool progress,
                         const wxString& unknown_message);
bool decipher_block_body(int64_t offset, const std::string& cipher_path,
                         const std::string& plain_path, const unsigned char* key, int key_len,
                         int p, int r, int h, int cbc, const cipher_row* cipher, bool progress,
                         const wxString& unknown_message);
