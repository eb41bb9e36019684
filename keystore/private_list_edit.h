#pragma once
// The private-key list manager's delete, and the public-key load and save
// dialog's "Save Locally", over the one access (keystore/lists/list_store.h).
#include <wx/string.h>

class ell_pubkey;

// Removes the first record of that ID from the private key list and makes
// the name list anew from the records left (canonical form, each d text
// kept as stored). 0 after a message when a record does not read ("Name
// read Error!", ..., "error reading Key d") or no record has that ID
// ("Error, Name not found???"): then nothing is written. cur_privkey and
// the default key's name are left as they are.
int delete_private_key(const wxString& id);

// "Save Locally": blanks in the three texts become "_", x and y are parsed
// from hex (a field without hex digits refuses the key), the key must pass ell_pubkey::accept and its ID be free in both
// name lists; then one append to both public lists ("public key saved to
// \nprotected internal storage!"). working receives what was taken from
// the fields, also when the key is refused. 1 when stored.
int save_public_key(ell_pubkey& working, const wxString& id, const wxString& name, const wxString& domain,
                    const wxString& ax, const wxString& ay);
