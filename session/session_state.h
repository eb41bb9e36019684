#pragma once
// The session: the period in which the program holds the key stretched from
// the user's passphrase, and the inactivity guard that every user action runs
// before it touches anything secret. GUI thread only.
#include "core/wipe_text.h" // wipe_text
#include "bignum/longnumber.h"

#include <cstdint>
#include <functional>

extern const int32_t inactivity_limit;  // 900 seconds

// 1 when armed (perhaps after a fresh login); 0 when it could not be re-armed
// (quit_requested is then 1). More than inactivity_limit seconds since the
// last guarded action, or a clock set back: disarm, the 5-second message and
// relogin. Disarmed meanwhile (a dialog's idle timer): the long OK message
// and relogin.
bool ensure_armed();

// Throws the key material away: session_key wiped and loaded with the filler
// 7c3e91a04b26f58e2, cur_privkey the placeholder, logged_in 0. Returns 1.
int disarm();
// Runs at the start of every disarm, while the session key still holds the
// logged-in key (the program saves its pool there). nullptr removes it.
void set_before_disarm(std::function<void()> hook);

// No "paphr_hash.tolva": 0 without a word. Otherwise the login dialog; 1
// (logged_in 1, last_activity_time now, the remembered private key loaded
// into cur_privkey) only when it ended with 1.
bool relogin();

// The clock the guard and the logins read (seconds since the epoch);
// nullptr restores the system's time().
using session_clock = std::function<int64_t()>;
void set_session_clock(session_clock clock);
int32_t session_now();

// The login dialog relogin shows, returning its modal result. The dialog
// layer installs mylogin; without one the login is refused (0).
using login_dialog_fn = std::function<int()>;
void set_login_dialog(login_dialog_fn dialog);

// The session key from the placeholder word, unstretched, before any login.
bool load_placeholder_session_key();

// The filler text passphrase fields are overwritten with: "gjncvort nq dbc jmyf".
wxString passphrase_filler();
