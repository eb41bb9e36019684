#pragma once
// A yes/no question for computing code. The dialog layer installs the window
// that asks (AskDialog: only its "Ok" is a yes); with gui_mode clear, or off
// the GUI thread, the answer is no, unless a test has installed an answerer.
#include <wx/string.h>

// True only for a yes. default_no: the window's default button is "No", so
// that Enter does not accept a risk.
bool ask_yes_no(const wxString& question, bool default_no = false);

using question_fn = bool (*)(const wxString& question, bool default_no);

// The dialog layer's asker (used only with gui_mode set, on the GUI thread).
void set_question_sink(question_fn asker);
// A test's answerer: when set it answers every question; null removes it.
void set_question_answerer(question_fn answerer);
