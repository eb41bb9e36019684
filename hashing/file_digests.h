#pragma once
// Published digests and MACs of a file's bytes from a start offset to its end.
//
// The digest steps return a result code: 0 the value is in out, 1 the file
// cannot be opened, 2 the offset cannot be skipped or a read failed, higher
// codes as listed. The wrappers load the value into a longnumber (first output
// byte least significant, length recomputed) and return 1 or 0.
#include <cstdint>
#include <wx/string.h>

class longnumber;

// SHA-256 (SHA-224 with is224) / SHA-512 (SHA-384 with is384) of the file from
// offset on. 0, 1, or 2 (negative offset, file shorter than the offset, read error).
int sha2_file_from(const char* name, unsigned char* out, int is224, long long offset);
int sha4_file_from(const char* name, unsigned char* out, int is384, long long offset);

// JH-256 or JH-512 of the file from offset on, absorbed in read_size steps.
// 0; 1 cannot open; 2 offset not skipped, read error or a bit length other than 256/512.
int jh_hash_file(int bits, const char* name, unsigned char* out, long long offset, unsigned read_size);

// The keyed JH: first bits/8 bytes of develop_ln2_mt(JH(inblo || body) || outblo)
// with outblo and inblo developed from the key's significant bytes.
// As jh_hash_file, and 3 a key block cannot be made, 4 the final develop failed.
int JHMAC(longnumber& key, int bits, const char* name, unsigned char* out, long long offset,
          unsigned read_size);

// Skein-1024 with a 1024-bit output (128 bytes into out).
// 0; 1 cannot open; 2 offset not skipped or a read failed; 3 nothing after the
// offset (out holds the digest of the empty message); 5 no such file.
int skein_hash_file(const wxString& name, unsigned char* out, long long offset, uint32_t read_size,
                    bool verbose);
// Skein-1024 MAC with a 1024-bit output under key (all key_len bytes).
// 0 (also for an empty body); 1 cannot open; 2 offset not skipped or a read failed.
int skein_mac_file(const char* name, unsigned char* out, uint32_t key_len, const unsigned char* key,
                   long long offset, uint32_t read_size);

// The wrappers. show turns their own messages on. A name longer than 800
// characters is refused (alert with show).
// bits 256: SHA-256 (capacity 33); other bits: SHA-512 (capacity 65).
bool sha2_file_to_lonu(longnumber& out, const wxString& name, int bits, bool show, uint32_t offset);
// HMAC-SHA-256/512 of the file's digest, keyed with key's whole digit buffer (capacity 34/66).
bool sha2_hmac_file_to_lonu(longnumber& out, const wxString& name, const longnumber& key, int bits,
                            bool show, uint32_t offset);
// JH-256 (capacity 33) or JH-512 (capacity 65).
bool jh_file_to_lonu(longnumber& out, const wxString& name, int bits, bool show, uint32_t offset);
bool jhmac_file_to_lonu(longnumber& out, longnumber& key, const wxString& name, int bits, bool show,
                        uint32_t offset);
// Skein-1024-1024 (capacity 129); an empty body gives the empty message's digest.
bool skein_file_to_lonu(longnumber& out, const wxString& name, bool show, uint32_t offset);
bool skein_mac_file_to_lonu(longnumber& out, const wxString& name, uint32_t key_len,
                            const unsigned char* key, bool show, uint32_t offset);

// The chunk each algorithm step consumes.
constexpr unsigned sha_step_bytes = 1 << 16; // divides file_stream::read_ahead
constexpr unsigned jh_skein_read_size = 4000;
