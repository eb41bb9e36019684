#pragma once
// The public-key list manager: delete, export, import and the four moves.
// Modal result 1 after a change (its opener shows it again), 0 from "Exit"
// and the idle close, which disarms the session on the 21st idle tick.
#include "keystore/dialogs/key_list_manager.h"

class DeletePubEllky : public key_list_manager {
public:
    DeletePubEllky(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

private:
    void delete_key(wxCommandEvent&);
    void export_pell(wxCommandEvent&);
    void import_pell(wxCommandEvent&);
    void move_up(wxCommandEvent&) { move(0); }
    void move_down(wxCommandEvent&) { move(1); }
    void move_top(wxCommandEvent&) { move(2); }
    void move_bottom(wxCommandEvent&) { move(3); }
    void move(int how);
};
