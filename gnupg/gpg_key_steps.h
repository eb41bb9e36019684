#pragma once
// What the GnuPG key dialogs (private and public key management, key
// generation) do, as plain functions over the key arrays and commands.
#include "gnupg/gpg_doc_steps.h"

#include <functional>
#include <wx/string.h>

enum class gpg_side { priv, pub };

// The file name an export proposes for a key: its display line with ".asc",
// blanks, "/" and control characters turned into "_" (a user id comes from
// outside and must not steer the path).
wxString gpg_export_proposal(const wxString& keyline);

// Publishes a list row as the side's selection (sel_*_index, sel_*_keyid);
// false, selection kept, when the row is not in the listing.
bool gpg_take_row(gpg_side side, int row);

// Import of a key file; empty path (selector cancelled): nothing, no note.
// True when GnuPG imported a key (the side's arrays are then refreshed).
bool gpg_import_key_file(gpg_side side, const wxString& path, gpg_note& note);
// Export of the selected key into path; the note says what went wrong.
bool gpg_export_key_file(gpg_side side, const wxString& path, const wxString& keyid,
                         gpg_note& note);

// Lines in the paste field: the line breaks plus one (an empty field is one
// empty line). At most gpg_paste_line_limit are imported.
constexpr int gpg_paste_line_limit = 2000;
int gpg_paste_line_count(const wxString& text);
// Pasted armoured text goes to GnuPG on its standard input: no file is
// written for it. True when a key was imported.
bool gpg_import_pasted(const wxString& text, gpg_note& note);

// What the key-generation dialog asks GnuPG for.
struct gpg_key_request {
    wxString name, comment, email, algo, length, passphrase, expiry;
};
// From the dialog's choices: algorithm item 1 is "DSA", any other "RSA";
// length items 0..3 are 1024..4096, none 2048; the years as "%dy".
gpg_key_request gpg_key_request_from(const wxString& name, const wxString& comment,
                                     const wxString& email, int algo_item, int length_item,
                                     int years, const wxString& passphrase);
// Why the request cannot go to GnuPG (control characters in name, comment
// or e-mail, an empty passphrase); empty when it can.
gpg_note gpg_key_request_refusal(const gpg_key_request& request);

// The key maker: gpg_make_key unless a test put its own in.
using gpg_key_maker = std::function<bool(const gpg_key_request&)>;
void set_gpg_key_maker(gpg_key_maker maker);
bool gpg_make_requested_key(const gpg_key_request& request);
