/*
 * Starts logged out with list locking on, and marks session_key secret at construction.
 */
#include "keystore/globals.h"

longnumber session_key = [] {
    longnumber key(8);
    key.set_secret();
    return key;
}();

unsigned char secret_files_locked = 1;

unsigned char logged_in = 0;

wxString default_pubkey_name;
wxString default_privkey_name;
