#include "keystore/dialogs/key_list_manager.h"

#include "core/messages.h"
#include "core/translate.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "session/session_state.h"

#include <wx/listbox.h>

key_list_manager::key_list_manager()
    : timer_(this)
{
}

key_list_manager::~key_list_manager()
{
    timer_.Stop();
}

int key_list_manager::ShowModal()
{
    return armed_ ? wxDialog::ShowModal() : wxID_CANCEL;
}

void key_list_manager::bind_common(wxWindow* exit_button)
{
    timer_.Start(key_dialog_timing().manager);
    exit_button->Bind(wxEVT_BUTTON, &key_list_manager::exit, this);
    Bind(wxEVT_TIMER, &key_list_manager::idle_tick, this);
}

void key_list_manager::fill(const std::vector<picker_row>& rows)
{
    nostop = 1;
    wxArrayString labels;
    for (const picker_row& r : rows) {
        labels.Add(r.label);
        key_ids.push_back(r.id);
    }
    if (!labels.empty())
        list_->Append(labels);
    nostop = 0;
}

bool key_list_manager::start()
{
    idle_ticks = 0;
    nostop = 1;
    if (ensure_armed())
        return true;
    nostop = 0;
    if (IsModal())
        EndModal(wxID_CANCEL);
    return false;
}

bool key_list_manager::selected_id(wxString& id)
{
    const int row = list_->GetSelection();
    if (row == wxNOT_FOUND || size_t(row) >= key_ids.size()) {
        throwmsg(translated("Nothing selected!\nDo nothing!"), 2);
        nostop = 0;
        return false;
    }
    id = key_ids[size_t(row)];
    return true;
}

void key_list_manager::finish(bool changed)
{
    nostop = 0;
    if (changed && IsModal())
        EndModal(1);
}

void key_list_manager::exit(wxCommandEvent&)
{
    EndModal(0);
}

void key_list_manager::idle_tick(wxTimerEvent&)
{
    idle_ticks += 1;
    if (idle_ticks > 20 && !nostop) {
        timer_.Stop();
        disarm();
        if (IsModal())
            EndModal(0);
    }
}
