#pragma once
// What the key dialogs ask outside themselves, behind hooks a test answers:
// the file selector, the export passphrase, and the timers' periods.
#include <functional>
#include <wx/string.h>

class wxWindow;

struct file_question {
    wxString message, folder, default_name, default_ext, filter;
    bool save = false; // save mode, with overwrite confirmation
    bool confirm_overwrite = true; // save mode: false when the caller checks itself
};
// The chosen path; empty after Cancel.
using key_file_chooser = std::function<wxString(const file_question&)>;
// nullptr restores the toolkit's file selector.
void set_key_file_chooser(key_file_chooser chooser);
wxString choose_key_file(const file_question& q);
// The private-key export to import ("Choose a file to import", a ".ciph" or
// ".prv_o5" file, starting in the key tray); empty after Cancel.
wxString choose_private_import_file();

// The export passphrase ("Passphrase Dialog"); empty after Cancel.
using key_passphrase_asker = std::function<wxString(wxWindow* parent)>;
void set_key_passphrase_asker(key_passphrase_asker asker);
wxString ask_export_passphrase(wxWindow* parent);

// Timer periods in milliseconds.
struct key_dialog_periods {
    int private_picker = 30000;
    int public_picker = 31000;
    int manager = 6000;
};
key_dialog_periods& key_dialog_timing();
