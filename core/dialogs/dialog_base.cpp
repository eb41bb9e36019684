#include "core/dialogs/dialog_base.h"

void finish_layout(wxDialog* dialog, wxSizer* content)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, dialog_border);
    dialog->SetSizerAndFit(outer);
    dialog->CentreOnScreen();
}
