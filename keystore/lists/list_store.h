#pragma once
// Adding keys to the lists and rewriting them, through the one access
// (keystore/lists/list_access.h) and the one field check (keystore/key_fields.h).
// Each writes both lists of a pair in one commit: after a failure, or a
// crash at any point, the pair holds its old records or its new ones, never
// a name without its key nor a stored key whose ID reads as free. False
// after a message; nothing is changed then.
#include <vector>
#include <wx/string.h>

class longnumber;

// Canonical form into both public lists (the ID check is the caller's).
// Once stored, the key is remembered as default_pubkey_name: a received key
// always, the public half of a pair of our own (its ID is the remembered
// private key's) only when no public key is remembered yet.
bool append_public_key(const wxString& id, const wxString& name, const wxString& domain,
                       const wxString& ax_hex, const wxString& ay_hex);

// The private append form into both private lists. d_hidden_hex: d after
// lonu_encipher under session_key with "Csqdjv_3_7". Once stored, the key is
// remembered as default_privkey_name.
bool append_private_key(const wxString& id, const wxString& name, const wxString& domain,
                        const wxString& d_hidden_hex);

struct stored_public_key {
    wxString id, name, domain, ax, ay;
};
struct stored_private_key {
    wxString id, name, domain, d; // d as stored (transformed hex)
};

// Both lists of the pair rewritten in the canonical form, in this order.
bool rewrite_public_lists(const std::vector<stored_public_key>& keys);
bool rewrite_private_lists(const std::vector<stored_private_key>& keys);

// Writes a blank ("  ") list for each key list that is missing in every
// locked form (the public key list counts as present as "_cph" or "_c3"),
// locked under key ("_c3"; the public key list as "_cph"). An existing list is never overwritten. Not
// gated on logged_in: the first run makes these under the key it holds.
// Messages per pair. Returns the count written.
int blank_missing_lists(const longnumber& key);
