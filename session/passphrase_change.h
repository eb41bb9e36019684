#pragma once
// The plain steps behind changPasphr's "Do Change".
#include <wx/string.h>

enum class change_outcome {
    stay_open,  // a check failed: entries kept, nothing changed
    ended_0,    // the recoding (with the three files in its commit) failed
    ended_1,    // changed: secret files, session_key and the files under the new key
};

// The entries as typed, the salt text the dialog shows, the new factor.
// An empty new passphrase is confirmed through ask_yes_no.
change_outcome change_passphrase(const wxString& old_passphrase, const wxString& new_passphrase,
                                 const wxString& repeat, const wxString& salt_text, int factor);

// The salt text "Change Salt" shows: 32 fresh random bytes in hex.
wxString fresh_salt_text();
