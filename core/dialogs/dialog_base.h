#pragma once
// Shared padding for the program's dialogs.
#include <wx/dialog.h>
#include <wx/sizer.h>

constexpr int dialog_border = 10;

// Wraps a dialog's content sizer with the standard border and fits the dialog.
void finish_layout(wxDialog* dialog, wxSizer* content);
