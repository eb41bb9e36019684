#pragma once
// The private-key export file N + ".ciph" that "Export Secret Key to File"
// writes, and "Import Secret Key from File", which reads it (and the older
// unsalted ".prv_o5" and "_x5" files) with the key store's one reader,
// read_private_export (keystore/private_import.h). Bytes in order:
//
//   "salt: <hex> \n" "algo: Tolvas_o5 \n" "stretch: <rounds> <stretch domain> \n"
//   "end_header_info::"
//   the record "id: <id> \n" "fullnam: <name> \n" "domnam: <domain> \n" "d: <hex> "
//   locked by lock_file with "Tolvas_o5", d inside it enciphered once more
//   with lonu_encipher under the same key and name.
//
// The key: kyprep(password, 64 random salt bytes, stretch_domain, rounds,
// login_key_length, UTF-8). The intermediates (the record, its locked form,
// the header) are unique temporaries (O_EXCL, 0600) beside N, removed on
// every way out; N + ".ciph" is made new, never over an existing file.
#include "keymaking/key_form.h"

class wxWindow;

constexpr int export_stretch_rounds = 50;

// The export of the form's key under the password asked through
// core/ask_user.h once the key's fields have passed ("Give key_export
// password:", over parent; wiped here), to the file N chosen then ("Choose
// folder and name for export (\".ciph\" will be added)", the key's ID in
// the key tray; a cancel stops). Refused: the new-key ID and name, a
// publicly known scalar, an empty password and the placeholder word. 1 when
// N + ".ciph" was written.
int export_secret(key_form& form, const ellipdomain& dom, ell_privkey& key, int rounds,
                  wxWindow* parent = nullptr);

// The export at path into key and the form. Refused, key and form
// unchanged: an empty path or password, a file that does not read, a key of
// an unknown domain, a publicly known scalar, and an ID that stays taken
// after three "x" (when the ID is free among public keys but held by a
// private key it is extended by "x" until it is free in both lists).
int import_secret(key_form& form, ellipdomain& work_domain, ell_privkey& key, const wxString& path,
                  wxString& password);
