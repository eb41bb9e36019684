#pragma once
// Cipher files with a text header ("_cph", the authenticated at-rest form of
// a secret file): "algo: " name, "MAC: " hash name and MAC of the body,
// "nonce: ", "end_header_info::", then the body encipher_file writes.
//
// The cipher key K is the key's significant bytes with zero bytes up to
// max(L' + 4, login_key_length). The MAC key is those bytes and four zeros,
// developed by co_develop_ln2 with the nonce; the MAC is the body's keyed
// hash under it, cut to its 48 low bytes.
#include "core/mixing/cipher_rows.h"
#include "core/secure_memory.h"

#include <cstdint>
#include <string>
#include <wx/string.h>

class longnumber;

// A view of the cipher's row (core/mixing/cipher_rows.h): its name, suffix
// and header cipher file parameters.
struct cph_row {
    const char* name;
    const char* suffix;
    int h, r, p;
    const char* mac_hash;
    const cipher_row* cipher;
};

// The row of a cipher name (exact, after the translation lookup); null when
// the name is not one of the 16.
const cph_row* cph_row_of(const wxString& name);

// 0 when target was written; -1 on every failure (nothing is left behind but
// what an earlier target held). The plain file is never removed. messages:
// also the notices of success and of some failures.
int create_ciph_file(const wxString& plain_path, const wxString& target_path, const unsigned char* key,
                     int key_length, const wxString& cipher_name, unsigned char messages);

// 0: deciphered into output_path. -1: missing file, no header, a header that
// does not read, no "MAC:" line, a cipher outside the table, or a header
// naming another cipher than cipher_name (the one the caller wrote with) or
// another MAC hash than that cipher's. -2: the MAC
// does not match and deciphering was not allowed (with no_question set at
// once, else after a question that was not answered yes). -3: deciphering
// failed. The cipher file is never removed; no output is written before the
// MAC has been checked.
int decipher_ciph_file(const wxString& cipher_path, const wxString& output_path, const unsigned char* key,
                       int key_length, const wxString& cipher_name, unsigned char messages,
                       unsigned char no_question);

// The parts of a "_cph" header (header: the bytes through the terminator).
struct cph_header {
    std::string algo, mac_token, mac_hash, mac_value, nonce;
};
enum class cph_read { ok, no_algo, broken, no_mac_line, no_mac_type, no_mac_value, no_nonce };
cph_read read_cph_header(const std::string& header, cph_header& out);

// Key material from the caller's key bytes (least significant first).
// cipher_key: K. mac_key: the developed MAC key in a number of capacity
// max(significant length + 4, h). False when the development fails.
bool cph_cipher_key(const unsigned char* key, int key_length, secure_bytes& cipher_key);
bool cph_mac_key(const unsigned char* key, int key_length, longnumber& nonce, int h, longnumber& mac_key);
