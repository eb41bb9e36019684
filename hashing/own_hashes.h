#pragma once
// The system's own block file hashes: a file from offset on becomes a value of
// one block (length bytes; every caller asks for 128 or 256). The first block
// is the short one and is index-padded; each later block is mixed under the
// running value, with 2 rounds and 3 on the last block.
//
// True: out holds the hash. False: no hash; out holds the empty-file dummy when
// nothing follows the offset and is unchanged otherwise. A short read or a
// failed mixing step ends the hash with false: a stale buffer is not the file.
#include <cstdint>
#include <wx/string.h>

class longnumber;

// bytmix_1 / k_bytmixx_1 chaining ("Csqdjv_3_7").
bool hash_file_csqdjv_3_7(longnumber& out, const wxString& file_name, uint32_t length, bool verbose,
                          uint32_t offset);
// develop_b / k_develop_b chaining ("Tolvas_3").
bool hash_file_tolvas_3(longnumber& out, const wxString& file_name, uint32_t length, bool verbose,
                        uint32_t offset);
// develop_x2 (5 paths) with k_develop_f4 number 1 ("Tolvas_5"); a progress
// dialog with verbose.
bool hash_file_tolvas_5(longnumber& out, const wxString& file_name, uint32_t length, bool verbose,
                        uint32_t offset);
// develop_e with k_develop_f4 number 0 ("Tolvas_4").
bool hash_file_tolvas_4(longnumber& out, const wxString& file_name, uint32_t length, bool verbose,
                        uint32_t offset);
