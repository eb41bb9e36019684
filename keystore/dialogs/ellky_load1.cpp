/*
 * Lets the user choose one stored private key within a time limit and loads it through
 * pick_private_key, which is given just the id. The constructor fills the list and key_ids in step
 * and starts the timer; the button and a double-click share load_selected. The member result is
 * what exit and on_timeout end the dialog with, and it stays 0 until a load succeeds. A caller
 * recognises a loaded key by the modal result 1.
 */
#include "keystore/dialogs/ellky_load1.h"

#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "keystore/key_pickers.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ellky_load1::ellky_load1(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : timer_(this)
{
    // When the guard refuses, construction ends before Create: list_ stays null and the timer
    // never starts.
    armed_ = armed_by(key_dialogs_armed, 0);
    if (!armed_)
        return;
    Create(parent, id, wxEmptyString, pos, size, wxALWAYS_SHOW_SB, "id");
    SetForegroundColour(wxColour(170, 2, 2));
    SetBackgroundColour(wxColour(253, 229, 229));
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    auto* exit_button = new wxButton(this, wxID_ANY, translated("Exit/Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "ID_BUTTON1");
    exit_button->SetBackgroundColour(wxColour(243, 181, 181));
    grid->Add(exit_button, 1, wxALL, 5);
    auto* caption = new wxStaticText(this, wxID_ANY, translated("Select Private elliptic\nkey to load"),
                                     wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE, "ID_STATICTEXT1");
    caption->SetForegroundColour(wxColour(142, 14, 14));
    caption->SetBackgroundColour(wxColour(242, 162, 162));
    grid->Add(caption, 1, wxALL, 5);
    grid->Add(20, 10, 1, wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, translated("closing in 30 seconds"), wxDefaultPosition, wxDefaultSize,
                               0, "ID_STATICTEXT2"),
              1, wxALL, 5);
    auto* load_button = new wxButton(this, wxID_ANY, translated("Load Selected\n Private Key"), wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON2");
    load_button->SetBackgroundColour(wxColour(248, 210, 210));
    grid->Add(load_button, 1, wxALL, 5);
    list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(331, 407), 0, nullptr, wxLB_SINGLE,
                          wxDefaultValidator, "ID_LISTBOX1");
    list_->SetForegroundColour(wxColour(161, 3, 3));
    grid->Add(list_, 1, wxALL | wxALIGN_CENTER, 5);
    finish_layout(grid);
    // The first tick closes the dialog, by default 30000 ms from here; clicks and refused keys do
    // not restart the count.
    timer_.Start(key_dialog_timing().private_picker);
    exit_button->Bind(wxEVT_BUTTON, &ellky_load1::exit, this);
    load_button->Bind(wxEVT_BUTTON, &ellky_load1::load_selected, this);
    list_->Bind(wxEVT_LISTBOX_DCLICK, &ellky_load1::load_selected, this);
    Bind(wxEVT_TIMER, &ellky_load1::on_timeout, this);
    // Labels and ids are collected in one pass and the box is unsorted, so row 2 stands for
    // key_ids[2]. Sorting or filtering one without the other would load a key the user did not
    // highlight.
    wxArrayString rows;
    for (const picker_row& r : private_picker_rows()) {
        rows.Add(r.label);
        key_ids.push_back(r.id);
    }
    list_->Clear();
    if (!rows.empty())
        list_->Append(rows);
    result = 0;
}

ellky_load1::~ellky_load1()
{
    timer_.Stop();
}

void ellky_load1::exit(wxCommandEvent&)
{
    EndModal(result);
}

void ellky_load1::on_timeout(wxTimerEvent&)
{
    timer_.Stop();
    throwmsg(translated("Timeout\nWindow closing."), 3);
    // The dialog may no longer be modal once the message returns, and EndModal is valid only while
    // it is.
    if (IsModal())
        EndModal(result);
}

void ellky_load1::load_selected(wxCommandEvent&)
{
    // Asked again at the click, since the session may have been disarmed after the list was
    // filled.
    if (!key_dialogs_armed()) {
        EndModal(wxID_CANCEL);
        return;
    }
    const int row = list_->GetSelection();
    if (row == wxNOT_FOUND || size_t(row) >= key_ids.size()) {
        throwmsg(translated("nothing selected!\nDo nothing!"), 3);
        return;
    }
    // A refused key keeps the dialog open with result still 0, so a later exit or timeout reports
    // no load.
    if (!pick_private_key(key_ids[size_t(row)]))
        return;
    result = 1;
    if (IsModal())
        EndModal(1);
}
