#pragma once
// The four key lists of the secrets folder and the two process-wide values
// every access to them uses: the key they are locked under and the switch
// that keeps them locked.
//
//   "ell_knamfile.knf"    private key names  at rest + "_c3"   "Csqdjv_3_7"
//   "ell_Keyfile.kyf"     private keys       at rest + "_c3"   "Csqdjv_3_7"
//   "e_ell_knamfile.knf"  public key names   at rest + "_c3"   "Csqdjv_3_7"
//   "e_ell_Keyfile.kyf"   public keys        at rest + "_cph"  "G_wrb_8y"
//                                            (or the older + "_c3")
#include "bignum/longnumber.h"
#include "core/files/regular_files.h"

#include <cstdio>
#include <wx/string.h>

// The session key: the placeholder word's bytes before the first login, the
// stretched passphrase while logged in, the filler after disarm. Locked memory.
extern longnumber session_key;

// Always on: every key-list access unlocks the list and locks it again.
extern unsigned char secret_files_locked;

// Set while session_key holds the user's verified key (a login, or the first
// run and the passphrase change once they have set it); cleared by disarm.
// The key lists are not touched without it: under the filler key a relock
// would write ciphers that no login opens.
extern unsigned char logged_in;

extern const char* const private_name_list;  // "ell_knamfile.knf"
extern const char* const private_key_list;   // "ell_Keyfile.kyf"
extern const char* const public_name_list;   // "e_ell_knamfile.knf"
extern const char* const public_key_list;    // "e_ell_Keyfile.kyf"

// secrets_dir + "/" + the translated name.
wxString key_list_path(const char* name);
