#pragma once
// Importing a private key from an export file of key making:
//
//   ".ciph":   header "salt: <hex> algo: <cipher> stretch: <n> <stretch domain>"
//              from the file's first byte, then "end_header_info::", then the
//              key record locked (lock_file) under kyprep(passphrase, salt,
//              stretch domain, n rounds, login_key_length bytes, UTF-8).
//   ".prv_o5": the key record alone, locked with "Tolvas_o5" ("Tolvas_x5"
//              for a name ending in "_x5") under from_text(passphrase).
//   record:    "id: %400s \n" "fullnam: %400s \n" "domnam: %400s \n" "d: %2046s \n",
//              d enciphered with lonu_encipher under the file key and cipher.
//
// The export is never changed: its body is copied to a unique temporary
// (O_EXCL, 0600) in the secrets folder, deciphered beside it, read, and both
// are removed on every way out.
#include "bignum/longnumber.h"

#include <wx/string.h>

// A stretch count above this is refused before anything is stretched: key
// making writes 50, and a hostile header must not hold the program for long
// (the passphrase cipher files bound theirs at the same 800).
constexpr int private_export_stretch_limit = 800;

struct private_export_key {
    wxString id, name, domain;
    longnumber d{8}; // the clear scalar, locked memory
    private_export_key() { d.set_secret(); }
};

// A key domain that is neither cur_domain nor listed: the key store's import
// warns ("warning!\nclaimed domain is not in store.") and stores the key;
// key making cannot use such a key ("unknown key domain\ncannot use key\nmust
// import domain first") and refuses it after the read.
enum class export_domain_note { store_warning, key_making };

// Reads and deciphers the export at path with the passphrase (wiped here).
// 1 with out filled; 0 after the message of the failing step, out untouched.
int read_private_export(const wxString& path, wxString& passphrase, private_export_key& out,
                        export_domain_note note = export_domain_note::store_warning);

// The whole import: read, the ID checks against both name lists, the refusal
// of a scalar that is 0 mod q or publicly known (when the key's domain is
// known), then one append to both private lists, d enciphered under the
// session key. 1 when stored ("Private key securely stored\n in internal
// storage"). The passphrase is wiped.
int import_private_export(const wxString& path, wxString& passphrase);
