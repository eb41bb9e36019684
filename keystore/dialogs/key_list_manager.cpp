/*
 * Supplies the steps a key-list handler runs in order: start, selected_id, the change itself, then
 * finish. Between start and finish nostop is set, and idle_held reports it to the idle limit.
 */
#include "keystore/dialogs/key_list_manager.h"

#include "core/messages.h"
#include "core/translate.h"
#include "keystore/dialogs/key_dialog_seams.h"

#include <wx/listbox.h>

key_list_manager::key_list_manager() = default;

void key_list_manager::bind_common(wxWindow* exit_button)
{
    // With the default 6000 ms period, the 21st idle tick comes after 126 seconds.
    start_idle_limit(key_dialog_timing().manager, 20, [] { key_dialogs_disarm(); });
    exit_button->Bind(wxEVT_BUTTON, &key_list_manager::exit, this);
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
    if (key_dialogs_armed())
        return true;
    // A refused handler never reaches finish, so nostop is cleared here.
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

// Needed after a failed change too: finish(false) keeps the dialog open but lets the idle limit
// count again.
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

bool key_list_manager::idle_held() const
{
    return nostop;
}
