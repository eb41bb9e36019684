#pragma once
// Shows one public key in five fields and sets cur_pubkey: "Save Locally"
// stores the fields' key, "Retrieve Locally" picks a stored one, "Import
// from File" reads a ".pell". ShowModal returns the cancel result.
#include "ecc/keys/keyrecords.h"

#include "core/dialogs/dialog_base.h"

class wxTextCtrl;

class LoadSave_ell_pub : public quorvant_dialog {
public:
    LoadSave_ell_pub(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);

private:
    void cancel(wxCommandEvent&);
    void save_locally(wxCommandEvent&);
    void retrieve_locally(wxCommandEvent&);
    void import_pell(wxCommandEvent&);
    void show_key();
    void close_dialog();

    bool armed_ = false;
    ell_pubkey working_key;
    wxTextCtrl *id_field = nullptr, *name_field = nullptr, *domain_field = nullptr, *ax_field = nullptr,
               *ay_field = nullptr;
};
