// The inactivity guard under an injected clock, disarm and relogin.
#include "ecc/globals.h"
#include "keystore/globals.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/session/session_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One row gives the state before the check, the login dialog's answer and what must hold
// afterwards. Clock and dialog are both injected, so no row waits or opens a window.
struct guard_case {
    const char* what;
    // Seconds. They are cast to int32_t when compared with last_activity_time, so a new row must
    // stay below 2^31.
    int64_t last, now;          // last guarded action, time of the check
    unsigned char logged;       // logged_in before
    bool check_file;            // "paphr_hash.tolva" present
    // Only 1 counts as a login; 0 (refused) and 5101 (closed) both make the check fail.
    int login_result;           // what the login dialog returns
    bool expect;                // ensure_armed's result
    int expect_logins;          // dialogs shown
    const char* expect_text;    // the message shown, "" for none
    unsigned char expect_quit;
    // True only where the check itself disarms. The "disarmed" rows merely start with logged_in at
    // 0 and keep their key, so the filler is not expected there.
    bool expect_disarmed;       // the filler in session_key afterwards
};

// At namespace scope so that lambdas without captures can read and advance it.
int64_t clock_now = 0;
int logins = 0;

} // namespace

TEST(guard, table_under_the_injected_clock)
{
    const char* const short_text = "unarmed because of long inactivity";
    const char* const long_text = "don't do that again!";
    // The limit is inclusive: 1000900 - 1000000 = 900 is still armed, 901 is not. A clock that
    // went back, here by 1 s, is treated like a time-out. Without a check file, no dialog is shown
    // and the check fails.
    const guard_case cases[] = {
        {"900 s: armed", 1000000, 1000900, 1, true, 1, true, 0, "", 0, false},
        {"901 s: disarmed, relogin", 1000000, 1000901, 1, true, 1, true, 1, short_text, 0, true},
        {"901 s, login refused", 1000000, 1000901, 1, true, 0, false, 1, short_text, 1, true},
        {"901 s, dialog closed", 1000000, 1000901, 1, true, 5101, false, 1, short_text, 1, true},
        {"clock set back", 1000000, 999999, 1, true, 1, true, 1, short_text, 0, true},
        {"disarmed by a timer", 1000000, 1000100, 0, true, 1, true, 1, long_text, 0, false},
        {"disarmed, refused", 1000000, 1000100, 0, true, 0, false, 1, long_text, 1, false},
        {"no check file", 1000000, 1000901, 1, false, 1, false, 0, short_text, 1, true},
        {"no check file, disarmed", 1000000, 1000100, 0, false, 1, false, 0, long_text, 1, false},
    };
    for (const guard_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, since the rows without a check file need a folder in which no
        // earlier row has left one.
        session_fixture f;
        if (c.check_file)
            write_bytes(f.path("paphr_hash.tolva"), std::string(36, '\1'));
        // Differs from the filler, so the comparison below can tell a disarmed key from an
        // untouched one.
        session_key.from_hex("a1b2c3d4e5f60718293a4b5c6d7e8f90");
        logged_in = c.logged;
        last_activity_time = int32_t(c.last);
        quit_requested = 0;
        clock_now = c.now;
        logins = 0;
        set_session_clock([] { return clock_now; });
        const int result = c.login_result;
        set_login_dialog([result] {
            ++logins;
            // Moves the clock during the login, so the test can tell which time is kept: after a
            // check at 1000901 it must be 1000931.
            clock_now += 30; // the user took half a minute to log in
            return result;
        });
        stdout_capture out;
        EXPECT_EQ(ensure_armed(), c.expect);
        const std::string text = out.text();
        EXPECT_EQ(logins, c.expect_logins);
        if (*c.expect_text)
            EXPECT_NE(text.find(c.expect_text), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
        // The long message never comes with a second disarm, the short one always does.
        EXPECT_EQ(quit_requested, c.expect_quit);
        // The filler remains even after a successful relogin because the injected dialog only
        // returns a number and sets no key.
        EXPECT_EQ(hex_of(session_key) == "07c3e91a04b26f58e2", c.expect_disarmed);
        if (c.expect) {
            EXPECT_EQ(last_activity_time, int32_t(clock_now));
            EXPECT_EQ(logged_in, 1);
        } else {
            // A failed check leaves the old time, so it does not count as activity.
            EXPECT_EQ(last_activity_time, int32_t(c.last));
        }
    }
}

TEST(guard, success_after_a_time_out_clears_quit_requested)
{
    session_fixture f;
    write_bytes(f.path("paphr_hash.tolva"), std::string(36, '\1'));
    quit_requested = 1;
    logged_in = 1;
    last_activity_time = 5000;
    // 2000 s idle is past the limit, so the dialog is shown; it takes 7 s, which makes the new
    // time 7000 + 7 = 7007.
    clock_now = 5000 + 2000;
    set_session_clock([] { return clock_now; });
    set_login_dialog([] {
        clock_now += 7;
        return 1;
    });
    EXPECT_TRUE(ensure_armed());
    EXPECT_EQ(quit_requested, 0);
    EXPECT_EQ(last_activity_time, 7007);
    // Every guarded action moves the count forward.
    clock_now += 899;
    EXPECT_TRUE(ensure_armed());
    EXPECT_EQ(last_activity_time, 7906);
    // Now 8806, exactly 900 after 7906 but 1799 after the login. The check passes only if the
    // previous action moved the time, and the refusing dialog set next shows that no login was
    // asked for.
    clock_now += 900;
    set_login_dialog([] { return 0; });
    EXPECT_TRUE(ensure_armed());
}

TEST(guard, a_timer_disarm_leaves_quit_requested_as_it_was)
{
    session_fixture f;
    write_bytes(f.path("paphr_hash.tolva"), std::string(36, '\1'));
    quit_requested = 1;
    logged_in = 0;
    last_activity_time = 100;
    // Only 100 s idle, so logged_in at 0 is the sole reason for the login. On this path a success
    // does not clear quit_requested, unlike after a time-out.
    clock_now = 200;
    set_session_clock([] { return clock_now; });
    set_login_dialog([] { return 1; });
    EXPECT_TRUE(ensure_armed());
    EXPECT_EQ(quit_requested, 1);
}

TEST(guard, disarm_twice_is_disarm_once)
{
    session_fixture f;
    longnumber big(8);
    // 128 hex digits are 64 bytes, far longer than the 9-byte filler, so bytes of the old key left
    // behind it would be found by the loop below.
    big.from_hex(wxString('f', 128));
    session_key.assign(big, 0);
    logged_in = 1;
    cur_privkey.d.from_hex("1234567890abcdef1234567890abcdef");
    // The second round starts from the filler and must end in the same state.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(disarm(), 1);
        EXPECT_EQ(hex_of(session_key), "07c3e91a04b26f58e2");
        EXPECT_EQ(session_key.len, 9u);
        // The old key's bytes are gone from the buffer.
        for (uint32_t i = session_key.len; i < session_key.capacity; ++i)
            ASSERT_EQ(session_key.digits[i], 0) << i;
        EXPECT_TRUE(session_key.secret);
        EXPECT_EQ(hex_of(cur_privkey.d), "07c3e91a04b26f58e2");
        EXPECT_EQ(cur_privkey.id, "BSE");
        EXPECT_EQ(logged_in, 0);
    }
}

// The hook runs first, while the logged-in key is still there (the program
// saves its pool under it); removed, it runs no more.
TEST(guard, the_hook_before_disarm_sees_the_logged_in_key)
{
    session_fixture f;
    longnumber key(8);
    key.from_hex("5a17c0de0123456789abcdef");
    session_key.assign(key, 0);
    logged_in = 1;
    std::vector<std::string> seen;
    set_before_disarm([&] { seen.push_back(hex_of(session_key) + (logged_in ? " in" : " out")); });
    disarm();
    set_before_disarm(nullptr);
    // Puts the key back so that a hook still installed would leave a second entry in seen.
    session_key.assign(key, 0);
    disarm();
    EXPECT_EQ(seen, (std::vector<std::string>{hex_of(key) + " in"}));
}

TEST(guard, relogin_without_check_file_shows_nothing)
{
    session_fixture f;
    int shown = 0;
    set_login_dialog([&shown] {
        ++shown;
        return 1;
    });
    stdout_capture out;
    // No check file means nothing to check a passphrase against. relogin then fails silently; the
    // message in this situation comes from ensure_armed.
    EXPECT_FALSE(relogin());
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(shown, 0);
    write_bytes(f.path("paphr_hash.tolva"), std::string(36, '\1'));
    clock_now = 4242;
    set_session_clock([] { return clock_now; });
    // The injected dialog only returns 1, so logged_in and the activity time must have been set by
    // relogin itself.
    EXPECT_TRUE(relogin());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(logged_in, 1);
    EXPECT_EQ(last_activity_time, 4242);
}
