// The passphrase request and the version choice under a real toolkit.
#include "gnupg/dialogs/gnupg_dialogs.h"
#include "core/ask_user.h"
#include "core/messages.h"
#include "gnupg/dialogs/gnupg_select.h"
#include "gnupg/dialogs/gpg_busy.h"
#include "gnupg/dialogs/pw_request.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_runner.h"
#include "gnupg/gpg_state.h"
#include "tests/gnupg/fake_programs.h"
#include "tests/gnupg/gui/gpg_dialog_fixture.h"
#include "tests/support/gui_util.h"

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

namespace {

wxTextCtrl* text_named(wxWindow* d, const char* name)
{
    return wxDynamicCast(find_named(d, name), wxTextCtrl);
}

// Raises the event that the Enter key would raise, without a real key press. The handlers run
// before ProcessWindowEvent returns, so the caller can read their effect at once.
void press_enter(wxWindow* field)
{
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    field->ProcessWindowEvent(enter);
}

// What the passphrase field holds once the request has taken its text: bob's line after Submit or
// Enter, alice's after the timer. Either way the typed passphrase is no longer in the control.
const char* bob_filler = "gjncvort nq dbc jmyf for bob";
const char* alice_filler = "gjncvort nq dbc jmyf for alice";

} // namespace

TEST(pw_request, submit_and_enter_give_one_and_the_bob_filler)
{
    for (bool by_enter : {false, true}) {
        // A non-empty start value shows that the answer replaces the caller's text rather than
        // being added to it.
        wxString pass = "previous";
        pw_request dlg(nullptr, "Enter password for GnuPG private key access! \nhint line", pass);
        EXPECT_EQ(text_named(&dlg, "prompt")->GetValue(),
                  "Enter password for GnuPG private key access! \nhint line");
        EXPECT_TRUE(text_named(&dlg, "passphrase")->HasFlag(wxTE_PASSWORD));
        wxString after;
        // Lined up before ShowModal, which blocks until the dialog ends; the callback runs inside
        // that modal loop.
        when_modal([&](wxDialog* d) {
            auto* field = text_named(d, "passphrase");
            field->SetValue("s3cret words");
            if (by_enter)
                press_enter(field);
            else
                press(d, "submit");
            // Read straight after the press, still inside the callback, so the filler has to be in
            // place before ShowModal returns.
            after = field->GetValue();
        });
        EXPECT_EQ(dlg.ShowModal(), 1);
        EXPECT_EQ(pass, "s3cret words");
        EXPECT_EQ(after, bob_filler);
    }
}

TEST(pw_request, third_tick_submits_what_was_typed)
{
    wxString pass;
    pw_request dlg(nullptr, "prompt", pass);
    EXPECT_EQ(pw_request::timer_ms, 30000);
    // No button is pressed in this test, so the timer has to end the modal loop. At 60 ms a tick,
    // three ticks take about 180 ms instead of 90 seconds.
    dlg.set_timer_interval(60);
    when_modal([&](wxDialog* d) { text_named(d, "passphrase")->SetValue("half typed"); });
    // 0 tells the timeout from the 1 of a submitted request, yet the half typed text is handed
    // over all the same.
    EXPECT_EQ(dlg.ShowModal(), 0);
    EXPECT_EQ(pass, "half typed");
    EXPECT_EQ(text_named(&dlg, "passphrase")->GetValue(), alice_filler);
}

TEST(pw_request, the_prompt_field_shows_both_lines)
{
    wxString pass;
    pw_request dlg(nullptr, "first line\nuser ID \"Alice\", key ID 1F5DFF2ABC51C854", pass);
    wxTextCtrl* prompt = text_named(&dlg, "prompt");
    EXPECT_TRUE(prompt->IsMultiLine());
    EXPECT_EQ(prompt->GetNumberOfLines(), 2);
    // Lines count from 0, so this is the second one.
    EXPECT_EQ(prompt->GetLineText(1), "user ID \"Alice\", key ID 1F5DFF2ABC51C854");
}

TEST(pw_request, close_box_keeps_the_callers_text)
{
    wxString pass = "earlier answer";
    pw_request dlg(nullptr, "prompt", pass);
    when_modal([&](wxDialog* d) {
        text_named(d, "passphrase")->SetValue("not taken");
        close_box(d);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(pass, "earlier answer");
    // Closing by the box leaves both sides alone: the caller's string keeps its value and the
    // field gets no filler.
    EXPECT_EQ(text_named(&dlg, "passphrase")->GetValue(), "not taken");
}

TEST(pw_request, answers_the_runner_once_installed)
{
    fake_bin bin;
    // The script names a key, asks for a passphrase and waits in `read`. It then repeats the
    // answer on stderr, so that err shows exactly what the runner sent to the program's input.
    bin.script("asks", "echo '[GNUPG:] USERID_HINT 1F5DFF2ABC51C854 Alice'\n"
                       "echo '[GNUPG:] GET_HIDDEN passphrase.enter'; read a; echo \"got <$a>\" >&2");
    // The asker is global to the program; the one found here goes back in after the run so that
    // later tests do not meet these dialogs.
    user_asker* before = installed_user_asker();
    install_gnupg_dialogs();
    wxString prompt;
    when_modal([&](wxDialog* d) {
        prompt = text_named(d, "prompt")->GetValue();
        text_named(d, "passphrase")->SetValue("typed in the dialog");
        press(d, "submit");
    });
    wxArrayString in, out, err;
    gpg_run_pw(gpg_argv{"asks"}, in, out, err, "x");
    install_user_asker(before);
    // Whose key it is, in words; GnuPG's status line stays out of the window.
    EXPECT_EQ(prompt, "Enter password for GnuPG private key access! \nuser ID \"Alice\", key ID 1F5DFF2ABC51C854");
    ASSERT_EQ(err.GetCount(), 1u);
    EXPECT_EQ(err[0], "got <typed in the dialog>");
}

TEST(pw_request, no_window_off_the_gui_thread_and_the_run_ends)
{
    fake_bin bin;
    bin.script("asks", "echo '[GNUPG:] GET_HIDDEN passphrase.enter'; read a; echo '[GNUPG:] OK'");
    user_asker* before = installed_user_asker();
    install_gnupg_dialogs();
    set_gpg_wait_watcher(nullptr); // the busy window belongs to the GUI thread too
    // A request shown there would answer and let the run go on.
    bool ran = true;
    bool unanswered = false;
    std::thread worker([&] {
        wxArrayString in, out, err;
        ran = gpg_run_pw(gpg_argv{"asks"}, in, out, err, "OK");
        // Copied in the worker directly after its own run, before anything else can start another.
        unanswered = gpg_process.unanswered;
    });
    // The GUI thread waits here without handling events, so nothing on it could answer a request
    // during the run. Both flags may be read once the worker is joined.
    worker.join();
    install_user_asker(before);
    // The recorder has to be in place before the queue is emptied, or the worker's message would
    // go to a real window and not into notes.
    recorded_messages said;
    show_queued_messages();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(unanswered);
    ASSERT_EQ(said.notes.size(), 1u);
    EXPECT_TRUE(said.notes[0].text.StartsWith("GnuPG asked a question that cannot be answered here:"))
        << said.notes[0].text;
}

namespace {

// gpg and gpg2 stand-ins that print a version, with which to find them.
struct select_bin {
    // Without the system path this folder is the whole PATH, so a GnuPG installed on the machine
    // is not found and the scripts alone decide what is present.
    fake_bin bin{false};
    select_bin(bool gpg1, bool gpg2)
    {
        // `which` itself would be out of reach on such a PATH. The scripts need no further links:
        // their shell has a full path and echo is built into it.
        bin.link("which", "/usr/bin/which");
        if (gpg1)
            bin.script("gpg", "echo 'gpg (GnuPG) 1.4.23'; echo 'Copyright (C) 2015'");
        if (gpg2)
            bin.script("gpg2", "echo 'gpg (GnuPG) 2.2.40'; echo 'Copyright (C) 2022'");
        gpg_prefix = "none ";
        // What was detected is kept in globals that outlive a dialog. They are cleared so that the
        // next dialog probes this folder and not what an earlier test had found.
        gpg_probed = gpg1_found = gpg2_found = false;
    }
    // Forgets the programs found in the folder, which is deleted right after this body when bin is
    // destroyed.
    ~select_bin()
    {
        gpg_prefix = "none ";
        gpg_probed = gpg1_found = gpg2_found = false;
        gpg1_program.clear(), gpg2_program.clear();
    }
};

wxChoice* choice_of(wxWindow* d)
{
    return wxDynamicCast(find_named(d, "choice"), wxChoice);
}

// Selects an item as the user would (with the choice event).
void user_selects(wxChoice* choice, int item)
{
    // SetSelection raises no event by itself, so the dialog's handler would not run without the
    // event built below.
    choice->SetSelection(item);
    wxCommandEvent ev(wxEVT_CHOICE, choice->GetId());
    ev.SetEventObject(choice);
    ev.SetInt(item);
    choice->ProcessWindowEvent(ev);
}

} // namespace

TEST(gnupg_select, presets_and_results)
{
    select_bin both(true, true);
    {
        gnupg_select dlg(nullptr);
        wxChoice* c = choice_of(&dlg);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetString(0), "disable GnuPG");
        EXPECT_EQ(c->GetString(1), "GnuPG 1: gpg (GnuPG) 1.4.23");
        EXPECT_EQ(c->GetString(2), "GnuPG 2: gpg (GnuPG) 2.2.40");
        // The preset is the program called gpg, here version 1, and the constructor has already
        // written it to gpg_prefix before the dialog is shown.
        EXPECT_EQ(c->GetSelection(), 1);
        EXPECT_EQ(gpg_prefix, "gpg ");
        when_modal([](wxDialog* d) { press(d, "cancel"); });
        EXPECT_EQ(dlg.ShowModal(), 0);
        EXPECT_EQ(gpg_prefix, "gpg "); // the preset stays after Cancel
    }
    // The chosen item, ShowModal's result and the prefix it leaves. Disabling gives 10 and not 0,
    // because 0 is already the result of Cancel.
    const struct {
        int item;
        int result;
        const char* prefix;
    } cases[] = {{0, 10, "none "}, {1, 1, "gpg "}, {2, 2, "gpg2 "}};
    for (const auto& k : cases) {
        gnupg_select dlg(nullptr);
        when_modal([&](wxDialog* d) {
            user_selects(choice_of(d), k.item);
            press(d, "ok");
        });
        EXPECT_EQ(dlg.ShowModal(), k.result);
        EXPECT_EQ(gpg_prefix, k.prefix);
    }
    // Nothing selected: 0, prefix unchanged.
    gnupg_select dlg(nullptr);
    when_modal([&](wxDialog* d) {
        // Takes the preset away, so OK finds no item. The prefix expected below is the "gpg2 "
        // that the last round of the loop left.
        choice_of(d)->SetSelection(wxNOT_FOUND);
        press(d, "ok");
    });
    EXPECT_EQ(dlg.ShowModal(), 0);
    EXPECT_EQ(gpg_prefix, "gpg2 ");
}

TEST(gnupg_select, each_program_by_its_own_version_line)
{
    // `gpg` is GnuPG 2, GnuPG 1 is `gpg1`: the names say nothing.
    select_bin neither(false, false);
    // The scripts may be added after select_bin is built, because the programs are looked for when
    // the dialog is constructed.
    neither.bin.script("gpg", "echo 'gpg (GnuPG) 2.2.40'; echo 'Copyright (C) 2022'");
    neither.bin.script("gpg1", "echo 'gpg (GnuPG) 1.4.23'; echo 'Copyright (C) 2015'");
    gnupg_select dlg(nullptr);
    wxChoice* c = choice_of(&dlg);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetString(1), "GnuPG 1: gpg (GnuPG) 1.4.23");
    EXPECT_EQ(c->GetString(2), "GnuPG 2: gpg (GnuPG) 2.2.40");
    // The program called gpg stays the preset, as what it is.
    EXPECT_EQ(c->GetSelection(), 2);
    // The item stands for the version and the prefix for the program's name, so item 2 goes with
    // "gpg " here, and item 1 with "gpg1 " further down.
    EXPECT_EQ(gpg_prefix, "gpg ");
    when_modal([&](wxDialog* d) {
        user_selects(choice_of(d), 1);
        press(d, "ok");
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(gpg_prefix, "gpg1 ");
    EXPECT_EQ(gpg_program(), "gpg1");
    // Opened again, the choice shows GnuPG 1 as chosen.
    gnupg_select again(nullptr);
    EXPECT_EQ(choice_of(&again)->GetSelection(), 1);
    // Without a program called gpg, GnuPG 1 comes first.
    gpg_prefix = "none ";
    // Makes the next dialog look again; the folder is about to change from gpg and gpg1 to gpg1
    // and gpg2.
    gpg_probed = false;
    neither.bin.script("gpg2", "echo 'gpg (GnuPG) 2.2.40'; echo 'Copyright (C) 2022'");
    unlink((neither.bin.path() + "/gpg").c_str());
    gnupg_select third(nullptr);
    EXPECT_EQ(choice_of(&third)->GetString(2), "GnuPG 2: gpg (GnuPG) 2.2.40");
    EXPECT_EQ(choice_of(&third)->GetSelection(), 1);
    EXPECT_EQ(gpg_prefix, "gpg1 ");
}

TEST(gnupg_select, refused_choices_fall_back)
{
    select_bin only2(false, true);
    gnupg_select dlg(nullptr);
    wxChoice* c = choice_of(&dlg);
    EXPECT_EQ(c->GetSelection(), 2);
    EXPECT_EQ(c->GetString(1), "GnuPG 1 not present");
    wxString said;
    // The refusal is a modal message opened from inside the choice handler. Its answer is lined up
    // first, since user_selects does not return until the message is closed.
    when_modal([&](wxDialog* d) {
        said = find_named(d, "text")->GetLabel();
        press(d, "ok");
    });
    user_selects(c, 1);
    EXPECT_EQ(said, "gpg not accressible");
    // The selection goes back to the version that is present, not to "disable GnuPG".
    EXPECT_EQ(c->GetSelection(), 2);
}

TEST(gnupg_select, none_found)
{
    select_bin none(false, false);
    wxString said;
    // The 20-second message comes while the dialog is built.
    when_modal([&](wxDialog* d) {
        said = find_named(d, "text")->GetLabel();
        press(d, "ok");
    });
    gnupg_select dlg(nullptr);
    EXPECT_TRUE(said.StartsWith("Weird! no GnuPG in Path!"));
    wxChoice* c = choice_of(&dlg);
    EXPECT_EQ(c->GetSelection(), 0);
    EXPECT_EQ(c->GetString(2), "GnuPG 2 not present");
    // A second message, for the refused item 2. With no program at all, the selection falls back
    // to item 0.
    when_modal([&](wxDialog* d) { press(d, "ok"); });
    user_selects(c, 2);
    EXPECT_EQ(c->GetSelection(), 0);
    when_modal([](wxDialog* d) { close_box(d); });
    // Closing by the box gives wxID_CANCEL, unlike the 0 of the Cancel button, and the prefix
    // stays off.
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(gpg_prefix, "none ");
}

TEST(gpg_busy, stop_ends_a_hung_run_and_the_window_goes)
{
    fake_bin bin;
    // exec lets sleep take the shell's place, so the process that is stopped is the one that hangs
    // and no child is left behind.
    bin.script("hangs", "echo started; exec /bin/sleep 1000");
    bin.script("quick", "echo quick");
    user_asker* before = installed_user_asker();
    install_gnupg_dialogs();
    recorded_messages said;
    {
        // A short run, with the window due only after a while, shows none.
        gpg_busy_after_ms = 600000;
        wxArrayString in, out, err;
        EXPECT_TRUE(gpg_run(gpg_argv{"quick"}, in, out, err, "quick"));
        EXPECT_EQ(shown_busy_window(), nullptr);
    }
    for (bool pw : {false, true}) {
        SCOPED_TRACE(pw ? "pw" : "plain");
        // Otherwise the message of the plain round could satisfy the check in the passphrase
        // round.
        said.notes.clear();
        // Its constructor sets the delay to 0, over the ten minutes above, so the window is due at
        // once.
        busy_stopper stopper;
        stopper.arm();
        wxArrayString in, out, err;
        // Without the stop the run would last until its limit and end timed out.
        bool r = pw ? gpg_run_pw(gpg_argv{"hangs"}, in, out, err, "started", {}, 60000)
                    : gpg_run(gpg_argv{"hangs"}, in, out, err, "started", 60000);
        // stopped and not timed_out shows that the button ended the run, well before the limit of
        // 60000 ms.
        EXPECT_EQ(stopper.pressed, 1);
        EXPECT_EQ(stopper.text, "GnuPG is running, please wait...");
        EXPECT_FALSE(r);
        EXPECT_TRUE(gpg_process.stopped);
        EXPECT_FALSE(gpg_process.timed_out);
        EXPECT_EQ(shown_busy_window(), nullptr);
        // An assertion and not an expectation, because back() on an empty vector is undefined.
        ASSERT_FALSE(said.notes.empty());
        EXPECT_EQ(said.notes.back().text, "GnuPG was stopped");
    }
    set_gpg_wait_watcher(nullptr);
    install_user_asker(before);
}
