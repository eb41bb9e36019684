/*
 * Ends a dialog from a timer tick once closing is set; start_gpg_frame clears that flag, so a
 * constructor must set it only after that call.
 */
#include "gnupg/dialogs/gpg_dialog.h"

#include "gnupg/dialogs/gpg_dialog_support.h"
#include "gnupg/globals.h"

gpg_dialog::~gpg_dialog()
{
    timer.Stop();
}

void gpg_dialog::start_gpg_frame()
{
    timer.Start(gpg_dialog_tick_ms);
    Bind(wxEVT_TIMER, &gpg_dialog::OnTimer, this);
    apply_gpg_frame_rules(this);
    closing = false;
}

void gpg_dialog::OnTimer(wxTimerEvent&)
{
    if (closing) {
        timer.Stop();
        end_gpg_dialog(this, 0);
        return;
    }
    timer.StartOnce(gpg_dialog_tick_ms);
}
