#pragma once
// The first run: a fresh login salt, the new passphrase moving the key lists
// from the placeholder key to its key, the blank lists of a new
// installation, and the first key pair on "velmor_768_1".
#include "bignum/longnumber.h"
#include "keystore/lists/list_store.h"

#include <functional>
#include <wx/string.h>

// Every word after a blank gives its first two characters, the text's first
// two characters given as they are. Returns 1.
int name_abbrev(const wxString& text, wxString& abbreviation);

// The holder's name that stands for an empty answer.
extern const char* const placeholder_holder_name;

// The construction's files: login_salt := 32 random bytes, "salt.txt"
// written anew and its record appended to "old_salts.txt". False after a
// message (no login could follow: the dialog then ends with 0).
bool make_first_run_salt(wxString& salt_hex);

enum class hatch_outcome {
    stay_open,   // entries differ, the placeholder word, the stretching failed
    ended_0,     // empty passphrase, failed recoding (blanked or not), no salt files
    ended_1,     // logged in under the new key
};

// Shown when a first run has blanked the lists and ends: the program must be
// started again to finish the installation.
extern const char* const installation_ready_text;

// "Hatch and imprint" with the two entries as typed. salt_files_ok: the
// construction wrote its salt files. On a new installation (no key list in
// any form) the recoding is not tried: the blanking is offered at once. entries_taken runs once the entries are
// accepted (the dialog then overwrites its fields). Questions: ask_yes_no
// (blanking, key pair), ask_text (holder's name). The placeholder word is
// refused as a passphrase.
hatch_outcome hatch(const wxString& passphrase, const wxString& repeat, bool salt_files_ok,
                    const std::function<void()>& entries_taken = {});

// blank_missing_lists, the blank lists of a new installation, lives with the
// other list writers.

// The first key pair for the holder (an empty name: the placeholder name),
// ID checked with kid_usage, stored in all four lists under session_key.
// The private pair, then the public pair, each all or nothing; a pair that
// cannot be stored ends the storing there with a message.
enum class key_pair_outcome { stored, id_in_use, list_failed };
key_pair_outcome store_first_key_pair(const wxString& holder_name, wxString* id_out = nullptr);
