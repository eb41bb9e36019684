#pragma once
// A yes/no question for computing code, through the one asker
// (core/ask_user.h): the program's window asks (AskDialog: only its "Ok" is
// a yes); with gui_mode clear, off the GUI thread or with nobody to ask, the
// answer is no.
#include <wx/string.h>

// True only for a yes. default_no: the window's default button is "No", so
// that Enter does not accept a risk.
bool ask_yes_no(const wxString& question, bool default_no = false);
