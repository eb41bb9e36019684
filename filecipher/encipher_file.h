#pragma once
// Enciphering a file by cipher name into a new file beside it, named as the
// path followed by the name's suffix (algo_suffix). The counter-mode names,
// "threefish" and "chimera" go to their own encipherers with r, h and the
// IV-block parameter 2; the Feistel family and "aes" write the block-mode body
// (filecipher/modes/block_body.h) with p rounds, round parameter r, half-block h
// ("aes": 16-byte blocks whatever h is) and chaining when chaining is 1.
//
// The cipher is written to a temporary file and renamed into place only when
// complete: on any failure an existing file of that name stays as it was.
// The plain file is never changed.
#include <cstdint>
#include <string>
#include "core/mixing/cipher_rows.h"
#include <wx/string.h>

class file_growth;

// 1 on success, 0 on failure. Block modes: 0 without a message for h below 26
// (not "aes") or a path over 398 bytes; "File does not exist!!\nAborting."
// (2 s) for a missing file; "unknown algorithm! \n aborting (1)" for a name
// outside the table; 0 when a key development, a block step or a filler draw
// fails. "aes" refuses payloads of 10,000,000,000 bytes or more.
bool encipher_file(const std::string& path, const unsigned char* key, int keylen, int p, int r,
                   int h, int chaining, const wxString& name, bool progress);
bool encipher_file(const std::string& path, const unsigned char* key, int keylen, int p, int r,
                   int h, int chaining, const cipher_row* cipher, bool progress);

// encipher_file into outpath in place of the path followed by the suffix (the
// callers that stage a body under a temporary name of their own). The body
// starts at byte lead of outpath; the room before it reads as zeros, left
// for the caller to fill (a header written after the body). growth, when
// given, follows the writing (staged_output::open) and always hears its end
// once the body's output was opened.
bool encipher_file_to(const std::string& path, const wxString& outpath, const unsigned char* key,
                      int keylen, int p, int r, int h, int chaining, const wxString& name, bool progress,
                      uint64_t lead = 0, file_growth* growth = nullptr);
bool encipher_file_to(const std::string& path, const wxString& outpath, const unsigned char* key,
                      int keylen, int p, int r, int h, int chaining, const cipher_row* cipher, bool progress,
                      uint64_t lead = 0, file_growth* growth = nullptr);

// The body's length for a plaintext of plain bytes under the cipher name
// with half-block h, as encipher_file writes it; false for a name outside
// the table or a length beyond the body's limits.
bool enciphered_length(const wxString& name, int h, uint64_t plain, uint64_t& out);
bool enciphered_length(const cipher_row* cipher, int h, uint64_t plain, uint64_t& out);

// The longest path the block modes take, in bytes.
constexpr size_t block_path_limit = 398;
