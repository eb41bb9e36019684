#pragma once
// "Show Private Key": the caller's text, readable and editable for 30
// seconds after it opened or after the last change. "Exit and update" hands
// the text back without its line breaks (result 1); "Exit and Cancel", the
// close box and the time-out ("Timeout\nnothing changed!") leave the caller's
// text as it was (0, the close box the toolkit's cancel id).
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class wxTextCtrl;

class PWShow : public quorvant_dialog {
public:
    PWShow(wxString& text, wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize);
    ~PWShow() override;

    void OnExitAndUpdate(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnRestartTimer(wxCommandEvent& event);
    void OnTimeout(wxTimerEvent& event);

    // The time-out in milliseconds (tests shorten it before building one).
    static int timeout_ms;

    static const wxWindowID ID_BUTTON1;
    static const wxWindowID ID_STATICTEXT1;
    static const wxWindowID ID_BUTTON2;
    static const wxWindowID ID_TEXTCTRL1;
    static const wxWindowID ID_TIMER1;

private:
    wxString& text_;
    wxTextCtrl* field_ = nullptr;
    wxTimer timer_;
};
