#pragma once
// Appended stream ciphers: a first-level header file followed by a plain file,
// enciphered as one stream and added to the end of an existing file (the
// public-key cipher file behind its clear header), and the way back.
//
// The appended cipher is an IV block of h bytes and the stream XORed with the
// keystream, exactly the whole-file body of the stream for the same key and
// IV ("F_cnt_1c" 9, "F_cnt_1d" 10 or 13 (the same bytes), "G_wrb_8y" 11,
// "flight" 15, "flightx" 16, "threefish" (h 128), "chimera" (h 512)).
//
// Every function returns 1 on success and 0 after its message. A failed
// encipherment cuts the cipher file back to its length before the call; a
// failed decipherment leaves no intermediate file, except where the stored
// name cannot be read or used: the plain bytes then stay in "_hp".
#include <cstdint>
#include "core/mixing/cipher_rows.h"
#include <wx/string.h>

// "F_cnt_1c", "F_cnt_1d", "G_wrb_8y", "flight", "flightx", with four keystream workers.
bool encipher_append_cntmode_mt(const wxString& cipher_path, const wxString& header_path,
                                const wxString& plain_path, const unsigned char* key, int keylen, int r,
                                int h, int e, const wxString& cipher_name, bool progress);
bool encipher_append_cntmode_mt(const wxString& cipher_path, const wxString& header_path,
                                const wxString& plain_path, const unsigned char* key, int keylen, int r,
                                int h, int e, const cipher_row* cipher, bool progress);
// The same names and "threefish", "chimera", on the calling thread.
bool encipher_append_cntmode(const wxString& cipher_path, const wxString& header_path,
                             const wxString& plain_path, const unsigned char* key, int keylen, int r, int h,
                             int e, const wxString& cipher_name, bool progress);
bool encipher_append_cntmode(const wxString& cipher_path, const wxString& header_path,
                             const wxString& plain_path, const unsigned char* key, int keylen, int r, int h,
                             int e, const cipher_row* cipher, bool progress);

// Deciphers the appended cipher that starts at offset, splits the stream after
// the first "X:" and names the plain file (see appended_split; keep_unnamed
// as there).
bool decipher_appended_cntmode_mt(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                                  const unsigned char* key, int keylen, int r, int h, int e,
                                  const wxString& cipher_name, bool progress, bool keep_unnamed = true);
bool decipher_appended_cntmode_mt(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                                  const unsigned char* key, int keylen, int r, int h, int e,
                                  const cipher_row* cipher, bool progress, bool keep_unnamed = true);
bool decipher_appended_cntmode(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                               const unsigned char* key, int keylen, int r, int h, int e,
                               const wxString& cipher_name, bool progress, bool keep_unnamed = true);
bool decipher_appended_cntmode(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                               const unsigned char* key, int keylen, int r, int h, int e,
                               const cipher_row* cipher, bool progress, bool keep_unnamed = true);
