#pragma once
// Everything the public-key cipher operations ask outside themselves: the
// NADA-cap question, the one-line input and yes/no questions, the "Message"
// boxes, the file selectors and the two key pickers. The computing code calls
// the functions below; the dialog library (pkcipher/dialogs, see
// install_pkcipher_dialogs) fills in the real windows, and tests put their
// own answerers in pk_seams() instead.
//
// Hooks are filled only where they are empty, so a hook a test has set stays
// even when a dialog installs the real ones afterwards; reset_pk_seams()
// empties them all again. Without a hook each question gets its headless
// answer (given per function): nothing is chosen, nothing is accepted.
// GUI thread only.
#include <functional>
#include <vector>
#include <wx/string.h>

class wxWindow;
class ell_pubkey;

// A file selector's question (the toolkit's wxFileSelector arguments).
struct pk_file_question {
    wxString message;
    wxString folder;
    wxString default_name;
    wxString default_ext;
    wxString wildcard;
    bool save = false; // a save selector (with its overwrite question)
};

struct pk_hooks {
    // Cap_Questn: key_text in/out, legacy out. 1 accepted; 0 Abort, close box
    // or time-out (key_text then empty).
    std::function<int(wxWindow* parent, const wxString& prompt, wxString& key_text, bool& legacy)> cap_question;
    // AskInput: answer in/out; hide_typed for passwords. 1 accepted; 0 otherwise (answer empty).
    std::function<int(wxWindow* parent, const wxString& prompt, wxString& answer, bool hide_typed)> ask_input;
    // AskDialog: its modal result (1 only for "Ok").
    std::function<int(wxWindow* parent, const wxString& question)> ask_dialog;
    // A modal box with caption and OK ("Message"); returns when it is closed.
    std::function<void(const wxString& caption, const wxString& text)> message_box;
    // The file selector: the chosen path, empty after Cancel.
    std::function<wxString(wxWindow* parent, const pk_file_question& q)> choose_file;
    // LoadEllKey on target (a key is copied there only after its checks);
    // returns the picker's modal result, which callers do not use.
    std::function<int(wxWindow* parent, ell_pubkey& target)> pick_public_key;
    // ellky_load1: 1 when a key became cur_privkey.
    std::function<int(wxWindow* parent)> pick_private_key;
};

// The one set of hooks.
pk_hooks& pk_seams();
// Empties every hook.
void reset_pk_seams();

// The calls. Headless answers: 0 and an empty key text; 0 and an empty
// answer; 0; the text printed through captioned_box; an empty path; 0 with
// target unchanged; 0.
int ask_cap_key(wxWindow* parent, const wxString& prompt, wxString& key_text, bool& legacy);
int ask_pk_input(wxWindow* parent, const wxString& prompt, wxString& answer, bool hide_typed = false);
int ask_pk_yes_no(wxWindow* parent, const wxString& question);
void pk_message_box(const wxString& caption, const wxString& text);
wxString choose_pk_file(wxWindow* parent, const pk_file_question& q);
int pick_pk_public_key(wxWindow* parent, ell_pubkey& target);
int pick_pk_private_key(wxWindow* parent);

// The cap question's time-out tick in milliseconds (30,000; it ends at the
// fourth expiry). Tests shorten it.
int& cap_question_period();
