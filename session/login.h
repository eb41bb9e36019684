#pragma once
// One login dialog's attempts: the plain steps behind mylogin's "Login".
#include "keystore/globals.h"

#include <wx/string.h>

enum class login_outcome {
    stay_open,  // wrong passphrase (first or second), or the stretching failed
    refused,    // end the dialog with 0: third wrong passphrase, no check file, folder in use
    logged_in,  // end the dialog with 1
};

// For the start-up, before anything reads the secrets folder: takes the
// folder for this session (keystore/folder_lock.h). While another running
// instance holds it the user is told so and asked to wait and try again,
// or to quit; false: quit. Once it is held, the temporaries killed writers
// left in it are removed.
bool claim_secrets_folder();

class login_attempts {
public:
    // One press of "Login": passphrase as typed (the caller wipes its copy),
    // refused at once while another running instance holds the secrets folder;
    // legacy the box's state. Only a key whose check value matches becomes
    // session_key. The legacy road re-enciphers the secret files to the key
    // of the UTF-8 reading with the new check value in the same commit; when
    // that fails the login stands under the legacy key, files as they were.
    login_outcome attempt(const wxString& passphrase, bool legacy);
    int attempts() const { return attempts_; }

private:
    int attempts_ = 0;
};

class longnumber;
// The key the last successful login checked the passphrase with: the legacy
// key after a legacy-road login, even when the files then moved on to the
// key of the UTF-8 reading. The start-up reads the pool file under it, then
// clears it.
longnumber& last_verified_login_key();
