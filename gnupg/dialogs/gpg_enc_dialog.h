#pragma once
// "GnuPG Encipher File": enciphers one file after another for a recipient
// among GnuPG's public keys into an armoured cipher (".gpg" proposed); an
// existing cipher is never replaced. "Exit" ends it with 1; without a public
// key it ends itself with 0 at the first tick; the close box and a failed
// session guard: wxID_CANCEL.
#include "gnupg/dialogs/gpg_dialog.h"

class wxTextCtrl;

class gpg_enc_dialog : public gpg_dialog {
public:
    gpg_enc_dialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    void OnExit(wxCommandEvent& event);
    void OnSelectFile(wxCommandEvent& event);
    void OnChooseRecipient(wxCommandEvent& event);
    void OnEncipher(wxCommandEvent& event);


private:
    void show_selected_key();
    // A document chosen or typed: the cipher name proposed beside it. True
    // when it was taken without a note (the note shown otherwise).
    bool take_document(const wxString& path);

    wxString taken_, proposed_; // the document taken last, the cipher name proposed for it

    wxTextCtrl* document_ = nullptr; // ID_TEXTCTRL2
    wxTextCtrl* cipher_ = nullptr;   // ID_TEXTCTRL1
    wxTextCtrl* keyid_ = nullptr;    // ID_TEXTCTRL4
    wxTextCtrl* keyline_ = nullptr;  // ID_TEXTCTRL5
};
