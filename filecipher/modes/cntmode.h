#pragma once
// The counter-mode file ciphers "F_cnt_1c" ("_1c"), "F_cnt_1d" ("_1d"),
// "G_wrb_8y" ("_1b"), "flight" ("_fl") and "flightx" ("_fx").
//
// A body is an IV block of h bytes (the random IV through cntmode_iv_block)
// followed by the data XORed with the keystream: block j of the keystream is
// cntmode_keystream of the counter IV + j (mod 256^h). There is no length,
// padding or check value: a wrong key deciphers into wrong bytes.
//
// Every function returns 1 on success and 0 after its message. Outputs are
// written through staged_output: a failure leaves no output file and an
// existing file of the output's name as it was. The threaded (_mt) and the
// plain functions write and read the same bytes.
#include "core/mixing/cipher_rows.h"
#include "filecipher/modes/cntmode_block.h"
#include "filecipher/modes/stream_common.h"

#include <cstdint>
#include <wx/string.h>

class file_growth;

// The algorithm number of a counter-mode name: "F_cnt_1c" 9, "F_cnt_1d" 10,
// "G_wrb_8y" 11, "flight" 15, "flightx" 16; 0 for any other name.
unsigned cntmode_number(const wxString& cipher_name);
unsigned cntmode_number(const cipher_row* cipher);
// The suffix of a counter-mode name ("_1c" ...); empty for any other name.
wxString cntmode_suffix(const wxString& cipher_name);
wxString cntmode_suffix(const cipher_row* cipher);

// Enciphers path into path + suffix, the keystream from four worker threads.
// Paths above 598 bytes are refused.
bool encipher_file_cntmode_mt(const wxString& path, const unsigned char* key, int keylen, int r, int h,
                              int e, const wxString& cipher_name, bool progress);
bool encipher_file_cntmode_mt(const wxString& path, const unsigned char* key, int keylen, int r, int h,
                              int e, const cipher_row* cipher, bool progress);
// The same on the calling thread; "F_cnt_1c" and "F_cnt_1d" go to the
// threaded form, "threefish" to threefish_encipher_file, "chimera" to
// encipher_tolvafishfish. Paths above 398 bytes are refused on its own path.
bool encipher_file_cntmode(const wxString& path, const unsigned char* key, int keylen, int r, int h,
                           int e, const wxString& cipher_name, bool progress);
bool encipher_file_cntmode(const wxString& path, const unsigned char* key, int keylen, int r, int h,
                           int e, const cipher_row* cipher, bool progress);

// Either of them into outpath in place of path + suffix (the threaded form
// for "F_cnt_1c", "F_cnt_1d" and "G_wrb_8y"); the body starts at byte lead,
// the room before it left for the caller (staged_output::open).
bool encipher_file_cntmode_to(const wxString& path, const wxString& outpath, const unsigned char* key,
                              int keylen, int r, int h, int e, const wxString& cipher_name, bool progress,
                              uint64_t lead = 0, file_growth* growth = nullptr);
bool encipher_file_cntmode_to(const wxString& path, const wxString& outpath, const unsigned char* key,
                              int keylen, int r, int h, int e, const cipher_row* cipher, bool progress,
                              uint64_t lead = 0, file_growth* growth = nullptr);

// Deciphers the body from offset in path into outpath, with worker threads.
bool decipher_file_cntmode_mt(uint32_t offset, const wxString& path, const wxString& outpath,
                              const unsigned char* key, int keylen, int r, int h, int e,
                              const wxString& cipher_name, bool progress);
bool decipher_file_cntmode_mt(uint32_t offset, const wxString& path, const wxString& outpath,
                              const unsigned char* key, int keylen, int r, int h, int e,
                              const cipher_row* cipher, bool progress);
// decipher_file_cntmode_mt into the name cntmode_checked_output gives.
bool decipher_file_cntmode_checked(uint32_t offset, const wxString& path, const unsigned char* key,
                                   int keylen, int r, int h, int e, const wxString& cipher_name,
                                   bool progress);
bool decipher_file_cntmode_checked(uint32_t offset, const wxString& path, const unsigned char* key,
                                   int keylen, int r, int h, int e, const cipher_row* cipher,
                                   bool progress);
// Deciphers on the calling thread into the name cntmode_plain_output gives;
// "threefish" (h 128) reads a "_tf" body.
bool decipher_file_cntmode(uint32_t offset, const wxString& path, const unsigned char* key, int keylen,
                           int r, int h, int e, const wxString& cipher_name, bool progress);
bool decipher_file_cntmode(uint32_t offset, const wxString& path, const unsigned char* key, int keylen,
                           int r, int h, int e, const cipher_row* cipher, bool progress);
// decipher_file_cntmode into the given outpath (for the readers by cipher name).
bool decipher_file_cntmode_to(uint32_t offset, const wxString& path, const wxString& outpath,
                              const unsigned char* key, int keylen, int r, int h, int e,
                              const wxString& cipher_name, bool progress);
bool decipher_file_cntmode_to(uint32_t offset, const wxString& path, const wxString& outpath,
                              const unsigned char* key, int keylen, int r, int h, int e,
                              const cipher_row* cipher, bool progress);

// Output names. checked: "_1c", "_1d", "_1b", "_fl", "_fx" cut 3, ".ciph" or
// "_ciph" cut 5, else "weird cipher extension!\n" and path + ".".
// plain: also "_tf" and "_ff" cut 3, the ciph endings cut 5, else the
// "no reasonable file extension" warning and the last 3 cut all the same.
wxString cntmode_checked_output(const wxString& path);
wxString cntmode_plain_output(const wxString& path);
