#pragma once
// The first-run dialog: makes and stores a fresh salt when built; "Hatch and
// imprint" (or Enter in the repeat field) sets the passphrase. Results: 1
// logged in under the new key; 0 empty passphrase, failed recoding, salt
// files not written; wxID_CANCEL from the close box.
#include "core/dialogs/dialog_base.h"

class wxButton;
class wxStaticText;
class wxTextCtrl;

class hatching : public quorvant_dialog {
public:
    hatching(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
    ~hatching() override;

    void OnHatch(wxCommandEvent& event);

    static const wxWindowID id_heading_text;   // ID_STATICTEXT3
    static const wxWindowID id_advice_text;    // ID_STATICTEXT4
    static const wxWindowID id_passphrase_label; // ID_STATICTEXT1
    static const wxWindowID id_passphrase_field; // ID_TEXTCTRL1
    static const wxWindowID id_repeat_label;   // ID_STATICTEXT2
    static const wxWindowID id_repeat_field;   // ID_TEXTCTRL2
    static const wxWindowID id_salt_label;     // ID_STATICTEXT5
    static const wxWindowID id_salt_field;     // ID_SALT_INI
    static const wxWindowID id_hatch_button;   // ID_BUTTON1

private:
    wxTextCtrl* repeat_field_;
    wxButton* hatch_button_;
    wxTextCtrl* salt_field_;
    wxStaticText* passphrase_label_;
    wxStaticText* heading_text_;
    wxStaticText* advice_text_;
    wxTextCtrl* passphrase_field_;
    wxStaticText* salt_label_;
    wxStaticText* repeat_label_;
    bool salt_files_ok_ = false;
    bool hatching_now_ = false; // a first run is under way (its messages run event loops)
};
