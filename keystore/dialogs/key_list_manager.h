#pragma once
// What the two key-list managers share: the armed check, the idle close
// (disarms the session on the 21st idle tick), the key list and its ids,
// and the start/selection/finish steps of every handler. Modal result 1
// after a change (the opener shows it again), 0 from "Exit" and the idle close.
#include <vector>
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

#include "keystore/key_pickers.h"

class wxListBox;

class key_list_manager : public quorvant_dialog {
public:
    unsigned char nostop = 0;

protected:
    key_list_manager();
    // Timer start and the Exit and timer handlers; call after the layout.
    void bind_common(wxWindow* exit_button);
    void fill(const std::vector<picker_row>& rows);
    // Start and Selection: false when the handler is to end (nostop cleared).
    bool start();
    bool selected_id(wxString& id);
    void finish(bool changed);

    bool armed_ = false;
    wxListBox* list_ = nullptr;
    std::vector<wxString> key_ids;

private:
    void exit(wxCommandEvent&);
    bool idle_held() const override;
};
