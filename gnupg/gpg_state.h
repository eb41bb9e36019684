#pragma once
// The GnuPG choice: the program the command word names, and the switch-off
// after a failure (the values themselves are in gnupg/globals.h).
#include <wx/string.h>

// The program named by gpg_prefix ("gpg", "gpg1" or "gpg2"), or an empty text while
// the front-end is off: no command is started then.
wxString gpg_program();

// After a failed run: says so for 2 seconds, switches the front-end off
// ("none") and forgets what the probe found.
void gpg_disable();
