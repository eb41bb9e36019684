#pragma once
// Modal yes/no question: "Ok" (focused, default) ends it with 1, "No" with 0,
// the close box with the toolkit's cancel id (wxID_CANCEL, 5101).
//
// Callers go on only when ShowModal() returned 1: a closed window is not a yes.
// default_no makes "No" the focused default button instead, for questions
// whose yes takes a risk.
#include "core/dialogs/dialog_base.h"

class AskDialog : public quorvant_dialog {
public:
    AskDialog(wxWindow* parent, const wxString& question, bool default_no = false);
};
