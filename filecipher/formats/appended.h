#pragma once
// Appended encipherment by cipher name: a first-level header file followed by
// a plain file, enciphered as one payload and added to the end of an existing
// file, and its decipherment from a byte offset of that file.
//
// Stream names go to the appended stream ciphers (appended_cntmode.h) with
// r, h and the IV-block parameter 2; the Feistel family and "aes" write the
// block-mode body (block_body.h) whose size header states header plus plain
// length, with p rounds and chaining as encipher_file has them.
#include <cstdint>
#include "core/mixing/cipher_rows.h"
#include <wx/string.h>

// 1 on success, 0 on failure; a failed call leaves the cipher file as it was.
bool encipher_append(const wxString& cipher_path, const wxString& header_path, const wxString& plain_path,
                     const unsigned char* key, int keylen, int p, int r, int h, int chaining,
                     const wxString& cipher_name, bool progress);
bool encipher_append(const wxString& cipher_path, const wxString& header_path, const wxString& plain_path,
                     const unsigned char* key, int keylen, int p, int r, int h, int chaining,
                     const cipher_row* cipher, bool progress);

// Stream names: as decipher_appended_cntmode_mt / decipher_appended_cntmode.
// Block names, output_name given: the whole payload (header and plain bytes)
// goes there. Block names, output_name empty: the payload goes to a temporary
// (0600) beside the cipher file and is split and named as the stream names'
// is; output_name then receives the plain file's path. 1 on success.
// keep_unnamed false: a failure leaves no plain bytes behind, not even the
// "_hp" of a stored name that could not be used.
bool decipher_appended(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                       const unsigned char* key, int keylen, int p, int r, int h, int chaining,
                       const wxString& cipher_name, bool progress, bool keep_unnamed = true);
bool decipher_appended(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                       const unsigned char* key, int keylen, int p, int r, int h, int chaining,
                       const cipher_row* cipher, bool progress, bool keep_unnamed = true);
