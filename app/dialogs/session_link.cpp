/*
 * Installs the start-up's login step: a callback that runs hatching on a first run and mylogin
 * otherwise, returning the dialog's result, which start_up accepts only when it is 1.
 */
#include "app/dialogs/session_link.h"

#include "app/dialogs/startup_session.h"
#include "app/startup_steps.h"
#include "core/translate.h"
#include "session/dialogs/hatching.h"
#include "session/dialogs/mylogin.h"


void install_startup_dialogs()
{
    startup_session_link link;
    link.run_dialog = [](wxWindow* parent, bool first_run) {
        if (first_run) {
            hatching dialog(parent, -1);
            return dialog.ShowModal();
        }
        mylogin dialog(parent, -1);
        return dialog.ShowModal();
    };
    set_startup_session_link(link);
}
