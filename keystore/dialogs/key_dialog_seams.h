#pragma once
// The key dialogs' shared questions (asked through core/ask_user.h), the
// session guard the program hands in and their timers' periods.
#include <functional>
#include <wx/string.h>

class wxWindow;

// The private-key export to import ("Choose a file to import", a ".ciph" or
// ".prv_o5" file, starting in the key tray); empty after Cancel.
wxString choose_private_import_file();

// The export passphrase ("Give passphrase of private key emitting
// instance!" in the "Passphrase Dialog"); empty after Cancel.
wxString ask_export_passphrase(wxWindow* parent);

// The session's inactivity guard, handed in by the program because the key
// dialogs sit below the session: armed (ensure_armed) says whether a key may
// be touched now, disarm throws the key material away at a manager's idle
// limit. Without one the dialogs go on and nothing is disarmed.
struct key_dialog_guard {
    std::function<bool()> armed;
    std::function<void()> disarm;
};
void set_key_dialog_guard(key_dialog_guard guard);
bool key_dialogs_armed();
void key_dialogs_disarm();

// Timer periods in milliseconds.
struct key_dialog_periods {
    int private_picker = 30000;
    int public_picker = 31000;
    int manager = 6000;
};
key_dialog_periods& key_dialog_timing();
