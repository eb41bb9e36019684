#pragma once
// The passphrase change: old passphrase, the new one twice, the salt (a fresh
// one on "Change Salt") and the stretch factor (1 to 100). Results: 1 after
// a completed change; 0 after "Cancel/exit" or a failed re-encipherment; the
// close box gives wxID_CANCEL. Its passphrase fields are wiped when it closes.
#include "core/dialogs/dialog_base.h"

class wxButton;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class changPasphr : public quorvant_dialog {
public:
    changPasphr(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~changPasphr() override;

    void OnChange(wxCommandEvent& event);
    void OnNewSalt(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    // The control ids; each control's window name is its id's name
    // ("ID_BUTTON1", ...).
    static const wxWindowID ID_BUTTON1;    // "Cancel/exit"
    static const wxWindowID ID_STATICTEXT1;
    static const wxWindowID ID_TEXTCTRL1;  // old passphrase
    static const wxWindowID ID_STATICTEXT2;
    static const wxWindowID ID_TEXTCTRL2;  // new passphrase
    static const wxWindowID ID_STATICTEXT3;
    static const wxWindowID ID_TEXTCTRL3;  // repeat (Enter: "Do Change")
    static const wxWindowID ID_BUTTON2;    // "Do Change"
    static const wxWindowID ID_BUTTON3;    // "Change Salt"
    static const wxWindowID ID_STATICTEXT5;
    static const wxWindowID ID_TEXTCTRL5;  // salt
    static const wxWindowID ID_STATICTEXT4;
    static const wxWindowID ID_SPINCTRL1;  // stretch factor

private:
    void wipe_fields();

    wxButton* cancel_button_;
    wxStaticText* old_label_;
    wxTextCtrl* old_field_;
    wxStaticText* new_label_;
    wxTextCtrl* new_field_;
    wxStaticText* repeat_label_;
    wxTextCtrl* repeat_field_;
    wxButton* change_button_;
    wxButton* salt_button_;
    wxStaticText* salt_label_;
    wxTextCtrl* salt_field_;
    wxStaticText* factor_label_;
    wxSpinCtrl* factor_spin_;
};
