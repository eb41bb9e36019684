#pragma once
// The start-up key, the placeholder word and the maintainer's key: the
// constants the current curve objects (ecc/globals.h) start from.
#include <cstdint>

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
