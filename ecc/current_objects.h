#pragma once
// The process-wide curve objects, built before main in this order:
// cur_domain, stretch_domain, the key records, then domain_list.
#include "ecc/domainlist.h"
#include "ecc/ellipdomain.h"
#include "ecc/keyrecords.h"

#include <wx/string.h>

extern ellipdomain cur_domain;     // "p256r1" until the user picks another default
extern ellipdomain stretch_domain; // "p256r1"; the start-up sets "stretchdom_253"
extern ell_privkey cur_privkey;    // the start-up key (publicly known) until a real key is loaded
extern ell_pubkey cur_pubkey;      // the "Trivial" placeholder until another party's key is picked
extern ell_pubkey maint_pubkey;    // set by setup_maintainer_key
extern domainlist domain_list;     // empty until the domain-list file is read

// The start-up key: scalar, and its ID and holder's name (one text).
extern const uint32_t startup_key_scalar;
extern const char* const startup_key_label;

// The word the session key holds, as its bytes, from start-up until the
// first login. Compare passphrases with translated(placeholder_passphrase_word).
extern const char* const placeholder_passphrase_word;

// The maintainer's public point on "stretchdom_253" (hex, most significant first).
extern const char* const maintainer_point_x_hex;
extern const char* const maintainer_point_y_hex;
extern const char* const maintainer_key_id;
extern const char* const maintainer_name; // inside the owner text "Program_Maintainer(<name>)"

// maint_pubkey := the built-in point, domname := stretch_domain's name,
// id "master_01", name "Program_Maintainer(" + the maintainer's name + ")".
// Returns 1.
int setup_maintainer_key();
