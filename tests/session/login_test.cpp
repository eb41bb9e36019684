// Login attempts: wrong passphrases, the legacy road and its recoding.
#include "core/translate.h"
#include "filecipher/globals.h"
#include "keystore/globals.h"
#include "session/globals.h"
#include "session/login.h"
#include "session/passphrase_files.h"
#include "keystore/lists/recode_staging.h"
#include "session/session_state.h"
#include "tests/session/session_fixture.h"

#include <gtest/gtest.h>

namespace {

// Runs login attempts against a freshly installed session folder and judges them by the returned
// outcome, the text printed to stdout and the session globals. A session_fixture is built first,
// install writes the files for a passphrase, and login_attempts::attempt then takes the typed
// passphrase and a flag for the legacy reading. The count of attempts lives in the login_attempts
// object, while session_key and logged_in are globals, so the tests read them through the global
// state after each step of interest. Passing false as the second argument of install leaves the
// key lists out.
const wxString pass = "correct horse";

} // namespace

TEST(login, right_passphrase_logs_in_with_its_key)
{
    session_fixture f;
    f.install(pass, false);
    // A fixed clock lets last_activity_time be compared with an exact number further down.
    set_session_clock([] { return int64_t(123456); });
    // Taken before the attempt, so that the later inequality shows the login itself put the key in
    // place.
    const std::string before = hex_of(session_key);
    login_attempts login;
    EXPECT_EQ(login.attempt(pass, false), login_outcome::logged_in);
    EXPECT_EQ(session_key.compare(f.key_of(pass)), 0);
    EXPECT_NE(hex_of(session_key), before);
    EXPECT_TRUE(session_key.secret);
    EXPECT_EQ(logged_in, 1);
    EXPECT_EQ(last_activity_time, 123456);
}

TEST(login, wrong_three_times)
{
    session_fixture f;
    f.install(pass, false);
    const std::string placeholder = hex_of(session_key);
    login_attempts login;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        stdout_capture out;
        const login_outcome r = login.attempt("wrong", false);
        const std::string text = out.text();
        EXPECT_NE(text.find("Wrong Passphrase!"), std::string::npos);
        // Comparing the search result with i == 2 checks both ways: the legacy hint must appear in
        // the second round and be absent from the first and third. The secrets folder is named in
        // the third round alone in the same way.
        EXPECT_EQ(text.find("legacy passphr treatment") != std::string::npos, i == 2) << text;
        EXPECT_EQ(text.find(std::string(secrets_dir.utf8_str())) != std::string::npos, i == 3) << text;
        EXPECT_EQ(r, i < 3 ? login_outcome::stay_open : login_outcome::refused);
        // A wrong passphrase never stands as the session key.
        EXPECT_EQ(hex_of(session_key), placeholder);
        EXPECT_EQ(logged_in, 0);
    }
}

TEST(login, missing_or_unreadable_check_file_refuses)
{
    session_fixture f;
    f.install(pass, false);
    ::unlink(f.path("paphr_hash.tolva").c_str());
    login_attempts login;
    {
        stdout_capture out;
        EXPECT_EQ(login.attempt(pass, false), login_outcome::refused);
        EXPECT_NE(out.text().find("Error in Login 8-O"), std::string::npos);
    }
    // The file exists again but is 60001 bytes long, which must end in a message of its own. The
    // passphrase is the right one both times, so neither refusal comes from a mismatch.
    write_bytes(f.path("paphr_hash.tolva"), std::string(60001, '\1'));
    stdout_capture out;
    EXPECT_EQ(login.attempt(pass, false), login_outcome::refused);
    EXPECT_NE(out.text().find("Error 2 in Login 8-O"), std::string::npos);
    EXPECT_EQ(logged_in, 0);
}

TEST(login, legacy_box_with_an_ascii_passphrase_recodes_k_to_k)
{
    session_fixture f;
    f.install(pass);
    const std::string check_before = read_bytes(f.path("paphr_hash.tolva"));
    const std::string list_before = read_bytes(f.path("ell_knamfile.knf_c3"));
    login_attempts login;
    stdout_capture out;
    EXPECT_EQ(login.attempt(pass, true), login_outcome::logged_in);
    EXPECT_NE(out.text().find("recoding to non-legacy!"), std::string::npos);
    EXPECT_EQ(session_key.compare(f.key_of(pass)), 0);
    // Same key, same check value; the list was enciphered anew.
    EXPECT_EQ(read_bytes(f.path("paphr_hash.tolva")), check_before);
    EXPECT_NE(read_bytes(f.path("ell_knamfile.knf_c3")), list_before);
    EXPECT_EQ(file_mode(f.path("paphr_hash.tolva")), 0600u);
}

TEST(login, legacy_reading_refuses_a_non_ascii_passphrase)
{
    session_fixture f;
    // The bytes c3 bc are UTF-8 for a single u with umlaut, and one such character is enough to
    // make the legacy reading fail.
    const wxString accented = wxString::FromUTF8("gr\xc3\xbc" "n und blau");
    f.install(accented);
    login_attempts login;
    stdout_capture out;
    EXPECT_EQ(login.attempt(accented, true), login_outcome::stay_open);
    EXPECT_NE(out.text().find("Fatal error in kyprep!!"), std::string::npos);
    EXPECT_EQ(logged_in, 0);
    // A passphrase that cannot be read the legacy way is not counted, so it uses up none of the
    // tries.
    EXPECT_EQ(login.attempts(), 0);
    // Without the box it logs in.
    EXPECT_EQ(login.attempt(accented, false), login_outcome::logged_in);
}

TEST(login, legacy_road_whose_recoding_fails_stays_under_the_legacy_key)
{
    // A legacy check file whose lists are missing: the recoding must fail.
    session_fixture f;
    f.install(pass, false);
    const std::string check_before = read_bytes(f.path("paphr_hash.tolva"));
    login_attempts login;
    EXPECT_EQ(login.attempt(pass, true), login_outcome::logged_in);
    EXPECT_EQ(logged_in, 1);
    // For an ASCII passphrase both readings give the same key, which is why a check file installed
    // the ordinary way admits the legacy attempt.
    EXPECT_EQ(session_key.compare(f.key_of(pass, true)), 0);
    EXPECT_EQ(read_bytes(f.path("paphr_hash.tolva")), check_before);
}
