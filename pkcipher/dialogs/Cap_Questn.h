#pragma once
// The NADA-cap question: which cap key to use, the word "intrinsic" (the cap
// key comes from the recipient's public key) or a password both sides know,
// and whether a password is stretched the legacy way.
//
// "Do Capped crypt" or Enter: *key_text := the field, *legacy_kdf := the box,
// result 1. "Abort" or the close box: *key_text := empty, the flag as it was,
// result 0. At the fourth expiry of the tick (cap_question_period(), 30 s)
// the same as Abort, then "timeout\ncancelling dialog!" for 2 s. The field
// shows no characters and is overwritten once read. Callers go on only on 1.
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class Cap_Questn : public quorvant_dialog {
public:
    // key_text and legacy_kdf belong to the caller and must outlive the dialog.
    Cap_Questn(wxWindow* parent, const wxString& prompt, wxString* key_text, bool* legacy_kdf,
               wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~Cap_Questn() override;

    // Expiries of the tick so far (0 to 3).
    int ticks() const { return tick_count; }

private:
    void accept(wxCommandEvent&);
    void abort(wxCommandEvent&);
    void on_timer(wxTimerEvent&);
    void give_up();
    void wipe_field();

    wxButton* abort_button = nullptr;
    wxTextCtrl* key_field = nullptr;
    wxStaticText* hint_label = nullptr;
    wxTimer timeout_timer;
    wxCheckBox* legacy_box = nullptr;
    wxButton* cap_button = nullptr;
    int tick_count = 0;
    wxString* key_text;
    bool* legacy_kdf;
};
