#pragma once
// Overwrites a text's characters before it is let go (passphrases typed into
// fields, answers of the GnuPG passphrase request). One definition for every
// subsystem that holds such texts.
#include <wx/string.h>

void wipe_text(wxString& text);
