#pragma once
// The four key lists of the secrets folder (the process-wide values every
// access to them uses are in keystore/globals.h).
//
//   "ell_knamfile.knf"    private key names  at rest + "_c3"   "Csqdjv_3_7"
//   "ell_Keyfile.kyf"     private keys       at rest + "_c3"   "Csqdjv_3_7"
//   "e_ell_knamfile.knf"  public key names   at rest + "_c3"   "Csqdjv_3_7"
//   "e_ell_Keyfile.kyf"   public keys        at rest + "_cph"  "G_wrb_8y"
//                                            (or the older + "_c3")
#include "core/files/regular_files.h"
#include <cstdio>
#include <wx/string.h>

extern const char* const private_name_list;  // "ell_knamfile.knf"
extern const char* const private_key_list;   // "ell_Keyfile.kyf"
extern const char* const public_name_list;   // "e_ell_knamfile.knf"
extern const char* const public_key_list;    // "e_ell_Keyfile.kyf"

// secrets_dir + "/" + the translated name.
wxString key_list_path(const char* name);
