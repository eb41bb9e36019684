/*
 * Lets the user pick which GnuPG program to use, or none. The constructor builds the window, runs
 * the probe and then takes the item texts and the preset from helpers. The handlers pass list
 * positions to other helpers, which decide what may be chosen and what the dialog returns, so the
 * order of the items matters.
 */
#include "gnupg/dialogs/gnupg_select.h"
#include "core/dialogs/dialog_base.h"
#include "core/translate.h"
#include "gnupg/gpg_detect.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>

gnupg_select::gnupg_select(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, wxString(), pos, size, wxDEFAULT_DIALOG_STYLE)
{
    SetName("gnupg_select");
    const wxFont big = dialog_font(11);
    const wxFont mid = dialog_font(10);
    auto* grid = new wxFlexGridSizer(2, dialog_border, dialog_border);
    auto* heading = new wxStaticText(this, wxID_ANY, translated("Select GnuPG"));
    heading->SetFont(big);
    heading->SetName("heading");
    wxArrayString items;
    items.Add(translated("disable GnuPG"));
    items.Add(translated("gpg"));
    items.Add(translated("gpg2"));
    choice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(346, -1), items);
    choice_->SetMinSize(wxSize(346, 32));
    choice_->SetFont(mid);
    choice_->SetName("choice");
    choice_->SetSelection(0);
    auto* ok = new wxButton(this, wxID_ANY, translated("OK"));
    ok->SetFont(big);
    ok->SetName("ok");
    auto* cancel = new wxButton(this, wxID_ANY, translated("Cancel"));
    cancel->SetFont(big);
    cancel->SetName("cancel");
    grid->Add(heading, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(choice_, 1, wxEXPAND);
    grid->Add(ok, 0);
    grid->Add(cancel, 0);

    // The probe must run before the texts and the preset are asked for, since both depend on what
    // it finds.
    gnupg_probe();
    wxArrayString shown = gnupg_choice_items();
    // Item 0 keeps its fixed text; shown must hold at least three entries, as 1 and 2 are read
    // without a check.
    for (unsigned i = 1; i < 3; ++i)
        choice_->SetString(i, shown[i]);
    choice_->SetSelection(gnupg_preset_item());
    finish_layout(grid);

    choice_->Bind(wxEVT_CHOICE, &gnupg_select::OnChoice, this);
    ok->Bind(wxEVT_BUTTON, &gnupg_select::OnApply, this);
    cancel->Bind(wxEVT_BUTTON, &gnupg_select::OnCancel, this);
    // Escape is swallowed here, because a wxDialog would otherwise take it as a cancel.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_ESCAPE)
            e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IsModal())
            EndModal(wxID_CANCEL);
    });
}

void gnupg_select::OnChoice(wxCommandEvent&)
{
    int item = choice_->GetSelection();
    if (item == wxNOT_FOUND)
        return;
    int allowed = gnupg_checked_item(item);
    // SetSelection sends no wxEVT_CHOICE, so correcting the choice does not call this handler
    // again.
    if (allowed != item)
        choice_->SetSelection(allowed);
}

void gnupg_select::OnApply(wxCommandEvent&)
{
    int item = choice_->GetSelection();
    EndModal(gnupg_apply_item(item == wxNOT_FOUND ? -1 : item));
}

void gnupg_select::OnCancel(wxCommandEvent&)
{
    EndModal(0);
}
