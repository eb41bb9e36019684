#pragma once
// What the signing dialogs ask outside themselves, behind hooks the program
// sets and tests answer: the file selectors, the two key pickers, and the
// idle timer's period.
#include <functional>
#include <vector>
#include <wx/string.h>

class wxWindow;
class ell_pubkey;

// Chosen full names; empty after Cancel. multiple: several may be chosen.
using signing_file_chooser = std::function<std::vector<wxString>(
    wxWindow* parent, const wxString& message, const wxString& folder, const wxString& wildcard,
    bool multiple)>;
void set_signing_file_chooser(signing_file_chooser chooser); // nullptr: the toolkit's selector
std::vector<wxString> choose_signing_files(wxWindow* parent, const wxString& message,
                                           const wxString& folder, const wxString& wildcard,
                                           bool multiple);

// The private-key picker (a key accepted there becomes cur_privkey) and the
// public-key picker (a key chosen there is copied into *target); each returns
// its modal result. nullptr: the key dialogs' ellky_load1 and LoadEllKey.
using private_key_picker = std::function<int(wxWindow* parent)>;
using public_key_picker = std::function<int(wxWindow* parent, ell_pubkey* target)>;
void set_private_key_picker(private_key_picker picker);
void set_public_key_picker(public_key_picker picker);
int pick_private_key(wxWindow* parent);
int pick_public_key(wxWindow* parent, ell_pubkey* target);

// The signing dialog's idle tick in milliseconds (6000; tests shorten it).
int& signing_idle_period();

// The timestamp dialogs' idle tick in milliseconds (30000; tests shorten it).
int& timestamp_idle_period();
