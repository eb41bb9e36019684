#pragma once
// The login dialog "lgn": the passphrase, stretched with the salt of
// "salt.txt", must give the stored check value. Results: 1 logged in; 0 after
// the third wrong passphrase, a missing check file or no usable salt (then at
// its first tick); wxID_CANCEL (5101) from the close box.
#include "session/login.h"

#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class mylogin : public quorvant_dialog {
public:
    mylogin(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);
    ~mylogin() override;

    void OnLogin(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

    static const wxWindowID id_prompt_text;
    static const wxWindowID id_passphrase_field;
    static const wxWindowID id_login_button;
    static const wxWindowID id_attention_text;
    static const wxWindowID id_salt_field;
    static const wxWindowID id_legacy_box;
    static const wxWindowID id_timer;

private:
    wxButton* login_button_;
    wxTextCtrl* passphrase_field_;
    wxStaticText* prompt_text_;
    wxTimer* timer_;
    wxCheckBox* legacy_box_;
    wxStaticText* attention_text_;
    wxTextCtrl* salt_field_;
    login_attempts attempts_;
    unsigned char no_salt_ = 0;
    unsigned char legacy_ = 0;
};
