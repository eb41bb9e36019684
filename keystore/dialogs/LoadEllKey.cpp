/*
 * Lets the user choose one stored public key within a time limit and has it written into the
 * record the caller passed in. The constructor fills the list from public_picker_rows and keeps
 * each row's id in key_ids; the button or a double-click then hands that id to pick_public_key.
 * Cancel, timeout, a refused guard and a successful load all leave through close_dialog with the
 * same modal result. Success therefore shows only in the target record, which must outlive the
 * dialog.
 */
#include "keystore/dialogs/LoadEllKey.h"

#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "keystore/key_pickers.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

LoadEllKey::LoadEllKey(wxWindow* parent, ell_pubkey* target_key, wxWindowID id, const wxPoint& pos,
                       const wxSize& size)
    : target(target_key), close_timer(this)
{
    // A refused guard returns before Create, so there is no window, key_list stays null and the
    // timer never starts.
    armed_ = armed_by(key_dialogs_armed, wxID_CANCEL);
    if (!armed_)
        return;
    Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE);
    SetForegroundColour(wxColour(7, 96, 12));
    SetBackgroundColour(wxColour(216, 245, 219));
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    auto* cancel_button = new wxButton(this, wxID_ANY, translated("Cancel/Exit"), wxDefaultPosition, wxDefaultSize, 0,
                                       wxDefaultValidator, "Cancel/Exit");
    cancel_button->SetBackgroundColour(wxColour(251, 198, 198));
    grid->Add(cancel_button, 1, wxALL, 5);
    auto* heading = new wxStaticText(this, wxID_ANY, translated("Load Public Elliptic Key"));
    heading->SetForegroundColour(wxColour(10, 179, 12));
    grid->Add(heading, 1, wxALL, 5);
    grid->Add(20, 10, 1, wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, translated("30 seconds to select.")), 1, wxALL, 5);
    auto* load_button =
        new wxButton(this, wxID_ANY, translated("Load"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "Load");
    load_button->SetBackgroundColour(wxColour(189, 241, 199));
    grid->Add(load_button, 1, wxALL, 5);
    key_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(343, 323), 0, nullptr, wxLB_SINGLE,
                             wxDefaultValidator, "key_list");
    key_list->SetForegroundColour(wxColour(7, 112, 15));
    grid->Add(key_list, 1, wxALL, 5);
    finish_layout(grid);
    close_timer.Start(key_dialog_timing().public_picker);
    cancel_button->Bind(wxEVT_BUTTON, &LoadEllKey::cancel, this);
    load_button->Bind(wxEVT_BUTTON, &LoadEllKey::load_selected, this);
    key_list->Bind(wxEVT_LISTBOX_DCLICK, &LoadEllKey::load_selected, this);
    Bind(wxEVT_TIMER, &LoadEllKey::on_timeout, this);
    // The list box has no sorting style, so row n belongs to key_ids[n]; adding wxLB_SORT would
    // make a click load a different key.
    wxArrayString rows;
    for (const picker_row& r : public_picker_rows()) {
        rows.Add(r.label);
        key_ids.push_back(r.id);
    }
    if (!rows.empty())
        key_list->Append(rows);
}

LoadEllKey::~LoadEllKey()
{
    close_timer.Stop();
}

void LoadEllKey::close_dialog()
{
    close_timer.Stop();
    if (IsModal())
        EndModal(wxID_CANCEL);
}

void LoadEllKey::cancel(wxCommandEvent&)
{
    close_dialog();
}

void LoadEllKey::on_timeout(wxTimerEvent&)
{
    // A wxTimer repeats until stopped; stopping it first keeps another tick from arriving while
    // the message is up.
    close_timer.Stop();
    throwmsg(translated("timeout\nclosing window now"), 4);
    close_dialog();
}

void LoadEllKey::load_selected(wxCommandEvent&)
{
    if (!key_dialogs_armed()) {
        close_dialog();
        return;
    }
    const int row = key_list->GetSelection();
    if (row == wxNOT_FOUND || size_t(row) >= key_ids.size()) {
        throwmsg(translated("nothing selected!\nDo nothing!"), 3);
        return;
    }
    // A refused key leaves the dialog open for another choice, with the timer still counting from
    // construction.
    if (!pick_public_key(*target, key_ids[size_t(row)]))
        return;
    close_dialog();
    throwmsg(translated("new public key accepted"), 2);
}
