#pragma once
// Putting the key the key-making dialog shows into the key store or into a
// ".pell" file: "Store \ninternally", "produce internal\nPublic Key entry"
// and "Export \nPublic Part". Every append goes through the key store's one
// access (keystore/lists/list_store.h): each list is unlocked and checked first,
// its cipher replaced only by a complete new form, and the name list given
// its old bytes back when its key list then fails. Nothing is written after
// a failed unlock.
//
// The questions go through core/ask_user.h, over parent:
// "improper ID extension!\n Do you want to enforce it?": yes keeps the typed
// ID, no fixes it, closed stops the store; "There is not yet a private key
// stored locally with this ID!\nShould the private Key be stored as well?":
// only a yes stores it; the ".pell" file to export to.
#include "keymaking/key_form.h"

class wxWindow;

// The ID-extension rule: T, the ID's last characters as long as the
// extension (the whole ID when shorter), is replaced everywhere in the ID by
// the extension when it begins with "-", else the extension is appended.
bool id_has_extension(const wxString& id, const wxString& extension);
wxString fixed_id(const wxString& id, const wxString& extension);

// 1 when the private key (and with with_public its public part) was stored;
// 0 after the message of the step that refused or failed.
int store_internally(key_form& form, ellipdomain& dom, ell_privkey& key, bool with_public,
                     wxWindow* parent = nullptr);

// The public part alone (or, after a yes, store_internally in full).
int make_pub_entry(key_form& form, ellipdomain& dom, ell_privkey& key, bool with_public,
                   wxWindow* parent = nullptr);

// The ".pell" file name proposed: the ID field + ".pell", blanks as "_",
// cut to 600 characters.
wxString pell_proposal(const wxString& id_field);

// The public part to the ".pell" file chosen ("Choose filename for export,
// please leave \".pell\" extension.", the proposal in the key tray; a cancel
// stops), refused while no private key is stored under key's ID.
int export_pub(key_form& form, ellipdomain& dom, ell_privkey& key);
