#pragma once
// The main menu's openers: each builds its dialog on the stack, shows it
// modally and returns the result. The menu shows the two managers again
// while they end with 1 (and quit_requested is clear).
class wxWindow;

int open_load_save_public(wxWindow* parent);   // "Load/Save_public"
int open_edit_pubkey_list(wxWindow* parent);   // "Edit Pubkey List"
int open_edit_privkey_list(wxWindow* parent);  // "Edit Privkey List"
