#pragma once
// "Decode GnuPG Cipher": deciphers one GnuPG cipher after another into a
// plaintext (the cipher's name without ".gpg", ".asc" or ".pgp" proposed);
// an existing plaintext is replaced only after a yes. "Exit/Cancel" ends it
// with 0, the close box with wxID_CANCEL.
#include "core/dialogs/dialog_base.h"

class wxTextCtrl;

class gpg_dec_dialog : public quorvant_dialog {
public:
    gpg_dec_dialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~gpg_dec_dialog() override = default;

    void OnExit(wxCommandEvent& event);
    void OnSelectCipher(wxCommandEvent& event);
    void OnDecipher(wxCommandEvent& event);

private:
    // A cipher chosen or typed: the plaintext name proposed beside it. True
    // when it was taken without a note (the note shown otherwise).
    bool take_cipher(const wxString& path);

    wxString taken_, proposed_; // the cipher taken last, the plaintext name proposed for it
    wxTextCtrl* cipher_ = nullptr; // ID_TEXTCTRL3
    wxTextCtrl* plain_ = nullptr;  // ID_TEXTCTRL6
};
