#pragma once
// The NADA cap: the plain head of an elliptic cipher file, up to and including
// its end mark, XORed with a keystream, behind a random counter primer (and,
// for a password cap key, a random salt).
//
// Capped file: [256 salt bytes, password only][512 primer bytes][capped head][rest unchanged]
//
// The cap key is a password, stretched on "stretchdom_1024", or the word
// "intrinsic", which takes the key from the recipient's public point.
#include "bignum/longnumber.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/keys/keyrecords.h"

#include "core/secure_memory.h"
#include "ecc/globals.h"

#include <cstddef>
#include <vector>
#include <wx/string.h>

constexpr unsigned cap_salt_bytes = 256;
constexpr unsigned cap_primer_bytes = 512;
constexpr unsigned cap_key_bytes = 512;
constexpr int cap_rounds = 13;
// The decapper gives up when the end mark has not ended within this many head bytes.
constexpr int cap_search_limit = 5000;
// Longest end mark, in characters and (exclusive) in UTF-8 bytes.
constexpr size_t cap_end_mark_chars = 50;
constexpr size_t cap_end_mark_bytes = 100;

// Password cap key from the salt (legacy: kyprep, else keyprep_long with a
// 500,000-byte block), then primer := the starting counter. False after a message.
bool cap_prep(const wxString& password, const longnumber& salt, longnumber& primer,
              unsigned primer_len, longnumber& key, const ellipdomain& stretch_domain, int rounds,
              unsigned key_len, bool legacy);
// "intrinsic" cap key from a public point, then primer := the starting counter.
bool cap_prep_point(const ellpoint& point, longnumber& primer, unsigned primer_len, longnumber& key,
                    unsigned key_len);
bool cap_prep_pubkey(const ell_pubkey& pubkey, longnumber& primer, unsigned primer_len,
                     longnumber& key, unsigned key_len);

// The cap keystream: block j is the counter ctr + 1 + j (512 bytes, as a
// number) developed together with the cap key; byte i of the stream is byte
// i mod 512 of block i div 512. Key and counter live in locked memory.
class cap_keystream {
public:
    // counter: the starting counter that cap_prep / cap_prep_point left in the primer.
    cap_keystream(const longnumber& key, const longnumber& counter);
    // Develops block 0 now (apply and next do it on first use otherwise).
    bool start();
    // XORs n bytes with the next n keystream bytes. False when the
    // development failed (after its message); the bytes are then undefined.
    bool apply(unsigned char* bytes, size_t n);
    // The next keystream byte; false as apply.
    bool next(unsigned char& byte);

private:
    bool next_block();
    secure_bytes key_;
    secure_bytes counter_;
    secure_bytes block_;
    size_t used_;
};

// The writer's side: prefix and capped head for a head that ends with the
// end mark. With the key text "intrinsic" the key comes from recipient_point;
// otherwise a 256-byte salt is drawn and the text is stretched (legacy choice).
// out receives [salt][primer][head XOR keystream]. False after a message.
bool cap_head(const wxString& key_text, const ellpoint& recipient_point, bool legacy,
              const unsigned char* head, size_t head_len, std::vector<unsigned char>& out);

// Removes the cap: writes the decapped head (end mark included) and, without
// head_only, the rest of the file into decap_name; offset := the first byte
// after the capped head in the capped file. own_point is d*G for "intrinsic".
// The decap file is made as a new temporary file (mode 0600) and renamed onto
// decap_name only on success, so a failure leaves whatever had that name; a
// decap_name that leads to the capped file, or is taken by a link or a
// special file, is refused, and so are an empty end mark and a capped file
// that is not a regular file.
bool decap_file(const wxString& key_text, const wxString& capped_name, const wxString& decap_name,
                const wxString& end_mark, const ellpoint& own_point, int& offset, bool verbose,
                bool head_only, bool legacy);
