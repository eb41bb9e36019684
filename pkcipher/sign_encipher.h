#pragma once
// Signing a document and enciphering it together with its signature for a
// public key, in one run: the signature block and the document become a
// signed-document compound ("<document>.sf"), the compound behind its
// metainfo block becomes the body plaintext, the body is enciphered under
// x(k G), and the header (capped on request) and the body are joined into
// the cipher file.
//
// Everything that can refuse the run does so before anything is signed or
// written. The intermediate files are new files of our own beside the
// document (O_EXCL, 0600, random endings), removed on every way out; the
// cipher file is written through a temporary and a rename, so an existing
// file of that name is replaced only by a complete one.
#include "filecipher/globals.h"
#include "session/globals.h"

#include <wx/string.h>

class ell_pubkey;
class wxWindow;

// The dialog's hash entries: the label shown and the name signed with.
struct sign_encipher_hash {
    const char* label;
    const char* name;
};
constexpr int sign_encipher_hash_count = 4;
extern const sign_encipher_hash sign_encipher_hashes[sign_encipher_hash_count];
// The entry the default-hash setting presets (0..2 into "sha512", "JH",
// "skein"; a setting naming a hash no signature may rest on, or none yet: "sha512").
int sign_encipher_hash_preset(int default_hash_index);
// The name for a selected entry; "sha4" for none or any other.
wxString sign_encipher_hash_name(int entry);

// The dialog's cipher entries: the label shown and the cipher's name.
struct sign_encipher_cipher {
    const char* label;
    const char* name;
};
constexpr int sign_encipher_cipher_count = 11;
extern const sign_encipher_cipher sign_encipher_ciphers[sign_encipher_cipher_count];
// The entry the default-cipher setting presets (0..8 into "aes", "threefish",
// "flight_x", "F_cnt_lb", "F_cnt_lc", "F_cnt_ld", "Tolvas_l", "Tolvas_lc",
// "chimera"); before the settings set it, the entry of "F_cnt_lc" (4).
int sign_encipher_cipher_preset(int default_cipher_index);
// The cipher's name for a selected entry; empty for none.
wxString sign_encipher_cipher_name(int entry);

// The proposed cipher-file name for a chosen document is encipher_steps.h's
// proposed_cipher_name, as in the encipher dialog.

// The output name moved into another folder: folder + "/" + the name part of
// output (after the last "/", without its extension; a leading "." does not
// count). The folder part of output for the folder chooser's start.
wxString output_in_folder(const wxString& output, const wxString& folder);
wxString output_folder_part(const wxString& output);

// What one run takes from the dialog.
struct sign_encipher_request {
    wxString document;     // the first line of the file field
    wxString output;       // the first line of the output field
    int hash_entry = -1;   // selection of the hash choice, -1 for none
    int cipher_entry = -1; // selection of the cipher choice, -1 for none
    bool deterministic = false;
    bool capped = false;
};

enum class sign_encipher_end {
    enciphered, // the cipher file is written
    refused,    // a check failed before anything was signed or written
    declined,   // the user kept the existing cipher or signature file
    aborted,    // the cap question was aborted or closed
    failed,     // a step failed after signing (reported); nothing is left behind
};

// One run with the current private key as signer for recipient. Its messages
// go through core's message functions; the questions (a cipher file of the
// output's name, the determinate word, the signature-file overwrite, the cap
// key) through their seams. The output name is cipher_output_for's
// (pkcipher/encipher_steps.h): an empty field is a fresh name beside the document. After a
// complete run default_privkey_name and default_pubkey_name hold the two IDs.
// parent: the window the questions stand over (null for none).
sign_encipher_end sign_n_encipher(wxWindow* parent, const sign_encipher_request& request,
                                  const ell_pubkey& recipient);

// The longest body-plaintext path the run takes, in bytes of its 8-bit form;
// a longer one is refused with the long-name alert, never cut.
constexpr size_t sign_encipher_path_limit = 800;
