#pragma once
// Locking a secret file: enciphering it by cipher name under a key with the
// lock table's (h, r, p) and chaining, into the path followed by the name's
// suffix, then deleting the plaintext. unlock_file (filecipher/lock/unlock_file.h)
// is the inverse and uses the same table and key bytes.
#include "bignum/longnumber.h"

#include <wx/string.h>

// The key's size is refreshed; its significant bytes, least significant
// first, are the cipher key (zero bytes above the value do not count).
// A path over 800 characters is refused with "Alert! Filename excessively
// long\n refusing it!\nmust check for malicious attack!" and nothing is
// touched. A failed encipherment shows the box "RED ALERT:" and keeps the
// plaintext; a plaintext that cannot be deleted afterwards gives "Alert! \n
// original possibly not deleted!\n must clean manually!". True when the
// cipher file was written and the plaintext deleted.
bool lock_file(wxString path, longnumber& key, wxString cipher_name, unsigned char progress);

// For a file unlocked with unlock_file_keep: when the cipher file (path and
// suffix) still exists only the plaintext is deleted, else lock_file. An
// unknown name: "unknown algorithm! \n aborting (1)", false, nothing changed.
bool lock_file_suffixed(wxString path, longnumber& key, wxString cipher_name, unsigned char progress);

// The alert of a path beyond the lock limit (shared with unlock_file).
void refuse_long_lock_path();
