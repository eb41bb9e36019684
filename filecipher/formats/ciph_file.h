#pragma once
// Salted-and-stretched cipher files ("_ciph"): a passphrase stretched by
// kyprep with a salt on stretch_domain keys the body; the header holds
// "salt: ", "algo: ", "stretch: ", "MAC: ", "nonce: " and, with payload-size
// camouflage, "plsc: "; then "end_header_info::", the camouflage filler and
// the body encipher_file writes. An older header has the first three lines.
//
// These are the plain functions behind the dialog advancd_symm: they report
// through the message functions and leave nothing behind on failure (no
// body or header temporaries, no output before the MAC has been checked).
#include "core/mixing/cipher_rows.h"
#include "core/wipe_text.h" // wipe_text
#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

class longnumber;
class wxWindow;

// A "_ciph" row is the cipher's own row (core/mixing/cipher_rows.h): its
// choice, name, suffix, h, r, p and mac_hash; the first ciph_row_count rows.
using ciph_row = cipher_row;
// Rows from this index on renew the dialog's salt after an encipherment.
constexpr int ciph_salt_renewal_row = 11;
// Byte length of every key the dialog derives.
constexpr unsigned ciph_key_length = 512;
// Passphrases are cut to this many characters; longer paths are refused.
constexpr size_t ciph_passphrase_limit = 400;
constexpr size_t ciph_path_limit = 1000;

// Null outside 0 to 17.
const ciph_row* ciph_row_at(int index);
// The row of a header's cipher name among the dialog's; legacy: the
// older-header reader's, which has no "Tolvas_lb".
const ciph_row* ciph_row_of(const wxString& name, bool legacy = false);

struct ciph_encipher_request {
    wxString path;
    wxString passphrase;
    wxString salt_hex;
    int stretch = 40;
    int row = 12;
    bool legacy = false;     // the one-byte-characters reading of the passphrase
    bool camouflage = true;  // payload-size camouflage
    wxWindow* parent = nullptr; // where the question before replacing a "_ciph" stands
};
// written: path + "_ciph" holds the cipher file (the plaintext is never
// touched). A "_ciph" of that name already there is replaced only after a yes
// to may_write_cipher's question (filecipher/formats/header_files.h), asked
// before any work; after a no: stopped, nothing said. join_failed: everything up to the join was done (the dialog then
// renews its salt as after a success). stopped: an earlier step ended it.
enum class ciph_outcome { stopped, join_failed, written };
ciph_outcome ciph_encipher(const ciph_encipher_request& request);

// The preview of the derived key: 16 hex digits of the SHA-256 of its
// ciph_key_length bytes, never the key itself. False after "Fatal error in
// kyprep!!".
bool ciph_key_fingerprint(const wxString& passphrase, const wxString& salt_hex, int stretch, bool legacy,
                          wxString& fingerprint);

struct ciph_decipher_request {
    wxString path;
    wxString passphrase;
    bool legacy = false;
};
// True when the plaintext (path without its last five characters) was
// written. header_salt, when given, receives the header's salt once read.
// A header without "MAC:" is deciphered only after a yes to a question
// whose default is No (headless: refused).
bool ciph_decipher(const ciph_decipher_request& request, longnumber* header_salt = nullptr);
// The older header's reader (no MAC, no camouflage, legacy reading off).
bool ciph_decipher_no_mac(const ciph_decipher_request& request, longnumber* header_salt = nullptr);

// ---- the derivations, fixed for good by the stored files ----
// MAC key: the derived key's significant bytes developed by
// co_develop_ln2_chk with the nonce (2, 3, 1); its first h bytes, zero-filled,
// in a number of capacity h. False when the development fails.
bool ciph_mac_key(longnumber& derived, longnumber& nonce, int h, longnumber& mac_key);
// The "MAC: " value written: the body's MAC (48 bytes at most, as
// header_mac gives it) bound to the cipher name by HMAC-SHA-384 under the MAC
// key over the name's UTF-8 bytes, a zero byte and the MAC's 48 bytes (least
// significant first). The body's MAC alone does not tell the ciphers of one
// MAC hash and h apart. False when the HMAC fails.
bool ciph_bound_mac(const longnumber& body_mac, const longnumber& mac_key, const wxString& name,
                    longnumber& out);
// The reader's check of a stored "MAC: " value against the body's MAC under
// the header's cipher name: bound as written now, or the body's MAC itself as
// files written before the binding hold it.
enum class ciph_mac_match { bound, unbound, none };
ciph_mac_match ciph_check_mac(const longnumber& body_mac, const longnumber& stored, const longnumber& mac_key,
                              const wxString& name);
// The other rows of the same MAC hash and h: an older file (unbound MAC)
// of row keeps its MAC when its "algo: " line names one of them, and then
// deciphers into wrong bytes. Such a file is deciphered only after a yes to
// a question whose default is No, saying that its cipher name cannot be
// verified (headless: refused); an older file of a row without siblings,
// and every file of the bound form, is deciphered as before.
std::vector<const ciph_row*> ciph_siblings(const ciph_row& row);
// The question asked before an older file of the cipher name is deciphered.
wxString ciph_unverified_name_question(const ciph_row& row);
// Camouflage key: the derived key's significant bytes developed by
// develop_ln2 (3, 3, 3, 3).
bool ciph_camouflage_key(longnumber& derived, longnumber& camouflage_key);
// The count for a plaintext of length bytes from the pool bytes b1, b2, b3.
int32_t ciph_camouflage_count(uint64_t length, int b1, int b2, int b3);
// The "plsc: " value: random (32 bytes) with its four low bytes replaced by
// the count, enciphered with "flightx" under the camouflage key.
bool ciph_camouflage_value(int32_t count, longnumber& random, longnumber& camouflage_key, wxString& hex);
// The count back from a "plsc: " value.
bool ciph_camouflage_recover(const wxString& hex, longnumber& camouflage_key, int32_t& count);

// The parts of a "_ciph" header (header: the bytes through the terminator).
struct ciph_header {
    std::string salt, algo, domain, mac_token, mac_hash, mac_value, nonce, plsc;
    int stretch = 0;
    bool has_mac = false;
    bool has_plsc = false;
};
enum class ciph_read {
    ok, no_salt, no_algo, no_stretch, no_domain, broken, no_mac_type, no_mac_value, no_nonce
};
// Reads through the nonce (and the optional "plsc: " line) when the token
// after the stretch line is "MAC:"; else stops there with has_mac false.
ciph_read read_ciph_header(const std::string& header, ciph_header& out);

