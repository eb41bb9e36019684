#pragma once
// The key dialogs' shared questions (asked through core/ask_user.h) and
// their timers' periods.
#include <wx/string.h>

class wxWindow;

// The private-key export to import ("Choose a file to import", a ".ciph" or
// ".prv_o5" file, starting in the key tray); empty after Cancel.
wxString choose_private_import_file();

// The export passphrase ("Give passphrase of private key emitting
// instance!" in the "Passphrase Dialog"); empty after Cancel.
wxString ask_export_passphrase(wxWindow* parent);

// Timer periods in milliseconds.
struct key_dialog_periods {
    int private_picker = 30000;
    int public_picker = 31000;
    int manager = 6000;
};
key_dialog_periods& key_dialog_timing();
