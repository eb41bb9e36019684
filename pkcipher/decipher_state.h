#pragma once
// What one decipher dialog keeps between its steps, and the two steps every
// decipher road rests on: reading a cipher file's plain header and loading
// the private key it names. Plain functions on a plain object, so that the
// dialog's handlers only forward to them and tests run them headless.
#include "core/mixing/cipher_rows.h"
#include "bignum/longnumber.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/keys/keyrecords.h"

#include <cstdint>
#include <functional>
#include <wx/string.h>

class wxWindow;

struct decipher_state {
    decipher_state();
    ~decipher_state();
    decipher_state(const decipher_state&) = delete;
    decipher_state& operator=(const decipher_state&) = delete;

    wxString cipher_file;   // the cipher file's path
    wxString header_kid;    // "xxx": a hidden recipient
    wxString header_domain;
    wxString header_algo;   // "Csqdjv_3_7" when the header names none
    const cipher_row* header_cipher = nullptr; // header_algo's row, looked up as the header is read
    ellpoint header_point;  // k*A as read; the decipher roads turn it into k*G
    ell_privkey work_privkey;
    ellipdomain work_domain;
    uint32_t body_offset = 0; // where a capped file's body begins
    longnumber body_key{8};   // x(k*G); locked memory, wiped with the state

    // Called when the inactivity guard fails: the dialog closes itself.
    std::function<void()> request_close;
    // The window questions and the cap question sit on (may be null).
    wxWindow* parent = nullptr;
};

// Longest cipher-file path taken, in characters: a longer one is refused
// with the long-name alert, never cut.
constexpr size_t cipher_path_limit = 1000;

// The alert for an over-long path ("Alert! Filename excessively long ...").
void refuse_long_path();

// Guard, length check, then read_header_of. True when the header has key
// ID, domain and both coordinates and its point lies on the working domain.
bool read_cipher_header(decipher_state& s, wxString file);

// The header of a file the run made itself (a decapped snippet): no guard,
// no length check. Members are set as read_cipher_header says: nothing for
// fewer than four fields, everything before the point test otherwise.
bool read_header_of(decipher_state& s, const wxString& file);

// The private key of that ID from the key store (read only: the locked list
// stays as it is) into work_privkey and cur_privkey, whose public point
// becomes d*G. The key's own domain decides work_domain. True when loaded.
bool load_private_key(decipher_state& s, wxString id);

// work_domain := the current key's domain, or cur_domain after "unknown key
// domain\ncannot decipher!\ndesperately trying with default!" (7 s).
void use_key_domain(decipher_state& s);

// The inactivity guard; after a failure the state's request_close runs.
bool guard(decipher_state& s);

// The path made absolute (a bare name typed into the field is taken in the
// working folder, as the selectors give their paths).
wxString absolute_path(const wxString& path);
