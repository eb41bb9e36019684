/*
 * Lays out a read-only question above two buttons, and the handlers bound to them supply the 1 or
 * 0 that the modal run ends with.
 */
#include "core/dialogs/ask_dialog.h"
#include "core/dialogs/dialog_base.h"
#include "core/translate.h"

#include <wx/button.h>
#include <wx/textctrl.h>

AskDialog::AskDialog(wxWindow* parent, const wxString& question, bool default_no)
    : quorvant_dialog(parent, wxID_ANY, translated("Question"), wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    SetName("AskDialog");
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxTextCtrl(this, wxID_ANY, question, wxDefaultPosition, wxSize(360, 120),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL);
    text->SetName("question");
    box->Add(text, 1, wxEXPAND | wxBOTTOM, dialog_border);
    auto* ok = new wxButton(this, wxID_ANY, translated("Ok"));
    ok->SetName("ok");
    auto* no = new wxButton(this, wxID_ANY, translated("No"));
    no->SetName("no");
    box->Add(ok_cancel_row(ok, no), 0, wxALIGN_CENTER);
    finish_layout(box);

    // Default and focus go to the same button, so the keyboard's first action cannot hit the
    // answer that was not preferred.
    wxButton* preferred = default_no ? no : ok;
    preferred->SetDefault();
    preferred->SetFocus();
    // Both buttons carry generated ids, so the toolkit's standard Ok and Cancel ids match neither,
    // and their results come from the handlers below.
    SetAffirmativeId(wxID_NONE);
    SetEscapeId(wxID_CANCEL);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(1); });
    no->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(0); });
}
