#pragma once
// What the public-key cipher operations ask outside themselves beyond the
// common questions of core/ask_user.h (files, yes/no, a line of text, key
// pickers): the NADA-cap question and the "Message" boxes. The computing
// code calls the functions below; the dialog library (pkcipher/dialogs, see
// install_pkcipher_dialogs) fills in the real windows, and tests put their
// own answerers in pk_seams() instead.
//
// Hooks are filled only where they are empty, so a hook a test has set stays
// even when a dialog installs the real ones afterwards; reset_pk_seams()
// empties them all again. Without a hook each gets its headless answer.
// GUI thread only.
#include <functional>
#include <wx/string.h>

class wxWindow;

struct pk_hooks {
    // Cap_Questn: key_text in/out, legacy out. 1 accepted; 0 Abort, close box
    // or time-out (key_text then empty).
    std::function<int(wxWindow* parent, const wxString& prompt, wxString& key_text, bool& legacy)> cap_question;
    // A modal box with caption and OK ("Message"); returns when it is closed.
    std::function<void(const wxString& caption, const wxString& text)> message_box;
};

// The one set of hooks.
pk_hooks& pk_seams();
// Empties every hook.
void reset_pk_seams();

// The calls. Headless answers: 0 and an empty key text; the text printed
// through captioned_box.
int ask_cap_key(wxWindow* parent, const wxString& prompt, wxString& key_text, bool& legacy);
void pk_message_box(const wxString& caption, const wxString& text);

// The cap question's time-out tick in milliseconds (30,000; it ends at the
// fourth expiry). Tests shorten it.
int& cap_question_period();
