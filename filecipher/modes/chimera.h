#pragma once
// The "chimera" file cipher ("_ff", "tolvafish" in its messages): the
// keystream is Threefish-1024 in counter mode XORed with dev_flight_w of a
// second counter behind a 512-byte derived key.
//
// Body: a 512-byte IV block (chimera_iv_block of the IV), then the data XORed
// with the keystream. Block j = A_j XOR B_j, where A_j = T(c1 + 4j) ...
// T(c1 + 4j + 3) and B_j = bytes 512 ... 1023 of dev_flight_w(K2 || c2 + j,
// addend 1); c1 = IV[0 .. 127] + 1 (mod 2^1024), c2 = IV + 1 (mod 2^4096).
#include "core/mixing/cipher_rows.h"
#include "filecipher/modes/stream_common.h"
#include "filecipher/modes/stream_engine.h"
#include "filecipher/modes/threefish_file.h"

#include <cstdint>
#include <wx/string.h>

class file_growth;

constexpr int chimera_block = 512;

struct chimera_keyset {
    threefish_file_key k1; // from bytmixmalloc_o(key, 2 rounds, 2 paths, 144, mode 0)
    secure_bytes k2;       // 512 bytes, bytmixmalloc_o(key, 3 rounds, 2 paths, 512, mode 0)
};

// Makes K1 and K2; false after "error in bytmixmalloc", with *failed (when
// given) set to 1 when K1 could not be made and 2 when K2 could not.
bool chimera_keys(const unsigned char* key, int keylen, chimera_keyset& out, int* failed = nullptr);

// The IV block: dofeistel_named over 512 bytes with key K2, 4 rounds forward
// or back, round parameter e, "flightx"; with e below 1 a plain copy. False
// when the Feistel step fails.
bool chimera_iv_block(iv_direction direction, int e, const unsigned char* k2,
                      const unsigned char* source, unsigned char* destination);

// c1 (128 bytes) and c2 (512 bytes) from the plain IV, both already advanced
// by one, as the first block wants them.
bool chimera_counters(const unsigned char* iv, stream_counter& c1, stream_counter& c2);

// One 512-byte keystream block from the current counters; advances c1 by 4
// and c2 by 1. False when dev_flight_w fails.
bool chimera_keystream(const threefish_key& k1, const unsigned char* k2, stream_counter& c1,
                       stream_counter& c2, unsigned char* destination);

// Keystream blocks on the calling thread, as chimera_keystream makes them.
class chimera_blocks : public keystream_sync {
public:
    chimera_blocks(const chimera_keyset& keys, stream_counter& c1, stream_counter& c2)
        : keys_(keys), c1_(c1), c2_(c2)
    {
    }

protected:
    bool make(size_t blocks, unsigned char* out) override;

private:
    const chimera_keyset& keys_;
    stream_counter& c1_;
    stream_counter& c2_;
};

// Enciphers path into path + "_ff". Refuses a name other than "chimera"
// ("error 1 in tolvafish call"), h other than 512 and paths above 398 bytes.
bool encipher_tolvafishfish(const wxString& path, const unsigned char* key, int keylen, int r, int h,
                            int e, const wxString& cipher_name, bool progress);
bool encipher_tolvafishfish(const wxString& path, const unsigned char* key, int keylen, int r, int h,
                            int e, const cipher_row* cipher, bool progress);
// The same into outpath, the body from byte lead on.
bool encipher_tolvafishfish_to(const wxString& path, const wxString& outpath, const unsigned char* key,
                               int keylen, int r, int h, int e, const wxString& cipher_name, bool progress,
                               uint64_t lead = 0, file_growth* growth = nullptr);
bool encipher_tolvafishfish_to(const wxString& path, const wxString& outpath, const unsigned char* key,
                               int keylen, int r, int h, int e, const cipher_row* cipher, bool progress,
                               uint64_t lead = 0, file_growth* growth = nullptr);
// Deciphers the body from offset: "_ff" cut 3, ".ciph"/"_ciph" cut 5, any
// other ending refused with "unknown filename marker! \n aborting (2)".
// Paths above 401 bytes are refused.
bool decipher_tolvafishfish(uint32_t offset, const wxString& path, const unsigned char* key, int keylen,
                            int r, int h, int e, const wxString& cipher_name, bool progress);
bool decipher_tolvafishfish(uint32_t offset, const wxString& path, const unsigned char* key, int keylen,
                            int r, int h, int e, const cipher_row* cipher, bool progress);
// The same into the given outpath.
bool decipher_tolvafishfish_to(uint32_t offset, const wxString& path, const wxString& outpath,
                               const unsigned char* key, int keylen, int r, int h, int e,
                               const wxString& cipher_name, bool progress);
bool decipher_tolvafishfish_to(uint32_t offset, const wxString& path, const wxString& outpath,
                               const unsigned char* key, int keylen, int r, int h, int e,
                               const cipher_row* cipher, bool progress);
