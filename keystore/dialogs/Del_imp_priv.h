#pragma once
// The private-key list manager: delete and import. Modal result 1 after a
// change (its opener shows it again), 0 from "Exit" and the idle close,
// which disarms the session on the 21st idle tick.
#include "keystore/dialogs/key_list_manager.h"

class Del_imp_priv : public key_list_manager {
public:
    Del_imp_priv(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

private:
    void delete_key(wxCommandEvent&);
    void import_privkey(wxCommandEvent&);
};
