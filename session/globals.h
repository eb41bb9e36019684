#pragma once
// Process-wide values of the session (GUI thread only) and those the frame
// and its settings file set and the later subsystems (signing, keys, hashing
// dialogs) read.
#include "bignum/longnumber.h"

#include <cstdint>
#include <wx/string.h>

extern int32_t last_activity_time;      // seconds since the epoch, 32-bit
extern unsigned char quit_requested;    // set when a re-login was refused
extern longnumber login_salt;           // read from "salt.txt"; locked memory
extern int32_t stretchfactor;           // stretching rounds, 1 to 400
extern longnumber scratch_longnumber;   // the reseeding's developed sentence; locked memory

// The settings' default public and private key names live with the key
// lists, which remember the keys stored.
#include "keystore/globals.h"
// 1 while the secrets folder and key tray are the relative "x_secrets" and
// "key_tray/" of the working directory; start-up clears it unless the
// local-mode flag file is there.
extern unsigned char local_mode;
// The settings' default hash, 0 to 5; -1 until the settings set it.
extern int default_hash_index;
