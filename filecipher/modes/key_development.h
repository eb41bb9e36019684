#pragma once
// Key development of the block-mode ciphers: from the caller's key bytes K
// the Feistel key K' (K developed in place by the cipher's one-way transform,
// or a plain copy) and the extra block E (a buffer maker's output of h bytes;
// 48 for "aes", whose E[0..15] chains the first block and E[16..47] is the
// AES-256 key). Writer and readers develop the same way.
#include "core/mixing/cipher_rows.h"
#include "core/secure_memory.h"

#include <cstdint>
#include <wx/string.h>

struct block_keys {
    secure_bytes k_prime; // empty for "aes", which has no use for it
    secure_bytes extra;
};

// The length of E for a block-mode name at half-block h (48 for "aes").
int extra_block_length(const wxString& name, int h);
int extra_block_length(const cipher_row* cipher, int h);

// K' and E for a block-mode name (not "aes": h at least 2). False for a name
// that is not a block-mode name, a key shorter than the transforms take, or
// any step that fails (its own message shown); out is then empty.
bool develop_block_keys(const wxString& name, const uint8_t* key, int keylen, int h,
                        block_keys& out);
bool develop_block_keys(const cipher_row* cipher, const uint8_t* key, int keylen, int h,
                        block_keys& out);
