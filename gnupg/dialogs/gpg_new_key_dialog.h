#pragma once
// "GnuPG make new key": name, comment, e-mail, algorithm, length, validity
// and a passphrase typed twice. "Go'n make\nkey" ends it with 1 when GnuPG
// made the key, 0 when it did not; "Cancel/Exit" with 0, the close box with
// wxID_CANCEL. A mismatch or a refused field keeps it open.
#include "core/dialogs/dialog_base.h"

class wxChoice;
class wxSlider;
class wxTextCtrl;

class gpg_new_keyDialog : public quorvant_dialog {
public:
    gpg_new_keyDialog(wxWindow* parent, wxWindowID id = wxID_ANY,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~gpg_new_keyDialog() override;

    void OnMake(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

private:
    wxTextCtrl* name_ = nullptr;
    wxTextCtrl* comment_ = nullptr;
    wxTextCtrl* email_ = nullptr;
    wxChoice* algo_ = nullptr;
    wxChoice* length_ = nullptr;
    wxSlider* years_ = nullptr;
    wxTextCtrl* pass1_ = nullptr;
    wxTextCtrl* pass2_ = nullptr;
};
