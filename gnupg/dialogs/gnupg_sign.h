#pragma once
// "Create GnuPG detached signature": signs one file after another with the
// selected private key into document + ".sig". "Exit/Cancel" ends it with 1
// (0 when it had no key); a failed signing run switches GnuPG off and ends
// it with 0, on which the menu disables its GnuPG items; without a private
// key it ends itself with 0 at the first tick; the close box: wxID_CANCEL.
#include "gnupg/dialogs/gpg_dialog.h"

class wxTextCtrl;

class gnupg_sign : public gpg_dialog {
public:
    gnupg_sign(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

    void OnSelectFile(wxCommandEvent& event);
    void OnSign(wxCommandEvent& event);
    void OnOtherKey(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);


private:
    void show_selected_key();

    wxTextCtrl* keyid_ = nullptr;
    wxTextCtrl* keyinfo_ = nullptr;
    wxTextCtrl* document_ = nullptr;
    wxTextCtrl* signature_ = nullptr;
};
