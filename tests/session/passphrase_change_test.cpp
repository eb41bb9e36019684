// The passphrase change: the edge cases as one table, then a login with the result.
#include "keystore/folder_lock.h"
#include "keystore/globals.h"
#include "keystore/lists/list_access.h"
#include "keystore/lists/recode_staging.h"
#include "session/first_run.h"
#include "session/globals.h"
#include "session/login.h"
#include "session/passphrase_change.h"
#include "session/passphrase_files.h"
#include "session/recode_secret_files.h"
#include "session/session_state.h"
#include "tests/session/session_fixture.h"
#include "tests/support/file_safety.h"
#include "core/files/temporary_files.h"
#include "tests/support/test_util.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Runs change_passphrase on a fixture folder, first over a table of inputs, then with the recoding
// broken off partway, and judges the result by the files on disk and by which passphrase logs in
// next. A folder_snapshot taken before the change is the yardstick for what moved. For the
// breakdowns a step hook fails or halts a chosen step, and a restart is imitated by releasing the
// folder, clearing logged_in and loading the placeholder key before a new login. Key, salt, factor
// and hook are globals, so these steps must keep their order.
const char* const installed_salt = "0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0";
// The installed salt without its first two digits, 0f: 62 digits instead of 64.
const char* const salt_62 = "1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0";

// What a case expects on disk. With check_only the check file is rewritten and both salt files
// keep their bytes; with salt_and_check salt.txt is rewritten too and old_salts.txt gains one
// record.
enum class files_after { untouched, check_only, salt_and_check };

// One row of the table. The field factor is what the user asks for, factor_in_force what the
// folder was set up with. An empty message means that no particular text is looked for.
struct change_case {
    const char* what;
    const char* old_pass;
    const char* new_pass;
    const char* repeat;
    const char* salt;       // nullptr: the installed one
    int factor;
    int factor_in_force;
    std::deque<bool> answers;
    change_outcome outcome;
    files_after files;
    const char* message;
};

// Works with the global session_key, so the caller must set that first. The result 4 shows that
// all four lists were missing; a list left over would still be enciphered under an earlier key.
void blank_lists_under_session_key()
{
    ASSERT_EQ(blank_missing_lists(session_key), 4);
}

} // namespace

TEST(passphrase_change, edge_cases)
{
    // Whether the salt file is rewritten depends on salt and factor, not on the passphrase. In the
    // row with 150 in force, asking for 100 is a real change, so it expects salt_and_check even
    // though 100 is what the user was already shown.
    const change_case cases[] = {
        {"new passphrase", "old pass", "new pass", "new pass", nullptr, 1, 1, {}, change_outcome::ended_1,
         files_after::check_only, ""},
        {"empty new, Ok", "old pass", "", "", nullptr, 1, 1, {true}, change_outcome::ended_1,
         files_after::check_only, "so be it"},
        {"empty new, No", "old pass", "", "", nullptr, 1, 1, {false}, change_outcome::stay_open,
         files_after::untouched, "Aborting ..try again"},
        {"entries differ in case", "old pass", "New pass", "new pass", nullptr, 1, 1, {},
         change_outcome::stay_open, files_after::untouched, "two new passphrase entries dont match"},
        {"wrong old passphrase", "old Pass", "new pass", "new pass", nullptr, 1, 1, {},
         change_outcome::stay_open, files_after::untouched, "current Password was incorrect!"},
        {"the placeholder word", "old pass", "unarmed", "unarmed", nullptr, 1, 1, {},
         change_outcome::stay_open, files_after::untouched, "reserved"},
        {"salt not hexadecimal", "old pass", "new pass", "new pass", "zz", 1, 1, {},
         change_outcome::stay_open, files_after::untouched, "New Salt could not be read properly"},
        {"only the factor", "old pass", "new pass", "new pass", nullptr, 2, 1, {}, change_outcome::ended_1,
         files_after::salt_and_check, ""},
        {"a factor above 100 shows as 100", "old pass", "new pass", "new pass", nullptr, 100, 150, {},
         change_outcome::ended_1, files_after::salt_and_check, ""},
        {"a 62-digit salt", "old pass", "new pass", "new pass", salt_62, 1, 1, {}, change_outcome::ended_1,
         files_after::salt_and_check, ""},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        session_fixture f;
        f.install("old pass");
        // Set before key_of derives the key, because the check value, the salt file and the lists
        // written below must all agree with this row's factor.
        stretchfactor = c.factor_in_force;
        // The check file of the installed passphrase under the factor in force.
        {
            longnumber k = f.key_of("old pass"), v(8);
            // The 8 is the byte count of "old pass": three letters, a space and four letters.
            ASSERT_TRUE(check_value(k, 8, login_salt.setsize(1), v));
            write_bytes(f.path("paphr_hash.tolva"), check_file_bytes(v));
            write_bytes(f.path("salt.txt"), salt_file_text(installed_salt, c.factor_in_force));
            session_key.assign(k, 0);
        }
        // The lists go under the key in force.
        for (const char* n : {"ell_knamfile.knf_c3", "ell_Keyfile.kyf_c3", "e_ell_knamfile.knf_c3",
                              "e_ell_Keyfile.kyf_cph"})
            ::unlink(f.path(n).c_str());
        blank_lists_under_session_key();
        // Starting from one known record makes it possible to check below that a change appends to
        // this file and keeps what was there.
        write_bytes(f.path("old_salts.txt"), old_salt_record(installed_salt));
        logged_in = 1;
        const longnumber key_before(session_key);
        // Taken after the last write of the setup, so any difference found later comes from the
        // change itself.
        const auto before = folder_snapshot(f.dir.path());
        // The answers are queued before the call because the change asks its questions while it
        // runs.
        for (bool yes : c.answers)
            yes ? f.user.yes() : f.user.no();

        stdout_capture out;
        const change_outcome r = change_passphrase(c.old_pass, c.new_pass, c.repeat,
                                                   c.salt ? c.salt : installed_salt, c.factor);
        const std::string text = out.text();
        EXPECT_EQ(r, c.outcome);
        if (*c.message) {
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        }
        EXPECT_EQ(text.find("Passphrase change successful"), std::string::npos);
        const auto after = folder_snapshot(f.dir.path());
        const std::string salt_now = c.salt ? c.salt : installed_salt;
        switch (c.files) {
        case files_after::untouched:
            EXPECT_EQ(after, before);
            EXPECT_EQ(session_key.compare(key_before), 0);
            // Inside the switch, continue goes on to the next row of the table, so untouched rows
            // skip the checks and the login below, while break only leaves the switch.
            continue;
        case files_after::check_only:
            EXPECT_EQ(after.at("salt.txt"), before.at("salt.txt"));
            EXPECT_EQ(after.at("old_salts.txt"), before.at("old_salts.txt"));
            break;
        case files_after::salt_and_check:
            EXPECT_EQ(after.at("salt.txt"), salt_file_text(salt_now, c.factor));
            // A record is appended even if the salt stays the same: in the row that changes only
            // the factor, the file ends up with the installed salt's record twice.
            EXPECT_EQ(after.at("old_salts.txt"), before.at("old_salts.txt") + old_salt_record(salt_now));
            EXPECT_EQ(stretchfactor, c.factor);
            break;
        }
        EXPECT_NE(after.at("paphr_hash.tolva"), before.at("paphr_hash.tolva"));
        EXPECT_NE(session_key.compare(key_before), 0);
        EXPECT_EQ(file_mode(f.path("paphr_hash.tolva")), 0600u);
        if (c.files == files_after::salt_and_check) {
            EXPECT_EQ(file_mode(f.path("salt.txt")), 0600u);
            EXPECT_EQ(file_mode(f.path("old_salts.txt")), 0600u);
        }

        // The next login needs the new passphrase and finds the new salt.
        login_salt.clear();
        ASSERT_FALSE(read_salt_file().no_salt);
        EXPECT_EQ(hex_of(login_salt), salt_now);
        login_attempts login;
        // The old passphrase counts as one wrong try, which leaves the same object open for the
        // new one.
        EXPECT_EQ(login.attempt("old pass", false), login_outcome::stay_open);
        EXPECT_EQ(login.attempt(c.new_pass, false), login_outcome::logged_in);
    }
}

TEST(passphrase_change, a_failed_recoding_changes_nothing)
{
    session_fixture f;
    f.install("old pass");
    session_key.assign(f.key_of("old pass"), 0);
    ::unlink(f.path("ell_Keyfile.kyf_c3").c_str());
    const longnumber key_before(session_key);
    const auto before = folder_snapshot(f.dir.path());
    stdout_capture out;
    // The list of private keys was removed above, so the recoding cannot succeed. Salt and factor
    // both differ from those in force, so the checks below would notice if either had been taken
    // over before the failure.
    EXPECT_EQ(change_passphrase("old pass", "new pass", "new pass", "abcdef", 7), change_outcome::ended_0);
    EXPECT_NE(out.text().find("error in recoding! \n +reject to change pw and coding"), std::string::npos);
    EXPECT_EQ(folder_snapshot(f.dir.path()), before);
    EXPECT_EQ(session_key.compare(key_before), 0);
    EXPECT_EQ(stretchfactor, 1);
}

TEST(passphrase_change, a_fresh_salt_changes_nothing_until_a_change)
{
    session_fixture f;
    f.install("old pass");
    const auto before = folder_snapshot(f.dir.path());
    const std::string salt_before = hex_of(login_salt);
    // Making a salt only yields text: neither login_salt nor the folder may change until that text
    // is handed to a change.
    const wxString a = fresh_salt_text(), b = fresh_salt_text();
    EXPECT_NE(a, b);
    EXPECT_LE(a.length(), 64u);
    EXPECT_EQ(hex_of(login_salt), salt_before);
    EXPECT_EQ(folder_snapshot(f.dir.path()), before);
}

// The disk breaks for good at some call of the recoding and stays broken
// for the rest of the run (each call point in turn); at the next start it
// works again. Whatever the user was told is what the next start does: one
// passphrase opens every secret file, and it is the one the message named.
TEST(passphrase_change, a_persistent_fault_at_any_point_is_reported_as_the_next_start_resolves_it)
{
    // Both flags must be set by the end; otherwise the faults would all have fallen on one side of
    // the point where the change becomes final, and the other side would be untested.
    bool went_forward = false, went_back = false;
    // No upper bound is needed: the loop ends at the first n that lies beyond the last step. If a
    // change takes 12 steps, n = 13 ends with calls at 12 and breaks.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        session_fixture f;
        f.install("old pass");
        {
            login_attempts login;
            ASSERT_EQ(login.attempt("old pass", false), login_outcome::logged_in);
        }
        int calls = 0;
        // Every call from the nth on fails. With n = 3 the first two steps go on, and the third
        // and all later ones fail, including those of any attempt to undo the work.
        set_recode_step_hook([&](const std::string&) {
            return ++calls >= n ? recode_step_result::fail : recode_step_result::go_on;
        });
        stdout_capture out;
        const change_outcome outcome = change_passphrase("old pass", "new pass", "new pass", installed_salt, 1);
        const std::string told = out.text();
        // The hook refers to calls and n by reference, so it must be gone before they are, and the
        // next start needs a working disk.
        set_recode_step_hook(nullptr);
        if (calls < n) {
            EXPECT_EQ(outcome, change_outcome::ended_1);
            break; // past the last call: no fault happened
        }
        // The direction is taken from what the user was told: either the change ended as done, or
        // the message promises completion at the next start. Everything after the restart is
        // measured against this.
        const bool forward = outcome == change_outcome::ended_1 ||
                             told.find("completed at the next start") != std::string::npos;
        if (outcome != change_outcome::ended_1) {
            // Compares two truths: the program asks to quit exactly when the message leaves the
            // outcome to the next start. This must be read before quit_requested is reset below.
            EXPECT_EQ(told.find("completed at the next start") != std::string::npos ||
                          told.find("undone at the next start") != std::string::npos,
                      quit_requested == 1)
                << told;
            if (!forward)
                EXPECT_EQ(told.find("only the new passphrase"), std::string::npos) << told;
        }
        (forward ? went_forward : went_back) = true;

        // The next start.
        release_secrets_folder();
        logged_in = 0;
        quit_requested = 0;
        // Replaces the key left by the change, so the lists can be read afterwards only with the
        // key the new login sets.
        load_placeholder_session_key();
        // Runs before the login, since it decides which check file and salt the passphrase will be
        // tested against.
        EXPECT_TRUE(finish_interrupted_recoding());
        login_attempts login;
        // The passphrase that should no longer hold is tried first; it costs one try and must
        // leave the login open for the other.
        EXPECT_EQ(login.attempt(forward ? "old pass" : "new pass", false), login_outcome::stay_open) << told;
        ASSERT_EQ(login.attempt(forward ? "new pass" : "old pass", false), login_outcome::logged_in) << told;
        for (const key_list list : {key_list::private_names, key_list::private_keys, key_list::public_names,
                                    key_list::public_keys})
            EXPECT_TRUE(key_list_reading(list).ok()) << key_list_name(list) << "\n" << told;
    }
    EXPECT_TRUE(went_forward);
    EXPECT_TRUE(went_back);
}

// A passphrase change killed at each step of its commit (the login files
// may then be halfway: a new salt beside the old check value). The next
// start's login finishes it, once the passphrase it is given verifies the
// recoding's record; the passphrase the files end under opens them all.
TEST(passphrase_change, a_change_killed_at_any_step_of_its_commit_is_finished_by_the_next_login)
{
    // Round 0 stops just before the first rename, round k just after the kth, so "renamed 3"
    // leaves three files in place. The loop ends early once a stop name is never reached.
    for (int k = 0; k <= 9; ++k) {
        SCOPED_TRACE(k);
        session_fixture f;
        f.install("old pass");
        {
            login_attempts login;
            ASSERT_EQ(login.attempt("old pass", false), login_outcome::logged_in);
        }
        const std::string stop = k == 0 ? "rename 1" : "renamed " + std::to_string(k);
        bool stopped = false;
        set_recode_step_hook([&](const std::string& step) {
            if (step != stop)
                return recode_step_result::go_on;
            stopped = true;
            // Here halt plays the kill, where fail in the test above plays a disk error that the
            // change can still report.
            return recode_step_result::halt;
        });
        stdout_capture out;
        // The outcome is ignored, since a killed program would not have reported one.
        change_passphrase("old pass", "new pass", "new pass", fresh_salt_text(), 1);
        (void)out.text();
        set_recode_step_hook(nullptr);
        if (!stopped)
            break; // past the last rename
        // The next start.
        release_secrets_folder();
        logged_in = 0;
        load_placeholder_session_key();
        // The salt file may already be the new one, so login_salt has to be read again to match
        // the disk. Unlike the test above, nothing finishes the recoding here before the login;
        // the attempt does it.
        read_salt_file();
        login_attempts login;
        stdout_capture told;
        // The old passphrase goes first to show that it cannot turn the change back. The result is
        // kept and checked after the lists, so that they are examined whichever passphrase got in.
        const login_outcome with_old = login.attempt("old pass", false);
        if (with_old != login_outcome::logged_in)
            ASSERT_EQ(login.attempt("new pass", false), login_outcome::logged_in) << told.text();
        else
            (void)told.text();
        for (const key_list list : {key_list::private_names, key_list::private_keys, key_list::public_names,
                                    key_list::public_keys})
            EXPECT_TRUE(key_list_reading(list).ok()) << key_list_name(list);
        // Forwards from the record on: the new passphrase holds.
        EXPECT_NE(with_old, login_outcome::logged_in);
        // The commit record begins with these words; once the recoding is finished, no file may
        // still hold it.
        EXPECT_TRUE(files_holding(f.dir.path(), "recoding commit").empty());
    }
}

// A planted "interrupted recoding" whose login files fit another passphrase:
// that passphrase never logs in, the user's own still does, and nothing of
// the planted folder is carried out or removed (the user is told).
TEST(passphrase_change, a_planted_recoding_with_login_files_of_its_own_is_never_carried_out)
{
    session_fixture f;
    f.install("user pass");
    const std::string dir = f.path(temporary_name("recode_staging", 0));
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    longnumber planted_value(8);
    const longnumber planted_key = f.key_of("intruder pass");
    // Made with the salt really in force, so the planted check file would admit "intruder pass" if
    // it ever replaced the user's own.
    ASSERT_TRUE(check_value(planted_key, passphrase_byte_count("intruder pass", false), login_salt.setsize(1),
                            planted_value));
    write_bytes(dir + "/made", "recoding staging\nmac 00\n");
    write_bytes(dir + "/new.paphr_hash.tolva", check_file_bytes(planted_value));
    // The replace line pairs with new.paphr_hash.tolva written above, and the remove line names
    // one more file. The mac fields of both records are fixed text, not computed from any key.
    write_bytes(dir + "/commit", "recoding commit\nreplace paphr_hash.tolva 1\nremove ell_Keyfile.kyf_o\nend\nmac 00\n");
    // Includes the planted folder, so equality later shows both that its orders were not carried
    // out and that it was not removed.
    const auto before = folder_snapshot(f.dir.path());
    release_secrets_folder();
    logged_in = 0;
    load_placeholder_session_key();
    login_attempts login;
    stdout_capture told;
    // Tried before the user's own passphrase, at the moment when the planted check file would
    // matter.
    EXPECT_NE(login.attempt("intruder pass", false), login_outcome::logged_in);
    EXPECT_EQ(folder_snapshot(f.dir.path()), before);
    EXPECT_EQ(login.attempt("user pass", false), login_outcome::logged_in);
    // Even a successful login, which now has the user's key at hand, must leave the planted folder
    // as it was.
    EXPECT_EQ(folder_snapshot(f.dir.path()), before);
    EXPECT_NE(told.text().find("cannot tell that it made it"), std::string::npos);
}
