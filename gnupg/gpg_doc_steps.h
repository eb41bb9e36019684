#pragma once
// What the GnuPG document dialogs (sign, verify, encipher, decipher) do with
// their fields, as plain functions: each takes the fields' texts, decides,
// runs the command and hands back what the dialog is to show. The dialogs
// only read their controls, call these and fill the controls from the result.
#include "core/files/folder_part.h"

#include <wx/arrstr.h>
#include <wx/string.h>

// A message for throwmsg; empty text: nothing to say.
struct gpg_note {
    wxString text;
    int seconds = 0;
};

// Where a file selector starts: the last folder when there is one.
wxString gpg_start_folder(const wxString& last_dir, const wxString& fallback);
// True for an existing file (not a folder).
bool gpg_file_exists(const wxString& path);
// Both texts name the same existing file (same device and inode).
bool gpg_same_file(const wxString& a, const wxString& b);

// The key fields for a remembered selection: the key id and the display line
// at the index, both empty when the index lies outside the listing.
void gpg_key_fields(const wxArrayString& ids, const wxArrayString& lines, int index,
                    wxString& id, wxString& line);

// --- signing ---------------------------------------------------------------
struct gpg_sign_choice {
    bool taken = false; // document, signature and folder are set
    wxString document, signature, folder;
    gpg_note note;
};
// A file chosen in the signing dialog's selector (empty: cancelled).
gpg_sign_choice gpg_sign_choose(const wxString& chosen);

enum class gpg_sign_outcome { refused, signed_ok, failed };
struct gpg_sign_result {
    gpg_sign_outcome outcome = gpg_sign_outcome::refused;
    wxString signature; // the name signed into (document + ".sig")
    gpg_note note;
};
// "Do Sign": the signature is always the document's name + ".sig", taken from
// the document as it reads now. A failed run is the dialog's cue to switch
// GnuPG off.
gpg_sign_result gpg_sign_document(const wxString& keyid, const wxString& document);

// --- verification ----------------------------------------------------------
// A document ending ".sig", ".ecsg" or ".ects" (exact case) is unusual.
bool gpg_unusual_document(const wxString& path);
// The signature that lies beside a document: ".sig" silently, else ".asc"
// with a note; neither: empty with the note to choose one by hand.
wxString gpg_signature_beside(const wxString& document, gpg_note& note);

enum class gpg_verify_outcome { refused, good, bad };
struct gpg_verify_result {
    gpg_verify_outcome outcome = gpg_verify_outcome::refused;
    wxString text; // the verdict
    gpg_note note; // why nothing ran
};
gpg_verify_result gpg_verify_document(const wxString& keyid, const wxString& document,
                                      const wxString& signature);

// --- encipherment ----------------------------------------------------------
struct gpg_encipher_choice {
    bool taken = false;
    wxString document, cipher, folder;
    gpg_note note; // cipher already there (fields still taken), or no file
};
gpg_encipher_choice gpg_encipher_choose(const wxString& chosen);

struct gpg_encipher_result {
    bool ran = false;
    bool ok = false;
    gpg_note note;
};
gpg_encipher_result gpg_encipher_document(const wxString& keyid, const wxString& document,
                                          const wxString& cipher);

// --- decipherment ----------------------------------------------------------
// The plaintext proposed for a cipher: its name without ".gpg", ".asc" or
// ".pgp"; empty for any other name.
wxString gpg_plain_proposal(const wxString& cipher);

struct gpg_decipher_choice {
    bool taken = false;
    wxString cipher, plain, folder;
    gpg_note note;
};
gpg_decipher_choice gpg_decipher_choose(const wxString& chosen);

// Checks before "Do Decipher"; an empty note means it may run. replaces is
// set when an existing plaintext would be replaced (the dialog asks first).
gpg_note gpg_decipher_check(const wxString& cipher, const wxString& plain, bool& replaces);
struct gpg_decipher_result {
    bool ok = false;
    gpg_note note;
};
// Runs after gpg_decipher_check allowed it.
gpg_decipher_result gpg_decipher_document(const wxString& cipher, const wxString& plain);
