#pragma once
// Process-wide values of the file ciphers; the start-up and the settings file
// set them.
#include <wx/string.h>

// The secrets folder every secret file of the program lies in. Relative to
// the working directory until the start-up resolves it.
extern wxString secrets_dir;
// Start folder of the cipher dialogs' file selectors (settings " cryptpath: ").
extern wxString cryptpath;
// Folder of the last file chosen or dropped in any cipher dialog, without a
// trailing separator; empty until one is.
extern wxString last_cipher_dir;
// The settings' default cipher, 0 to 8; -1 until the settings set it.
extern int default_cipher_index;
// Byte length of a passphrase-derived key; never changed.
extern int login_key_length;
