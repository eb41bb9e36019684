#pragma once
// What the GnuPG dialogs share: the file selector's question, the
// closing-timer interval, the session guard the frame installs, the frame
// rules and small control makers.
#include "gnupg/gpg_doc_steps.h"

#include <functional>
#include <wx/dialog.h>
#include "core/dialogs/dialog_base.h"
#include <wx/string.h>

class wxButton;
class wxStaticText;
class wxTextCtrl;

// The file the selector returns (through core/ask_user.h), asked as
// wxFileSelector takes it; style wxFD_OPEN or wxFD_SAVE (no overwrite
// question); empty after Cancel.
wxString choose_gpg_file(const wxString& message, const wxString& folder, const wxString& name,
                         const wxString& extension, const wxString& filter, long style);

// The inactivity guard the frame installs (ensure_armed, then quit_requested
// clear); without one the handlers go on.
void set_gpg_session_guard(std::function<bool()> guard);
bool gpg_session_ok();

// Shows a note through throwmsg; an empty one shows nothing.
void show_note(const gpg_note& note);

// Escape does nothing; the close box ends the modal loop with wxID_CANCEL.
void apply_gpg_frame_rules(wxDialog* dialog);

wxButton* named_button(wxWindow* parent, const wxString& label, const wxString& name, int points);
wxStaticText* named_text(wxWindow* parent, const wxString& label, const wxString& name, int points);
wxTextCtrl* named_field(wxWindow* parent, const wxString& name, int points, long style = 0,
                        const wxSize& size = wxSize(300, -1));

// Ends the modal loop with the code (or just records it when not modal).
void end_gpg_dialog(wxDialog* dialog, int code);

class wxListBox;
// Refills a list box from the display lines.
void fill_key_list(wxListBox* list, const wxArrayString& lines);

// What the key-taking dialogs (encipher, verify, sign) share.
// The red boxed warning about where the public key came from.
wxStaticText* gpg_trust_warning(wxWindow* parent, const wxString& text, const wxString& name);
// Reads GnuPG's public keys; false (after its message) when there are none.
bool gpg_public_keys_found();
// The selected public key's ID and line into the two fields.
void show_gpg_public_key(wxTextCtrl* keyid, wxTextCtrl* keyline);
// Runs the key chooser over dialog; false (dialog closed) when the session guard refuses.
bool choose_gpg_public_key(wxDialog* dialog);
