#pragma once
// "Manage GnuPG private Keys": GnuPG's private keys in a list; select one
// for signing (published in sel_priv_index / sel_priv_keyid), delete,
// import, export, or make a new one. "Exit", "Select for\nsigning" and a
// double click end it with 1; the close box with wxID_CANCEL. Without a
// private key it says so and ShowModal returns wxID_CANCEL at once.
#include "core/dialogs/dialog_base.h"

class wxListBox;

class gpg_manag_priv : public quorvant_dialog {
public:
    gpg_manag_priv(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~gpg_manag_priv() override = default;

    int ShowModal() override;

    void OnSelect(wxCommandEvent& event);
    void OnSelectForSigning(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnMakeNew(wxCommandEvent& event);

private:
    void take_selection();
    void refill(bool select_last);

    wxListBox* list_ = nullptr;
    bool closing_ = false;
};
