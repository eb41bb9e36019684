#pragma once
// "GnuPG verify detached signature": checks a document's detached signature
// against a presumed signer among GnuPG's public keys and shows the verdict
// on green or red. "Exit" ends it with 1 (0 when it had no key); without a
// public key it ends itself with 0 at the first tick; the close box and a
// failed session guard: wxID_CANCEL.
#include <wx/colour.h>
#include "gnupg/dialogs/gpg_dialog.h"

class wxTextCtrl;

class gpg_verify : public gpg_dialog {
public:
    gpg_verify(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

    bool ResetStatus();
    void OnOpenDocument(wxCommandEvent& event);
    void OnSelectSignature(wxCommandEvent& event);
    void OnVerify(wxCommandEvent& event);
    void OnChooseSigner(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);

    const wxColour bad_colour{255, 120, 120};
    const wxColour good_colour{120, 255, 120};
    const wxColour neutral_colour{200, 200, 200};

private:
    void show_selected_key();
    // A document chosen or typed: its signature looked for beside it. False
    // when the unusual-document question was declined.
    bool take_document(const wxString& path);

    wxString taken_, found_; // the document taken last, the signature found for it

    wxTextCtrl* document_ = nullptr;
    wxTextCtrl* signature_ = nullptr;
    wxTextCtrl* keyid_ = nullptr;
    wxTextCtrl* keyline_ = nullptr;
    wxTextCtrl* status_ = nullptr;
};
