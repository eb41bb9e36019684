#pragma once
// Process-wide values every key-list access uses: the key the lists are
// locked under and the switches that guard them; and the IDs of the keys
// remembered from one session to the next.
#include "bignum/longnumber.h"

#include <wx/string.h>

// The session key: the placeholder word's bytes before the first login, the
// stretched passphrase while logged in, the filler after disarm. Locked memory.
extern longnumber session_key;

// Always on: every key-list access unlocks the list and locks it again.
extern unsigned char secret_files_locked;

// Set while session_key holds the user's verified key (a login, or the first
// run and the passphrase change once they have set it); cleared by disarm.
// The key lists are not touched without it: under the filler key a relock
// would write ciphers that no login opens.
extern unsigned char logged_in;

// The settings' default public and private key names ("settings.txt"
// "pubkey:", "privkey:"): empty until set. A key stored in the lists is
// remembered here (keystore/lists/list_store.h), a key used by the dialog
// that used it; the login loads them (session/remembered_keys.h).
extern wxString default_pubkey_name;
extern wxString default_privkey_name;
