/*
 * Moves the program between armed and disarmed through shared globals: session_key, cur_privkey,
 * logged_in, last_activity_time and quit_requested. A guarded action calls ensure_armed, which
 * measures the idle time, calls disarm after a time-out and asks for a new login through relogin.
 * The clock, the login dialog and the disarm hook are installed functions, each empty until set.
 */
#include "session/session_state.h"

#include "core/messages.h"
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/globals.h"
#include "keystore/globals.h"
#include "session/globals.h"
#include "session/passphrase_files.h"
#include "session/remembered_keys.h"

#include <ctime>
#include <wx/filefn.h>

namespace {

session_clock installed_clock;
login_dialog_fn installed_login;
std::function<void()> before_disarm;

} // namespace

const int32_t inactivity_limit = 900;

void set_session_clock(session_clock clock)
{
    installed_clock = std::move(clock);
}

int32_t session_now()
{
    const int64_t now = installed_clock ? installed_clock() : int64_t(std::time(nullptr));
    // Keeps the low 32 bits only; ensure_armed subtracts modulo 2^32, so a difference stays right
    // even when the value wraps.
    return int32_t(uint32_t(uint64_t(now)));
}

void set_login_dialog(login_dialog_fn dialog)
{
    installed_login = std::move(dialog);
}

wxString passphrase_filler()
{
    return translated("gjncvort nq dbc jmyf");
}


bool load_placeholder_session_key()
{
    return kyprep_internal(session_key, translated(placeholder_passphrase_word), nullptr,
                           &stretch_domain, 0, unsigned(login_key_length), false);
}

void set_before_disarm(std::function<void()> hook)
{
    before_disarm = std::move(hook);
}

int disarm()
{
    if (before_disarm)
        before_disarm();
    ell_privkey placeholder;
    session_key.clear();
    session_key.from_hex(translated(placeholder_scalar_hex));
    cur_privkey.d.clear();
    cur_privkey.assign(placeholder);
    logged_in = 0;
    return 1;
}

bool relogin()
{
    if (!wxFileExists(check_file_path()))
        return false;
    const int result = installed_login ? installed_login() : 0;
    if (result != 1)
        return false;
    logged_in = 1;
    last_activity_time = session_now();
    // disarm left the placeholder: the remembered key comes back with the login.
    load_remembered_privkey();
    return true;
}

bool ensure_armed()
{
    // 32-bit difference compared unsigned: a clock set back counts as a time-out.
    const uint32_t elapsed = uint32_t(session_now()) - uint32_t(last_activity_time);
    // With last_activity_time 1000, a clock at 1900 gives 900 and passes, 1901 times out, and 999
    // wraps to 4294967295 and times out too.
    if (elapsed > uint32_t(inactivity_limit)) {
        disarm();
        throwmsg(translated("unarmed because of long inactivity"), 5);
        // A refused login leaves last_activity_time as it was, so the next guarded action finds
        // the time-out again.
        if (!relogin()) {
            quit_requested = 1;
            return false;
        }
        quit_requested = 0;
    } else if (!logged_in) {
        newsbox(translated("unarmed because of long inactivity\ndon't do that again! \n"
                           "Alway close Quorvant properly ;-)"));
        if (!relogin()) {
            quit_requested = 1;
            return false;
        }
    }
    last_activity_time = session_now();
    return true;
}
