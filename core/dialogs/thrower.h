#pragma once
// The self-closing message dialog behind throwmsg: "Ok" ends it with 1; after
// min(seconds, 31) seconds it closes itself with 0; 0 seconds never closes.
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class thrower : public quorvant_dialog {
public:
    thrower(wxWindow* parent, const wxString& text, int seconds);
    bool has_timer() const { return timer_.IsRunning(); }
    int timeout_ms() const { return timeout_ms_; }

private:
    wxTimer timer_;
    int timeout_ms_ = 0;
};
