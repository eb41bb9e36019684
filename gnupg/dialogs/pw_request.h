#pragma once
// Asks for the passphrase GnuPG wants. "Submit" or Enter copy the field into
// the caller's text and end with 1; the third tick of the 30-second timer
// submits what was typed and ends with 0; the close box ends with the cancel
// code and copies nothing. After a submit the field holds a filler.
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class wxTextCtrl;

class pw_request : public quorvant_dialog {
public:
    pw_request(wxWindow* parent, const wxString& prompt, wxString& passphrase,
               wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~pw_request() override;

    void OnSubmit(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

    // Tests shorten the timer instead of waiting 90 seconds.
    void set_timer_interval(int ms);
    static constexpr int timer_ms = 30000;

private:
    void submit(const wxString& filler, int result);

    wxString& passphrase_;
    wxTextCtrl* prompt_ = nullptr;
    wxTextCtrl* field_ = nullptr;
    wxTimer timer_;
    int ticks_ = 0;
};
