// The child-process runner against small fake programs.
#include "gnupg/globals.h"
#include "gnupg/gpg_runner.h"
#include "gnupg/gpg_state.h"
#include "tests/gnupg/fake_programs.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs small shell scripts in place of GnuPG and checks what the child-process runner makes of
// their output, exit and questions. Scripts are written through a fake_bin and started by bare
// name, with gpg_run or with gpg_run_pw, which can also send answers to the child. A run reports
// in three ways: the returned bool, the out and err line arrays, and the global gpg_process, which
// describes the latest run and so has to be checked before the next one starts. Tests that change
// other globals, such as gpg_prefix, the output bounds or the wait watcher, reset them before they
// end.
struct run_case {
    const char* name;
    // Shell text. Backslashes are doubled in the table so that the script's own printf sees
    // escapes such as \303 and turns them into bytes.
    const char* body;
    // Text that a collected line must contain for the run to count as good. "no error" is special:
    // it is also met when no line was collected at all.
    const char* token;
    bool pw;                          // gpg_run_pw instead of gpg_run
    bool expect;                      // result
    std::vector<const char*> out;     // collected standard-output lines
    std::vector<const char*> err;     // collected standard-error lines
};

std::vector<wxString> as_vector(const wxArrayString& a)
{
    return std::vector<wxString>(a.begin(), a.end());
}

// Expected texts are UTF-8 bytes, so they are decoded explicitly; a plain conversion from const
// char* would depend on the locale and could break the accented cases.
std::vector<wxString> as_vector(const std::vector<const char*>& a)
{
    std::vector<wxString> v;
    for (const char* s : a)
        v.push_back(wxString::FromUTF8(s));
    return v;
}

} // namespace

// Fixes the rules for splitting, decoding and judging output. LF, CR LF and a lone CR each end a
// line, empty lines are dropped, and a last line without an end still counts. Decoding starts as
// UTF-8 and changes to Latin-1 for good at the first invalid line: bytes 351 t 351 become "été",
// and the valid pair 303 251 after it then reads as two characters, not as "é".
TEST(gpg_run, table_of_fake_programs)
{
    const run_case cases[] = {
        {"blank_lines_no_error", "printf '\\n\\n\\r\\n\\n'", "no error", false, true, {}, {}},
        {"blank_lines_other_token", "printf '\\n\\n\\r\\n'", "x", false, false, {}, {}},
        {"any_line_breaks_no_error", "echo hello", "no error", false, false, {"hello"}, {}},
        {"line_holding_no_error", "echo 'no error here'", "no error", false, true, {"no error here"}, {}},
        {"last_line_without_end", "printf 'a\\nb'", "b", false, true, {"a", "b"}, {}},
        {"cr_lf_and_lone_cr", "printf 'a\\r\\nb\\rc\\n'", "c", false, true, {"a", "b", "c"}, {}},
        {"token_on_stderr_counts", "echo TOKEN >&2", "TOKEN", false, true, {}, {"TOKEN"}},
        {"token_on_stderr_pw_does_not", "echo TOKEN >&2", "TOKEN", true, false, {}, {"TOKEN"}},
        {"token_but_exit_1", "echo TOKEN; exit 1", "TOKEN", false, false, {"TOKEN"}, {}},
        {"empty_token_first_line", "echo x", "", false, true, {"x"}, {}},
        {"latin1_after_bad_utf8", "printf 'caf\\303\\251\\n\\351t\\351\\n\\303\\251\\n'", "t", false, true,
         {"caf\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x83\xC2\xA9"}, {}},
        {"byte_order_mark_dropped", "printf '\\357\\273\\277first\\n'", "first", false, true, {"first"}, {}},
    };
    fake_bin bin;
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        bin.script(c.name, c.body);
        wxArrayString in, out, err;
        // Old entries in both arrays show that a run which starts clears them: the comparisons
        // below are exact, so a leftover "stale" fails every row.
        out.Add("stale");
        err.Add("stale");
        // The two runners differ in where they look for the token. With TOKEN on standard error
        // only, gpg_run succeeds and gpg_run_pw fails, though both collect the line in err.
        bool r = c.pw ? gpg_run_pw(gpg_argv{c.name}, in, out, err, c.token)
                      : gpg_run(gpg_argv{c.name}, in, out, err, c.token);
        EXPECT_EQ(r, c.expect);
        EXPECT_EQ(as_vector(out), as_vector(c.out));
        EXPECT_EQ(as_vector(err), as_vector(c.err));
        // Exited means that the child ended by itself, not that it succeeded: the row with exit
        // status 1 returns false and still has this set.
        EXPECT_TRUE(gpg_process.exited);
    }
}

// When the program can't be started, out is cleared but err keeps what the caller had in it,
// unlike a run that starts.
TEST(gpg_run, start_failure_leaves_stderr_untouched)
{
    wxArrayString in, out, err;
    out.Add("old out");
    err.Add("old err");
    // The token "no error" is the telling one here: out ends up empty, which would pass as success
    // if a failed start were judged like a silent run.
    EXPECT_FALSE(gpg_run(gpg_argv{"quorvant-no-such-program"}, in, out, err, "no error"));
    EXPECT_TRUE(out.IsEmpty());
    ASSERT_EQ(err.GetCount(), 1u);
    EXPECT_EQ(err[0], "old err");
    // A failed start leaves pid 0, so the pid of an earlier child can't be mistaken for this
    // one's.
    EXPECT_EQ(gpg_process.pid, 0);
    EXPECT_FALSE(gpg_run_pw(gpg_argv{"quorvant-no-such-program"}, in, out, err, "x"));
    EXPECT_EQ(err[0], "old err");
}

TEST(gpg_run, front_end_off_starts_nothing)
{
    // A program called "none" on the search path must not run.
    fake_bin bin;
    bin.script("none", "echo ran");
    for (const char* prefix : {"none ", "none", ""}) {
        gpg_prefix = prefix;
        // An empty program name is how "switched off" reaches the runner, which has to refuse it
        // instead of searching for it.
        EXPECT_TRUE(gpg_program().empty());
        wxArrayString in, out, err;
        EXPECT_FALSE(gpg_run(gpg_argv{gpg_program(), "--version"}, in, out, err, "ran"));
        EXPECT_TRUE(out.IsEmpty());
    }
    // The prefix carries a trailing blank, which gpg_program strips: "gpg2 " gives "gpg2".
    gpg_prefix = "gpg2 ";
    EXPECT_EQ(gpg_program(), "gpg2");
    // gpg_prefix is global, so the front end is switched off again for whichever test runs next.
    gpg_prefix = "none ";
}

// Both directions have to be served at once. A runner that read standard output to its end before
// touching standard error, or wrote all input before reading, would wait for a child that is
// itself blocked on a full pipe.
TEST(gpg_run, large_stderr_and_stdin_do_not_stall)
{
    fake_bin bin;
    // 200 KiB on standard error before standard output says anything.
    bin.script("noisy", "head -c 204800 /dev/zero | tr '\\000' x | fold -w 100 >&2; echo done");
    // cat ends only at end of file, so "end" appears only if the runner closes the child's
    // standard input after the last line.
    bin.script("echo_back", "cat; echo end");
    for (bool pw : {false, true}) {
        wxArrayString in, out, err;
        bool r = pw ? gpg_run_pw(gpg_argv{"noisy"}, in, out, err, "done")
                    : gpg_run(gpg_argv{"noisy"}, in, out, err, "done");
        EXPECT_TRUE(r);
        // 204800 bytes folded at 100 characters make 2048 lines, so nothing was lost on the way.
        EXPECT_EQ(err.GetCount(), 2048u);
        ASSERT_EQ(out.GetCount(), 1u);
    }
    // More input than a pipe holds, while the child echoes it back.
    wxArrayString in, out, err;
    // Comes to about 180 KB, well over the usual 64 KiB of a Linux pipe. Each entry brings its own
    // line end.
    for (int i = 0; i < 4000; ++i)
        in.Add(wxString::Format("line %d with some padding to make it longer\n", i));
    EXPECT_TRUE(gpg_run(gpg_argv{"echo_back"}, in, out, err, "end"));
    // 4000 echoed lines plus the final "end"; index 3999 is therefore the last echoed one.
    ASSERT_EQ(out.GetCount(), 4001u);
    EXPECT_EQ(out[3999], "line 3999 with some padding to make it longer");
}

// Quotes and backslashes group characters as in a shell, but nothing is expanded or run: $(touch
// x) simply splits at the blank into two literal arguments. Blanks and tabs separate, and runs of
// them count as one; a newline does not separate and stays in the argument, as in "x\n".
TEST(gpg_run, text_form_splits_without_a_shell)
{
    const struct {
        const char* line;
        std::vector<const char*> argv;
    } cases[] = {
        {"gpg --verify  a b", {"gpg", "--verify", "a", "b"}},
        {"gpg \"a b\" 'c d'", {"gpg", "a b", "c d"}},
        {"gpg a\\ b \\\"q", {"gpg", "a b", "\"q"}},
        {"gpg \"\" x", {"gpg", "", "x"}},
        {"gpg $(touch x) ;rm", {"gpg", "$(touch", "x)", ";rm"}},
        {"\tgpg\tx\n", {"gpg", "x\n"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        gpg_argv got = gpg_split_command_line(c.line);
        EXPECT_EQ(got, as_vector(c.argv));
    }
    fake_bin bin;
    bin.script("show_args", "for a in \"$@\"; do echo \"[$a]\"; done");
    wxArrayString in, out, err;
    // The overload taking one string splits it the same way. A shell would have ended the command
    // at the semicolon; here ;x arrives as the third argument.
    EXPECT_TRUE(gpg_run("show_args \"a b\" '$HOME' ;x", in, out, err, "[a b]"));
    EXPECT_EQ(as_vector(out), as_vector({"[a b]", "[$HOME]", "[;x]"}));
}

TEST(gpg_run, child_messages_are_in_english)
{
    fake_bin bin;
    // ${LC_ALL-unset} prints "unset" only for a variable that does not exist, so one that is
    // merely set to nothing would show up as a difference.
    bin.script("show_env", "echo \"M=$LC_MESSAGES A=${LC_ALL-unset} L=${LANGUAGE-unset}\"");
    // Set in the test's own environment, which the child would otherwise inherit. LC_ALL overrides
    // LC_MESSAGES, and gettext may prefer LANGUAGE, so LC_MESSAGES=C alone would not settle the
    // language.
    setenv("LANGUAGE", "de", 1);
    wxArrayString in, out, err;
    EXPECT_TRUE(gpg_run(gpg_argv{"show_env"}, in, out, err, "M="));
    // Done before the assertion below, which leaves the test at once on failure and would let the
    // variable reach later tests.
    unsetenv("LANGUAGE");
    ASSERT_EQ(out.GetCount(), 1u);
    EXPECT_EQ(out[0], "M=C A=unset L=unset");
}

// Each GET_HIDDEN leads to a question of its own, worded from the most recent USERID_HINT: AAAA
// for the first, BBBB for the second. The answers are read by the script one line at a time and
// echoed to standard error, where the test can compare them.
TEST(gpg_run_pw, two_requests_ask_twice_with_the_latest_hint)
{
    fake_bin bin;
    bin.script("asks_twice",
               "echo '[GNUPG:] USERID_HINT AAAA First'\n"
               "echo '[GNUPG:] NEED_PASSPHRASE AAAA'\n"
               "echo '[GNUPG:] GET_HIDDEN passphrase.enter'\n"
               "read a\n"
               "echo '[GNUPG:] USERID_HINT BBBB Second'\n"
               "echo '[GNUPG:] GET_HIDDEN passphrase.enter'\n"
               "read b\n"
               "echo \"got <$a> <$b>\" >&2\n"
               "echo '[GNUPG:] SIG_CREATED D'");
    // Declared outside the block so that they outlive the asker and can be checked after it is
    // gone.
    std::vector<wxString> prompts, firsts;
    {
        scripted_asker ask;
        ask.passphrase("first secret", gpg_passphrase_caption())
            .passphrase_by(
                [&](const wxString&, const wxString& first) {
                    // The second argument is the text the request starts with; it is kept to show
                    // that the earlier answer was offered again.
                    firsts.push_back(first);
                    return wxString::FromUTF8("zweites \xC3\xA9");
                },
                gpg_passphrase_caption());
        wxArrayString in, out, err;
        EXPECT_TRUE(gpg_run_pw(gpg_argv{"asks_twice"}, in, out, err, "SIG_CREATED"));
        for (const asked_question& q : ask.asked())
            prompts.push_back(q.prompt);
        ASSERT_EQ(err.GetCount(), 1u);
        // Both answers arrive whole and in order, and the accented letter survives the trip to the
        // child and back as UTF-8.
        EXPECT_EQ(err[0], wxString::FromUTF8("got <first secret> <zweites \xC3\xA9>"));
    }
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_TRUE(prompts[0].StartsWith("Enter password for GnuPG private key access! \n"));
    // The hint in words, not as GnuPG's status line.
    EXPECT_TRUE(prompts[0].EndsWith("user ID \"First\", key ID AAAA")) << prompts[0];
    EXPECT_TRUE(prompts[1].EndsWith("user ID \"Second\", key ID BBBB")) << prompts[1];
    EXPECT_FALSE(prompts[0].Contains("[GNUPG:]"));
    // The second request starts with the run's previous answer.
    EXPECT_EQ(firsts, std::vector<wxString>{"first secret"});
}

TEST(gpg_run_pw, a_cancelled_passphrase_request_ends_the_run)
{
    fake_bin bin;
    bin.script("asks_pw", "echo '[GNUPG:] GET_HIDDEN passphrase.enter'; read a; echo '[GNUPG:] OK'");
    scripted_asker ask;
    // A text is scripted along with the cancel. Were it sent anyway, the script would go on to
    // print OK and the run would succeed.
    ask.passphrase("typed", gpg_passphrase_caption(), true);
    wxArrayString in, out, err;
    EXPECT_FALSE(gpg_run_pw(gpg_argv{"asks_pw"}, in, out, err, "OK"));
    EXPECT_TRUE(gpg_process.unanswered);
    EXPECT_FALSE(gpg_process.exited);
}

// A question is answered only if its keyword and name match an entry in the answers list;
// otherwise the child is killed and unanswered is set. That flag tells this ending apart from a
// time limit or a plain failure.
TEST(gpg_run_pw, known_questions_are_answered_others_end_the_run)
{
    fake_bin bin;
    bin.script("asks_bool", "echo '[GNUPG:] GET_BOOL sign_uid.okay'; read a; echo \"answer=$a\"");
    bin.script("asks_line", "echo '[GNUPG:] GET_LINE detached_signature.filename'; read a; "
                            "echo after; /bin/sleep 20");
    // Keyword, question name and reply: for GET_BOOL sign_uid.okay the child reads "y", and so
    // prints answer=y.
    const std::vector<gpg_answer> answers = {{"GET_BOOL", "sign_uid.okay", "y"}};
    wxArrayString in, out, err;
    EXPECT_TRUE(gpg_run_pw(gpg_argv{"asks_bool"}, in, out, err, "answer=y", answers));
    EXPECT_FALSE(gpg_process.unanswered);

    // Ended on the question, not by waiting for the child: it was killed.
    EXPECT_FALSE(gpg_run_pw(gpg_argv{"asks_line"}, in, out, err, "after", answers));
    EXPECT_TRUE(gpg_process.unanswered);
    EXPECT_FALSE(gpg_process.exited);
    // The question itself is still collected, but "after" is missing: the script never got past
    // its read.
    EXPECT_EQ(as_vector(out), as_vector({"[GNUPG:] GET_LINE detached_signature.filename"}));
    // The plain runner answers nothing: a question ends it too.
    EXPECT_FALSE(gpg_run(gpg_argv{"asks_bool"}, in, out, err, "answer"));
    EXPECT_TRUE(gpg_process.unanswered);
    // With nobody to ask a passphrase request ends the run.
    bin.script("asks_pw", "echo '[GNUPG:] GET_HIDDEN passphrase.enter'; read a; echo '[GNUPG:] OK'");
    // A precondition, not a result: an asker still installed by another test would answer the
    // request and the run would not end there.
    ASSERT_EQ(installed_user_asker(), nullptr);
    EXPECT_FALSE(gpg_run_pw(gpg_argv{"asks_pw"}, in, out, err, "OK"));
    EXPECT_TRUE(gpg_process.unanswered);
}

namespace {

// Gone, or killed and waiting for init to collect it.
bool process_dead(const std::string& pid)
{
    // An empty read means that the process has no entry in /proc any more, so it is gone.
    std::string stat = read_bytes("/proc/" + pid + "/stat");
    if (stat.empty())
        return true;
    // The command name stands in parentheses and may itself contain blanks or a closing
    // parenthesis, so the last one is searched for. In "123 (sleep) Z 1" the state letter is two
    // characters after it; Z is a zombie, X is dead.
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() &&
           (stat[paren + 2] == 'Z' || stat[paren + 2] == 'X');
}

} // namespace

// Printing the token does not save a run that passes its limit: "started" is out at once, yet the
// result is false.
TEST(gpg_run, a_child_past_its_limit_is_killed_and_reaped)
{
    fake_bin bin;
    std::string helper_file = bin.path() + "/helper.pid";
    // The helper runs in the background and writes its pid to a file for the test. exec then turns
    // the shell itself into the second sleep, so the runner's direct child is the one that hangs.
    bin.script("hangs", "/bin/sleep 30 & echo $! > '" + helper_file + "'; echo started; exec /bin/sleep 30");
    for (bool pw : {false, true}) {
        wxArrayString in, out, err;
        auto start = std::chrono::steady_clock::now();
        bool r = pw ? gpg_run_pw(gpg_argv{"hangs"}, in, out, err, "started", {}, 300)
                    : gpg_run(gpg_argv{"hangs"}, in, out, err, "started", 300);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(r);
        EXPECT_TRUE(gpg_process.timed_out);
        EXPECT_FALSE(gpg_process.exited);
        // Killed at its limit (never before it), not left to end by itself.
        EXPECT_GE(took, std::chrono::milliseconds(250));
        // Reaped: no zombie of ours is left.
        EXPECT_EQ(waitpid(gpg_process.pid, nullptr, WNOHANG), -1);
        // ECHILD shows that the runner has already waited for this pid; a child still uncollected
        // would give 0 or its pid.
        EXPECT_EQ(errno, ECHILD);
        // A helper it started went with it (its whole process group).
        std::string helper = read_bytes(helper_file);
        // The line end that echo wrote has to go, or the /proc path built from the pid would name
        // nothing and the helper would seem dead.
        while (!helper.empty() && helper.back() == '\n')
            helper.pop_back();
        ASSERT_FALSE(helper.empty());
        int tries = 0;
        // The kill takes effect a moment later, so the helper gets about one second, in steps of
        // 10 ms, to disappear.
        while (!process_dead(helper) && ++tries < 100)
            usleep(10000);
        EXPECT_TRUE(process_dead(helper));
    }
}

namespace {

std::string pid_in(const std::string& file)
{
    std::string pid = read_bytes(file);
    while (!pid.empty() && pid.back() == '\n')
        pid.pop_back();
    return pid;
}

// Sets the output bound for one test.
struct output_bound {
    // Member initializers run before the constructor's body, so these hold the old bounds by the
    // time the body overwrites the globals.
    size_t bytes = gpg_output_limit_bytes, lines = gpg_output_limit_lines;
    output_bound(size_t b, size_t l) { gpg_output_limit_bytes = b, gpg_output_limit_lines = l; }
    // Restoring here covers a test that is left early by a failed ASSERT as well.
    ~output_bound() { gpg_output_limit_bytes = bytes, gpg_output_limit_lines = lines; }
};

} // namespace

// Either bound, 1 MiB or 1000 lines, ends the run. The status flood reaches 1000 lines after some
// 40 KB, while wide_lines reaches 1 MiB at about 210 lines of 5000. The endless line never
// completes, so its bytes must count while it is still being read.
TEST(gpg_run, output_past_the_bound_stops_the_run_and_says_why)
{
    output_bound bound(1 << 20, 1000);
    fake_bin bin;
    const struct {
        const char* name;
        const char* body;
    } floods[] = {
        {"status_flood", "exec yes '[GNUPG:] GOODSIG 1F5DFF2ABC51C854 Alice'"},
        {"error_flood", "exec yes 'gpg: Good signature' >&2"},
        {"one_endless_line", "exec tr '\\000' a < /dev/zero"},
        {"wide_lines", "exec tr '\\000' a < /dev/zero | fold -w 5000"},
    };
    for (const auto& c : floods) {
        for (bool pw : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pw ? " pw" : ""));
            bin.script(c.name, c.body);
            wxArrayString in, out, err;
            stdout_capture cap;
            // The limit of 60 seconds is only a backstop; timed_out below has to stay false, so it
            // is the bound that ended the run.
            bool r = pw ? gpg_run_pw(gpg_argv{c.name}, in, out, err, "GOODSIG", {}, 60000)
                        : gpg_run(gpg_argv{c.name}, in, out, err, "", 60000);
            std::string said = cap.text();
            EXPECT_FALSE(r);
            EXPECT_TRUE(gpg_process.overflowed);
            EXPECT_FALSE(gpg_process.timed_out);
            EXPECT_FALSE(gpg_process.exited);
            EXPECT_LE(out.GetCount() + err.GetCount(), 1000u);
            // Counts characters, which equals bytes here because the floods are plain ASCII.
            size_t kept = 0;
            for (const wxString& l : out)
                kept += l.length();
            for (const wxString& l : err)
                kept += l.length();
            EXPECT_LE(kept, size_t(1) << 20);
            EXPECT_NE(said.find("GnuPG wrote more than can be kept"), std::string::npos) << said;
            EXPECT_EQ(waitpid(gpg_process.pid, nullptr, WNOHANG), -1);
        }
    }
    // Just under the bound is a normal run.
    bin.script("under", "i=0; while [ $i -lt 999 ]; do echo \"line $i\"; i=$((i+1)); done");
    wxArrayString in, out, err;
    EXPECT_TRUE(gpg_run(gpg_argv{"under"}, in, out, err, "line 998"));
    // 999 lines against a bound of 1000. The overflow flag must also be clear again, although the
    // runs before this one set it.
    EXPECT_EQ(out.GetCount(), 999u);
    EXPECT_FALSE(gpg_process.overflowed);
}

// The child's exit decides the end of a run, not end of file on its pipes, which a surviving
// helper can hold open.
TEST(gpg_run, ends_when_the_child_exits_while_a_helper_holds_its_pipes)
{
    fake_bin bin;
    std::string helper_file = bin.path() + "/helper.pid";
    // The helper keeps standard output and error open long after the child ended.
    bin.script("leaves_helper", "/bin/sleep 120 & echo $! > '" + helper_file + "'\n"
               "echo '[GNUPG:] GOODSIG 1F5DFF2ABC51C854 Alice'; echo 'gpg: Good signature' >&2; exit 0");
    for (bool pw : {false, true}) {
        SCOPED_TRACE(pw ? "pw" : "plain");
        wxArrayString in, out, err;
        // Had the run waited for the pipes, the limit would end it as a failure.
        bool r = pw ? gpg_run_pw(gpg_argv{"leaves_helper"}, in, out, err, "GOODSIG", {}, 60000)
                    : gpg_run(gpg_argv{"leaves_helper"}, in, out, err, "GOODSIG", 60000);
        EXPECT_TRUE(r);
        EXPECT_FALSE(gpg_process.timed_out);
        EXPECT_TRUE(gpg_process.succeeded());
        // The lines were written just before the exit, so the runner must still collect what is in
        // the pipes once it sees the child gone.
        EXPECT_EQ(as_vector(out), as_vector({"[GNUPG:] GOODSIG 1F5DFF2ABC51C854 Alice"}));
        EXPECT_EQ(as_vector(err), as_vector({"gpg: Good signature"}));
        std::string helper = pid_in(helper_file);
        ASSERT_FALSE(helper.empty());
        // The helper would sleep on for two minutes, so the test ends it itself.
        kill(std::stoi(helper), SIGKILL);
    }
}

// The watcher gets one begin and one end per run, with waiting calls between them; returning false
// from a waiting call kills the child and sets stopped.
TEST(gpg_run, the_wait_watcher_sees_the_run_and_can_stop_it)
{
    fake_bin bin;
    bin.script("hangs", "echo started; exec /bin/sleep 120");
    bin.script("quick", "echo quick");
    int begins = 0, waits = 0, ends = 0;
    bool stop_it = false;
    // The lambda refers to this test's local counters, so it must be uninstalled before they go
    // out of scope.
    set_gpg_wait_watcher([&](gpg_wait_phase phase) {
        if (phase == gpg_wait_phase::begin)
            ++begins;
        if (phase == gpg_wait_phase::end)
            ++ends;
        if (phase != gpg_wait_phase::waiting)
            return true;
        ++waits;
        return !stop_it;
    });
    wxArrayString in, out, err;
    EXPECT_TRUE(gpg_run(gpg_argv{"quick"}, in, out, err, "quick"));
    // waits is not checked for the quick child, which may finish before the runner has any need to
    // wait.
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(gpg_process.stopped);
    stop_it = true;
    for (bool pw : {false, true}) {
        SCOPED_TRACE(pw ? "pw" : "plain");
        begins = waits = ends = 0;
        stdout_capture cap;
        bool r = pw ? gpg_run_pw(gpg_argv{"hangs"}, in, out, err, "started", {}, 60000)
                    : gpg_run(gpg_argv{"hangs"}, in, out, err, "started", 60000);
        EXPECT_NE(cap.text().find("GnuPG was stopped"), std::string::npos);
        EXPECT_FALSE(r);
        EXPECT_TRUE(gpg_process.stopped);
        EXPECT_FALSE(gpg_process.timed_out);
        EXPECT_EQ(begins, 1);
        // Exactly one: the first false is enough, and the watcher is not asked again. The end call
        // still follows, so whatever a watcher sets up at begin can be undone.
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(waitpid(gpg_process.pid, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    set_gpg_wait_watcher(nullptr);
}

TEST(gpg_run_pw, time_in_the_passphrase_request_does_not_count)
{
    fake_bin bin;
    bin.script("asks_pw", "echo '[GNUPG:] GET_HIDDEN passphrase.enter'; read a; echo '[GNUPG:] OK'");
    // The answer comes only once the whole limit has passed inside the
    // request: counted, that time alone would end the run. The rest of the
    // run has the whole limit to itself.
    const auto limit = std::chrono::milliseconds(2000);
    scripted_asker ask;
    ask.passphrase_by(
        [limit](const wxString&, const wxString&) {
            const auto asked = std::chrono::steady_clock::now();
            // Checks the clock in a loop instead of sleeping once, since a sleep can be cut short.
            // The answer comes no earlier than 2001 ms after the request, past the 2000 ms limit.
            while (std::chrono::steady_clock::now() < asked + limit + std::chrono::milliseconds(1))
                usleep(20 * 1000);
            return wxString("slow");
        },
        gpg_passphrase_caption());
    wxArrayString in, out, err;
    EXPECT_TRUE(gpg_run_pw(gpg_argv{"asks_pw"}, in, out, err, "[GNUPG:] OK", {}, int(limit.count())));
    EXPECT_FALSE(gpg_process.timed_out);
}

TEST(lines_contain, empty_text_or_lines)
{
    wxArrayString lines;
    EXPECT_FALSE(lines_contain("a", lines));
    lines.Add("xay");
    EXPECT_TRUE(lines_contain("a", lines));
    EXPECT_FALSE(lines_contain("", lines));
    // The search finds text anywhere in a line, as "a" in "xay", but upper and lower case differ.
    EXPECT_FALSE(lines_contain("A", lines));
}

TEST(gpg_disable, switches_off_and_forgets_the_probe)
{
    gpg_prefix = "gpg2 ";
    // All three flags are raised first so that the clearing below can be seen.
    gpg_probed = gpg1_found = gpg2_found = true;
    gpg_disable();
    // Written without the trailing blank; gpg_program reads both "none" and "none " as switched
    // off.
    EXPECT_EQ(gpg_prefix, "none");
    EXPECT_FALSE(gpg_probed || gpg1_found || gpg2_found);
    gpg_prefix = "none ";
}
