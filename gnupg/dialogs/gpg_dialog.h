#pragma once
// The base of the GnuPG dialogs that need something to work with (keys of
// GnuPG): one that finds nothing sets closing and ends itself with 0 at the
// next tick of its closing timer, since it cannot end before it is shown.
#include "core/dialogs/dialog_base.h"

#include <utility>
#include <wx/timer.h>

class gpg_dialog : public quorvant_dialog {
public:
    template <class... Args>
    explicit gpg_dialog(wxWindow* parent, Args&&... args)
        : quorvant_dialog(parent, std::forward<Args>(args)...), timer(this)
    {
    }
    ~gpg_dialog() override;

    void OnTimer(wxTimerEvent& event);

    bool closing = false;

protected:
    // The end of a constructor: the closing timer runs, the frame rules hold.
    void start_gpg_frame();

    wxTimer timer;
};
