#pragma once
// Process-wide values the frame and its settings file set and the later
// subsystems (signing, keys, hashing dialogs) read.
#include <wx/string.h>

// last_doc_dir, the folder of the last document a dialog chose, lives beside
// docpath in the hashing library.
#include "hashing/docpath.h"
// The settings' default public and private key names; empty until set.
extern wxString default_pubkey_name;
extern wxString default_privkey_name;
// 1 while the secrets folder and key tray are the relative "x_secrets" and
// "key_tray/" of the working directory; start-up clears it unless the
// local-mode flag file is there.
extern unsigned char local_mode;
// The settings' default hash, 0 to 5; -1 until the settings set it.
extern int default_hash_index;
