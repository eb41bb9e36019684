/*
 * Installs the functions through which session code opens its alarm and login dialogs; without a
 * GUI they answer at once.
 */
#include "session/dialogs/session_dialogs.h"

#include "core/globals.h"
#include "session/dialogs/dom_mac.h"
#include "session/dialogs/mylogin.h"
#include "session/domain_alarm.h"
#include "session/session_state.h"

namespace {

int show_domain_alarm()
{
    // Answers 5101, as if closed: none of the three choices is taken.
    if (!gui_mode)
        return domain_alarm_closed;
    dom_mac alarm(nullptr, wxID_ANY);
    return alarm.ShowModal();
}

int show_login()
{
    // The same result as a refused login.
    if (!gui_mode)
        return 0;
    mylogin login(nullptr, wxID_ANY);
    return login.ShowModal();
}

} // namespace

void install_session_dialogs()
{
    set_domain_alarm_question(show_domain_alarm);
    set_login_dialog(show_login);
}
