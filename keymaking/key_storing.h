#pragma once
// Putting the key the key-making dialog shows into the key store or into a
// ".pell" file: "Store \ninternally", "produce internal\nPublic Key entry"
// and "Export \nPublic Part". Every append goes through the key store's one
// access (keystore/lists/list_store.h): each list is unlocked and checked first,
// its cipher replaced only by a complete new form, and the name list given
// its old bytes back when its key list then fails. Nothing is written after
// a failed unlock.
#include "keymaking/key_form.h"

#include <functional>

struct store_questions {
    // "improper ID extension!\n Do you want to enforce it?": 1 keeps the
    // typed ID, 0 fixes it, anything else (the close box) stops the store.
    std::function<int()> enforce_extension;
    // "There is not yet a private key stored locally with this ID!\nShould
    // the private Key be stored as well?": only 1 is yes.
    std::function<int()> store_private_too;
};

// The ID-extension rule: T, the ID's last characters as long as the
// extension (the whole ID when shorter), is replaced everywhere in the ID by
// the extension when it begins with "-", else the extension is appended.
bool id_has_extension(const wxString& id, const wxString& extension);
wxString fixed_id(const wxString& id, const wxString& extension);

// 1 when the private key (and with with_public its public part) was stored;
// 0 after the message of the step that refused or failed.
int store_internally(key_form& form, ellipdomain& dom, ell_privkey& key, bool with_public,
                     const store_questions& ask);

// The public part alone (or, after a yes, store_internally in full).
int make_pub_entry(key_form& form, ellipdomain& dom, ell_privkey& key, bool with_public,
                   const store_questions& ask);

// The ".pell" file name proposed: the ID field + ".pell", blanks as "_",
// cut to 600 characters.
wxString pell_proposal(const wxString& id_field);

// The public part to the ".pell" file choose() gives (empty: cancelled),
// refused while no private key is stored under key's ID.
using pell_chooser = std::function<wxString(const wxString& proposal)>;
int export_pub(key_form& form, ellipdomain& dom, ell_privkey& key, const pell_chooser& choose);
