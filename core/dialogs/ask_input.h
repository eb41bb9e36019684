#pragma once
// Modal one-line input titled "Answer in 90 seconds". The field starts with
// *answer; "OK" or Enter store the field in *answer and end with 1; "Cancel"
// or the close box clear *answer and end with 0; at the third expiry of its
// 30,000 ms timer it clears *answer, shows "timeout\ncancelling dialog!" for
// 2 s and ends with 0. With hide_typed the field shows no characters (passwords)
// and is overwritten with filler as soon as it has been read.
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class wxTextCtrl;

class AskInput : public quorvant_dialog {
public:
    AskInput(wxWindow* parent, const wxString& prompt, wxString* answer, wxWindowID id = wxID_ANY,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             bool hide_typed = false);
    ~AskInput() override;

    // Tests shorten the timer instead of waiting 90 seconds.
    void set_timer_interval(int ms);
    static constexpr int timer_ms = 30000;
    static constexpr int expiries = 3;

private:
    void accept();
    void cancel();
    void on_timer(wxTimerEvent&);

    wxString* answer_;
    wxTextCtrl* field_ = nullptr;
    wxTimer timer_;
    int expired_ = 0;
    bool hide_typed_ = false;
};
