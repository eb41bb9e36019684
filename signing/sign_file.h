#pragma once
// The steps behind "Create Signature" and "Multiple Signatures": the hash
// choice, the signer-key and domain checks, one signature with the
// precalculated (or a deterministic) key written to "<file>.ecsg", and the
// batch. They show their messages through core and ask through core's
// question; the dialogs only gather the inputs.
#include "session/globals.h"

#include <vector>
#include <wx/string.h>

class ellipdomain;
class ell_privkey;
class precalc_control;
class ephem_prec;

struct sign_hash_entry {
    const char* label; // the choice's text
    const char* hash;  // the name signed with
};
constexpr int sign_hash_count = 5;
extern const sign_hash_entry sign_hash_entries[sign_hash_count];

// The entry the default-hash setting presets (0..2 into "sha512", "JH",
// "skein"; an index naming a hash no proof may rest on, or none yet: "sha512").
int sign_hash_preset(int default_hash_index);

// The hash name for a chosen entry. No entry: one signature warns and takes
// "JH"; a batch takes "sha4" without a word.
wxString single_sign_hash(int entry);
wxString batch_sign_hash(int entry);

// False, after the refusal, for a hash no signature or timestamp may rest on.
bool proof_hash_usable(const wxString& hash_name);

// False, after the 20-second message, for a placeholder (publicly known) key.
bool signer_key_usable(const ell_privkey& key);

// sign_domain := the key's domain, when its name differs, from domain_list;
// false after the "SIGNING REFUSED!" message when the list lacks it.
bool settle_signing_domain(ellipdomain& sign_domain, const ell_privkey& key);

enum class sign_outcome {
    created,  // the signature file was written
    refused,  // a check failed (message shown), nothing signed
    failed,   // the signer or the write failed (message shown)
    declined, // the user kept the old signature file
};

// One signature of file with key on sign_domain, as "Create Signature" makes
// it: deterministic (word may be null) or with the precalculated key, whose
// thread is waited for (started when none was) and restarted after a file was
// written. Writes "<file>.ecsg", asking before it replaces one.
sign_outcome create_signature_file(const wxString& file, ellipdomain& sign_domain,
                                   const ell_privkey& key, const wxString& hash_name,
                                   bool deterministic, wxString* word, ephem_prec& prec,
                                   precalc_control& precalc);

struct batch_outcome {
    int requested = 0;
    int failed = 0;
};

// Signs every file with a fresh key (or deterministically with the one word)
// and replaces existing signature files silently; a missing file, a failed
// signature and a failed write each count as failed. progress(i) before file i.
batch_outcome sign_files(const std::vector<wxString>& files, ellipdomain& sign_domain,
                         const ell_privkey& key, const wxString& hash_name, bool deterministic,
                         wxString* word, void (*progress)(int done, void* data) = nullptr,
                         void* data = nullptr);

// "signed 2 files out of 3 requests\n 1 signjobs failed."
wxString batch_summary(const batch_outcome& outcome);

// Cuts a determinate word to max_determinate_chars after the alert.
void limit_determinate_word(wxString& word);
