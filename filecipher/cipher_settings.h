#pragma once
// The process-wide values the file ciphers read; the frame sets them at
// start-up and from the settings file.
#include <wx/string.h>

// Start folder of the cipher dialogs' file selectors (settings " cryptpath: ").
extern wxString cryptpath;
// Folder of the last file chosen or dropped in any cipher dialog, without a
// trailing separator; empty until one is.
extern wxString last_cipher_dir;
// The settings' default cipher, 0 to 8; -1 until the settings set it.
extern int default_cipher_index;
// Byte length of a passphrase-derived key; never changed.
extern int login_key_length;
