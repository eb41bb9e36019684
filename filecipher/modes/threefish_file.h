#pragma once
// The "threefish" file cipher ("_tf"): Threefish-1024 in counter mode.
//
// Body: a 128-byte IV block (the IV encrypted under the file key when e >= 1,
// else the IV), then the data XORed with the encryptions of IV + 1, IV + 2, ...
// (mod 2^1024). No length, padding or check value.
#include "core/mixing/cipher_rows.h"
#include "filecipher/modes/stream_common.h"
#include "filecipher/modes/stream_engine.h"
#include "primitives/threefish.h"

#include <cstdint>
#include <wx/string.h>

class file_growth;

constexpr int threefish_block = 128;

// A Threefish-1024 key record in locked memory, wiped when it goes.
class threefish_file_key {
public:
    threefish_file_key();
    bool ok() const { return rec_.size() == sizeof(threefish_key); }
    threefish_key* get() { return reinterpret_cast<threefish_key*>(rec_.data()); }
    const threefish_key* get() const { return reinterpret_cast<const threefish_key*>(rec_.data()); }

private:
    secure_bytes rec_;
};

// The 144 bytes bytmixmalloc_o(key, 2 rounds, 2 paths, 144, mode 0): bytes
// 0 ... 127 the Threefish-1024 key, 128 ... 143 the tweak. False after
// "error in bytmixmalloc" (out then empty).
bool threefish_file_key_bytes(const unsigned char* key, int keylen, secure_bytes& out);
// Loads those 144 bytes into the record (state size 1024).
bool threefish_file_key_load(const unsigned char* key, int keylen, threefish_file_key& out);

// The IV block: the Threefish-1024 encryption (forward) or decryption
// (backward) of 128 bytes with e >= 1, else a plain copy.
void threefish_iv_block(iv_direction direction, int e, const threefish_key& key,
                        const unsigned char* source, unsigned char* destination);
// The counter (128 bytes) from the plain IV, already advanced by one.
bool threefish_counter(const unsigned char* iv, stream_counter& counter);
// One 128-byte keystream block: the encryption of the counter, which then
// advances by one.
void threefish_keystream(const threefish_key& key, stream_counter& counter, unsigned char* destination);

// Keystream blocks on the calling thread, as threefish_keystream makes them.
class threefish_blocks : public keystream_sync {
public:
    threefish_blocks(const threefish_key& key, stream_counter& counter) : key_(key), counter_(counter) {}

protected:
    bool make(size_t blocks, unsigned char* out) override;

private:
    const threefish_key& key_;
    stream_counter& counter_;
};

class stream_input;
class staged_output;
// The data of a "_tf" body whose IV block has just been read from in:
// full blocks and the tail into out. Shared by the readers by name.
bool threefish_body_decipher(stream_input& in, staged_output& out, const unsigned char* iv_block, int e,
                             const unsigned char* key, int keylen, uint64_t full, size_t tail,
                             stream_progress& progress);

// Enciphers path into path + "_tf". Refuses a name other than "threefish",
// h other than 128 and paths above 398 bytes.
bool threefish_encipher_file(const wxString& path, const unsigned char* key, int keylen, int r, int h,
                             int e, const wxString& cipher_name, bool progress);
bool threefish_encipher_file(const wxString& path, const unsigned char* key, int keylen, int r, int h,
                             int e, const cipher_row* cipher, bool progress);
// The same into outpath, the body from byte lead on.
bool threefish_encipher_file_to(const wxString& path, const wxString& outpath, const unsigned char* key,
                                int keylen, int r, int h, int e, const wxString& cipher_name, bool progress,
                                uint64_t lead = 0, file_growth* growth = nullptr);
bool threefish_encipher_file_to(const wxString& path, const wxString& outpath, const unsigned char* key,
                                int keylen, int r, int h, int e, const cipher_row* cipher, bool progress,
                                uint64_t lead = 0, file_growth* growth = nullptr);
// Deciphers the body from offset: "_tf" cut 3, ".ciph"/"_ciph" cut 5, any
// other ending refused with "unknown filename marker! \n aborting (2)".
bool threefish_decipher_file(uint32_t offset, const wxString& path, const unsigned char* key, int keylen,
                             int r, int h, int e, const wxString& cipher_name, bool progress);
bool threefish_decipher_file(uint32_t offset, const wxString& path, const unsigned char* key, int keylen,
                             int r, int h, int e, const cipher_row* cipher, bool progress);
// The same into the given outpath.
bool threefish_decipher_file_to(uint32_t offset, const wxString& path, const wxString& outpath,
                                const unsigned char* key, int keylen, int r, int h, int e,
                                const wxString& cipher_name, bool progress);
bool threefish_decipher_file_to(uint32_t offset, const wxString& path, const wxString& outpath,
                                const unsigned char* key, int keylen, int r, int h, int e,
                                const cipher_row* cipher, bool progress);
