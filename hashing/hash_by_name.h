#pragma once
// Hashing a file by hash name, plain and keyed.
//
// Delegated names: "Csqdjv_3_7", "Tolvas_3" (128 bytes), "sha2", "sha4", "JH"
// (and, keyed only, "skein"). The develop family: "Tolvas_x2", "Tolvas_x5",
// "Tolvas_o2", "Tolvas_o5", "Tolvas_l", "Tolvas_lx", "Tolvas_lx3",
// "Tolvas_lc", "Tolvas_ld", "Tolvas_lb", "Tolvas_c", "Tolvas_d", "Tolvas_b",
// each a value of B bytes. Any other name is hashed as "Tolvas_lc".
//
// True: out holds the value (first output byte least significant). False:
// the file is missing (out unchanged), nothing follows the offset (out holds
// the empty-file dummy), or the hash could not be made from the file's bytes
// (out unchanged).
#include <cstdint>
#include <wx/string.h>

class longnumber;

bool get_lonu_hash(longnumber& out, const wxString& file_name, int block_len, const wxString& hash_name,
                   bool show, uint32_t offset);

// The keyed twin: the key salts the first block with its whole digit buffer,
// and a developed copy of it salts the final value (or keys the delegated names).
bool get_lonu_keyed_hash(longnumber& out, const wxString& file_name, const longnumber& key,
                         int block_len, const wxString& hash_name, bool show, uint32_t offset);

// The member number of a develop-family name (2 ... 14); 0 for any other name.
int family_member(const wxString& hash_name);
