#pragma once
// "Select Key or Import GnuPG public key into GnuPG": GnuPG's public keys in
// a list; choose one (published in sel_pub_index / sel_pub_keyid), delete,
// import from a file or from pasted armoured text, certify, export.
// "Exit\nUse sel. key" and a double click end it with 1; without a public
// key it ends itself with 0 at the first tick; the close box: wxID_CANCEL.
#include "gnupg/dialogs/gpg_dialog.h"

class wxListBox;
class wxTextCtrl;

class gpg_add_pub : public gpg_dialog {
public:
    gpg_add_pub(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    void OnUseSelected(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnImportFile(wxCommandEvent& event);
    void OnImportPasted(wxCommandEvent& event);
    void OnSignKey(wxCommandEvent& event);

private:
    // The selected row made the selection; false (after the message) when none.
    bool take_row();

    wxTextCtrl* paste_ = nullptr;
    wxListBox* list_ = nullptr;
};
