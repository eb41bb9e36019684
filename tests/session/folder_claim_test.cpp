// One running instance per secrets folder: the session takes the folder at
// its login, and a second instance is refused (or waits) until it is free.
#include "core/question.h"
#include "keystore/folder_lock.h"
#include "keystore/globals.h"
#include "session/login.h"
#include "session/passphrase_change.h"
#include "session/recode_secret_files.h"
#include "session/session_state.h"
#include "tests/session/session_fixture.h"
#include "core/files/temporary_files.h"
#include "tests/support/file_safety.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const wxString pass = "correct horse";

// Another running instance: a child whose session has begun (it holds the
// folder, as its login would), says so, and ends when told. It starts no
// thread: a forked child of a threaded test may not.
struct other_instance {
    handshake in, end;
    pid_t pid = -1;

    bool start()
    {
        pid = ::fork();
        if (pid == 0) {
            const bool ok = hold_secrets_folder();
            in.signal();
            end.wait();
            ::_exit(ok ? 0 : 1);
        }
        return pid > 0 && in.wait();
    }
    // True when it had held the folder.
    bool stop()
    {
        if (pid <= 0)
            return false;
        end.signal();
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~other_instance() { stop(); }
};


} // namespace

TEST(folder_claim, a_second_login_is_refused_until_the_first_instance_ends)
{
    session_fixture f;
    f.install(pass);
    other_instance other;
    ASSERT_TRUE(other.start());
    {
        stdout_capture out;
        login_attempts login;
        EXPECT_EQ(login.attempt(pass, false), login_outcome::refused);
        EXPECT_NE(out.text().find("is in use by another running instance"), std::string::npos);
    }
    EXPECT_EQ(logged_in, 0);
    f.user.no(); // quit
    EXPECT_FALSE(claim_secrets_folder());
    EXPECT_TRUE(other.stop());
    login_attempts login;
    EXPECT_EQ(login.attempt(pass, false), login_outcome::logged_in);
    EXPECT_TRUE(secrets_folder_held());
}

TEST(folder_claim, the_start_up_waits_when_asked_to)
{
    session_fixture f;
    f.install(pass);
    other_instance other;
    ASSERT_TRUE(other.start());
    // "Wait": the other instance ends meanwhile, and the user says go on.
    f.user.yes().when_asked([&other] { EXPECT_TRUE(other.stop()); });
    EXPECT_TRUE(claim_secrets_folder());
    ASSERT_EQ(f.user.asked().size(), 1u);
    EXPECT_NE(f.user.asked()[0].text.find("is in use by another running instance"), wxString::npos);
    EXPECT_TRUE(secrets_folder_held());
}

// The instance that holds the folder changes the passphrase; the other one
// is refused before it writes a thing, so no list is left under the old key.
TEST(folder_claim, a_passphrase_change_and_a_second_instance_never_meet)
{
    session_fixture f;
    f.install(pass);
    login_attempts login;
    ASSERT_EQ(login.attempt(pass, false), login_outcome::logged_in);
    const auto before = folder_snapshot(f.dir.path());
    const longnumber new_key = f.key_of("new one");
    std::string printed;
    EXPECT_EQ(run_in_child(
                  [&] {
                      login_attempts second;
                      return second.attempt(pass, false) == login_outcome::refused &&
                             !recode_secret_files(new_key, session_key);
                  },
                  printed),
              1);
    EXPECT_EQ(folder_snapshot(f.dir.path()), before);
    EXPECT_EQ(change_passphrase(pass, "new one", "new one", fresh_salt_text(), 1), change_outcome::ended_1);
    release_secrets_folder();
    logged_in = 0;
    login_attempts again;
    EXPECT_EQ(again.attempt("new one", false), login_outcome::logged_in);
}

// At start-up the program's own folder loses what killed writers left in
// it, and nothing else: a user's own files there stay, byte for byte.
TEST(folder_claim, the_start_up_removes_temporaries_left_in_the_secrets_folder)
{
    session_fixture f;
    f.install(pass);
    const std::string left[] = {temporary_name("settings.txt", 0), temporary_name("ell_Keyfile.kyf_c3", 2),
                                temporary_name("randpool.rnpl", 7),
                                temporary_name(temporary_name("ell_Keyfile.kyf", 1), 0)};
    for (const std::string& name : left)
        write_bytes(f.path(name), "left by a kill");
    write_bytes(f.path("notes.txt"), "kept");
    const near_shapes mine(f.dir.path(), "ell_Keyfile.kyf_c3");
    const near_shapes more(f.dir.path(), "settings.txt");
    const std::set<std::string> before = folder_names(f.dir.path());
    ASSERT_TRUE(claim_secrets_folder());
    std::set<std::string> expected = before;
    for (const std::string& name : left)
        expected.erase(name);
    EXPECT_EQ(folder_names(f.dir.path()), expected);
    mine.expect_all_there();
    more.expect_all_there();
}
