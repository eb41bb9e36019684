#pragma once
// The encipher dialog's steps that need no window: the cipher preset, the
// proposed cipher-file name, the recipient key from a ".pell" file or from
// the stored default, and the NADA explanation. elliptic_encipher calls them
// and shows what they hand back.
#include "filecipher/globals.h"

#include <wx/string.h>

class ell_pubkey;
class ellipdomain;
class wxWindow;

// The cipher-choice entry default_cipher_index selects: 0 -> 3, 1 -> 4,
// 2 -> 8, 3 -> 5, 4 -> 6, 5 -> 7, 6 -> 0, 7 -> 2, 8 -> 9; anything else
// (-1 included) -> 5. Entry 1 is never preset.
int encipher_preset_entry(int default_cipher_index);

// The folder of a path, without the trailing separator.
wxString folder_without_separator(const wxString& path);

// folder + "/" + a fresh run tag: a random name beside the file that tells
// nothing about it.
wxString proposed_cipher_name(const wxString& plain_path);

// The caption the cipher-file field opens with ("Cipher Filename"): never a name.
wxString cipher_name_caption();

// The cipher file an encipherment of plain_path writes when the field holds
// typed: an empty field or the caption gets a fresh proposed_cipher_name; a
// bare or relative name is taken in the document's folder, as the proposal
// sits there; an absolute one as it stands. plain_path is absolute.
wxString cipher_output_for(const wxString& typed, const wxString& plain_path);

// A document path typed into a file field (field_text, blanks around it
// dropped) that the dialog has not taken yet (taken): made absolute when it
// names a regular file, so that the dialog takes it as a chosen one; empty
// otherwise (nothing typed, the taken file, no such file: the run says so).
wxString typed_document(const wxString& field_text, const wxString& taken);

// Reads a ".pell" file as the recipient key. Only loaded changes key (and
// domain: the key's domain, cur_domain when the names are equal, else the
// domain_list entry). The failures show their messages: load_pell's own,
// "unknown key domain name!\nwont be able to encipher with this key." (8 s),
// or the "Message" box "key is incompatible with current domain\n will not
// load!\nresetting to last valid key"; unusable: a point on the curve that
// public_point_check refuses (the base point, ...). domain may be changed by
// a refused key that named a known domain.
enum class pell_import { loaded, not_read, unknown_domain, off_curve, unusable };
pell_import import_recipient_pell(const wxString& path, ell_pubkey& key, ellipdomain& domain);

// The constructor's default recipient: while cur_pubkey is the "Trivial"
// placeholder, load the key default_pubkey_name names into it. On failure
// "Could not load default public key!" (5 s) and default_pubkey_name :=
// "empty". True when cur_pubkey holds a loaded key afterwards.
bool load_default_recipient();

// The seven texts the "What is a NADA Cap?" button shows, joined.
wxString nada_explanation();
