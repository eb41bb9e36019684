// The login, reseeding, first-run and passphrase-change dialogs under a real
// toolkit, their buttons pressed by name. Messages are recorded instead of
// shown, questions answered from the fixture's queue.
#include "core/dialogs/core_dialogs.h"
#include "core/messages.h"
#include "keystore/globals.h"
#include "session/dialogs/Seedial.h"
#include "session/dialogs/changPasphr.h"
#include "session/dialogs/hatching.h"
#include "session/dialogs/mylogin.h"
#include "session/dialogs/session_dialogs.h"
#include "session/first_run.h"
#include "session/globals.h"
#include "session/passphrase_files.h"
#include "session/session_state.h"
#include "tests/session/session_fixture.h"
#include "tests/support/gui_util.h"
#include "tests/support/shown_messages.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

namespace {

// The base is built first, so the recording sink set here replaces any sink in place before it.
// The destructor puts the core dialogs back before the base is torn down.
struct dialog_fixture : session_fixture {
    dialog_fixture()
    {
        // The list of messages is shared between tests; without clearing it, was_shown could find
        // a message from an earlier one.
        shown.clear();
        set_message_sink(recording_sink());
    }
    ~dialog_fixture() { install_core_dialogs(); }
};

// Null when no widget has the name or when it is no text control; type and enter check for that
// before they use it.
wxTextCtrl* text_field(wxWindow* d, const char* name)
{
    return wxDynamicCast(find_named(d, name), wxTextCtrl);
}

void type(wxWindow* d, const char* name, const wxString& text)
{
    wxTextCtrl* t = text_field(d, name);
    ASSERT_NE(t, nullptr) << name;
    // ChangeValue sends no text event, unlike SetValue, so filling a field triggers nothing in the
    // dialog.
    t->ChangeValue(text);
}

void enter(wxWindow* d, const char* name)
{
    wxTextCtrl* t = text_field(d, name);
    ASSERT_NE(t, nullptr) << name;
    // The event carries the field's ID and object, as a real Enter would, so that a handler bound
    // by ID in the dialog is found as the event travels up. ProcessEvent runs it at once, and
    // callers can check the effect on their next line.
    wxCommandEvent ev(wxEVT_TEXT_ENTER, t->GetId());
    ev.SetEventObject(t);
    t->GetEventHandler()->ProcessEvent(ev);
}

} // namespace

TEST(LoginDialog, RightPassphraseEndsWith1)
{
    dialog_fixture f;
    f.install("open sesame", false);
    mylogin dlg(nullptr);
    EXPECT_EQ(dlg.GetTitle(), "lgn");
    // The field shows the stored salt behind a label and is disabled, so it can only be read.
    EXPECT_EQ(text_field(&dlg, "salt")->GetValue(),
              "Salt: 0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0");
    EXPECT_FALSE(text_field(&dlg, "salt")->IsEnabled());
    EXPECT_EQ(dlg.GetDefaultItem(), find_named(&dlg, "login"));
    when_modal([](wxDialog* d) {
        type(d, "passphrase", "open sesame");
        ASSERT_TRUE(press(d, "login"));
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    // The dialog object outlives its modal loop, so the field can still be read: the typed
    // passphrase is gone and the filler stands in its place.
    EXPECT_EQ(text_field(&dlg, "passphrase")->GetValue(), "gjncvort nq dbc jmyf");
    EXPECT_EQ(session_key.compare(f.key_of("open sesame")), 0);
    EXPECT_EQ(logged_in, 1);
}

TEST(LoginDialog, ThreeWrongPassphrasesEndWith0)
{
    dialog_fixture f;
    f.install("open sesame", false);
    mylogin dlg(nullptr);
    std::vector<wxString> after_each;
    when_modal([&](wxDialog* d) {
        // All three attempts run inside one modal session. The third ends the dialog, but ending
        // it only stops the loop later, so the field can still be read here.
        for (int i = 0; i < 3; ++i) {
            type(d, "passphrase", "open says me");
            enter(d, "passphrase");
            after_each.push_back(text_field(d, "passphrase")->GetValue());
        }
    });
    EXPECT_EQ(dlg.ShowModal(), 0);
    ASSERT_EQ(after_each.size(), 3u);
    // Emptied after a wrong attempt; the third ends the dialog, the filler stays.
    EXPECT_EQ(after_each[0], "");
    EXPECT_EQ(after_each[1], "");
    EXPECT_EQ(after_each[2], "gjncvort nq dbc jmyf");
    // By the third failure two hints have been shown besides the refusals, one on legacy
    // passphrases and one on the directory.
    EXPECT_TRUE(was_shown("legacy passphr treatment"));
    EXPECT_TRUE(was_shown("(sub-)directory"));
    EXPECT_EQ(logged_in, 0);
}

// The typed text is replaced by the filler as soon as it is read (while the
// attempt runs), then emptied: Enter on the empty field tries nothing, so a
// wrong attempt followed by Enter, Enter and the right passphrase logs in.
TEST(LoginDialog, AWrongAttemptLeavesAnEmptyFieldThatEnterDoesNotSpend)
{
    dialog_fixture f;
    f.install("open sesame", false);
    mylogin dlg(nullptr);
    // Static, so that the lambda set as on_shown can use both without capturing them.
    static wxTextCtrl* field = nullptr;
    static std::vector<std::string> during;
    // Static content outlasts the test, so a repeated run would otherwise start with old entries.
    during.clear();
    field = text_field(&dlg, "passphrase");
    // The field as each message finds it.
    on_shown = [](const std::string&) { during.push_back(field->GetValue().utf8_string()); };
    std::vector<wxString> after;
    when_modal([&](wxDialog* d) {
        type(d, "passphrase", "open says me");
        ASSERT_TRUE(press(d, "login"));
        after.push_back(text_field(d, "passphrase")->GetValue());
        enter(d, "passphrase");
        enter(d, "passphrase");
        // One wrong attempt and two Enters would make three and end the dialog if empty fields
        // counted; that it is still modal shows they do not.
        ASSERT_TRUE(d->IsModal());
        type(d, "passphrase", "open sesame");
        enter(d, "passphrase");
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    // The hook reads a field of dlg, which dies with this test, so it must not be called
    // afterwards.
    on_shown = nullptr;
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], "");
    ASSERT_EQ(during.size(), 1u); // one "Wrong Passphrase!", no legacy hint
    EXPECT_EQ(during[0], "gjncvort nq dbc jmyf");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string("Wrong Passphrase!")), 1);
    EXPECT_EQ(logged_in, 1);
}

TEST(LoginDialog, CloseBoxGives5101)
{
    dialog_fixture f;
    f.install("open sesame", false);
    mylogin dlg(nullptr);
    when_modal([](wxDialog* d) { close_box(d); });
    // Differs from the 0 of a refusal and the 1 of a login, so a caller can tell that the user
    // just closed the dialog.
    EXPECT_EQ(dlg.ShowModal(), 5101);
}

TEST(LoginDialog, NoSaltEndsAtTheFirstTick)
{
    dialog_fixture f;
    f.install("open sesame", false);
    ::unlink(f.path("salt.txt").c_str());
    mylogin dlg(nullptr);
    // The message comes from the constructor, before the modal loop runs. The dialog can end only
    // once that loop is going, so ShowModal returns 0 without any input.
    EXPECT_TRUE(was_shown("NO SALT found"));
    EXPECT_EQ(dlg.ShowModal(), 0);
}

TEST(LoginDialog, LegacyBoxWithNonAsciiStaysOpen)
{
    dialog_fixture f;
    // The passphrase is the right one, but its accented letter is two bytes in UTF-8 and outside
    // ASCII, which the legacy treatment does not take. The attempt ends in a message instead of a
    // login or a closed dialog.
    const wxString accented = wxString::FromUTF8("s\xc3\xa9same");
    f.install(accented);
    {
        mylogin dlg(nullptr);
        bool still_open = false;
        when_modal([&](wxDialog* d) {
            wxDynamicCast(find_named(d, "legacy"), wxCheckBox)->SetValue(true);
            type(d, "passphrase", accented);
            ASSERT_TRUE(press(d, "login"));
            // Noted before the close box is used, since afterwards it would no longer tell whether
            // the attempt itself had ended the dialog.
            still_open = d->IsModal();
            close_box(d);
        });
        EXPECT_EQ(dlg.ShowModal(), 5101);
        EXPECT_TRUE(still_open);
        EXPECT_TRUE(was_shown("Fatal error in kyprep!!"));
    }
}

TEST(LoginDialog, LegacyBoxWithAsciiLogsIn)
{
    dialog_fixture f;
    f.install("plain ascii");
    mylogin dlg(nullptr);
    when_modal([](wxDialog* d) {
        // The counterpart to the accented case: with plain ASCII the legacy box gets through, and
        // the login announces the recoding to the non-legacy form.
        wxDynamicCast(find_named(d, "legacy"), wxCheckBox)->SetValue(true);
        type(d, "passphrase", "plain ascii");
        ASSERT_TRUE(press(d, "login"));
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_TRUE(was_shown("recoding to non-legacy!"));
}

TEST(LoginDialog, ReloginShowsTheInstalledDialog)
{
    dialog_fixture f;
    f.install("open sesame", false);
    install_session_dialogs();
    when_modal([](wxDialog* d) {
        type(d, "passphrase", "open sesame");
        ASSERT_TRUE(press(d, "login"));
    });
    // relogin needs the check file, which install has put there, and reaches the real dialog only
    // through install_session_dialogs.
    EXPECT_TRUE(relogin());
    EXPECT_EQ(logged_in, 1);
}

TEST(ReseedDialog, RemixMixesExitAndCloseBoxDoNot)
{
    dialog_fixture f;
    const struct {
        const char* what;
        int how; // 0 remix button, 1 Enter, 2 exit, 3 close box
        bool mixes;
    } rows[] = {{"remix", 0, true}, {"Enter", 1, true}, {"exit", 2, false}, {"close box", 3, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        shown.clear();
        // A known start value, set again for each row, so that mixing shows as a change and its
        // absence as the same "abcdef".
        scratch_longnumber.from_hex("abcdef");
        Seedial dlg(nullptr);
        when_modal([&](wxDialog* d) {
            if (row.how == 0)
                press(d, "remix");
            else if (row.how == 1)
                enter(d, "sentence");
            else if (row.how == 2)
                press(d, "exit");
            else
                close_box(d);
        });
        dlg.ShowModal();
        // Compares two truths: the number must change in the rows that mix and stay in the others,
        // and the success message must follow the same pattern.
        EXPECT_EQ(hex_of(scratch_longnumber) != "abcdef", row.mixes);
        EXPECT_EQ(was_shown("PRNG has been successfully remixed"), row.mixes);
    }
}

TEST(FirstRunDialog, NewInstallationThenTheNextStart)
{
    dialog_fixture f;
    {
        // Building the dialog already makes the salt and writes salt.txt, before a passphrase is
        // typed; the field shows what was written.
        hatching dlg(nullptr);
        EXPECT_EQ(dlg.GetName(), "id");
        const std::string salt(text_field(&dlg, "ID_SALT_INI")->GetValue().utf8_str());
        EXPECT_EQ(read_bytes(f.path("salt.txt")), salt_file_text(salt, 1));
        // Queued beforehand because the question is asked while the button press is being handled.
        f.user.yes(); // blank the lists
        when_modal([](wxDialog* d) {
            type(d, "ID_TEXTCTRL1", "hatch me");
            type(d, "ID_TEXTCTRL2", "hatch me");
            ASSERT_TRUE(press(d, "ID_BUTTON1"));
        });
        // 0 even though the blanking worked: the passphrase is not in force yet and has to be
        // given again at the next start.
        EXPECT_EQ(dlg.ShowModal(), 0);
        EXPECT_TRUE(was_shown("resetted and blanked public keys"));
    }
    // A second dialog plays the next start. It makes a new salt and finds the blank lists, so this
    // time they are recoded and the user is logged in.
    hatching dlg(nullptr);
    f.user.no(); // no key pair
    when_modal([](wxDialog* d) {
        type(d, "ID_SALT_INI", "00ff00ff"); // only a display: the key does not change
        type(d, "ID_TEXTCTRL1", "hatch me");
        type(d, "ID_TEXTCTRL2", "hatch me");
        // Enter in the second field does the same as the button used in the first round.
        enter(d, "ID_TEXTCTRL2");
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(session_key.compare(f.key_of("hatch me")), 0);
    EXPECT_EQ(text_field(&dlg, "ID_TEXTCTRL1")->GetValue(), "gjncvort nq dbc jmyf");
    EXPECT_EQ(text_field(&dlg, "ID_TEXTCTRL2")->GetValue(), "gjncvort nq dbc jmyf");
    EXPECT_EQ(logged_in, 1);
    for (const char* name : {"paphr_hash.tolva", "salt.txt", "old_salts.txt"})
        EXPECT_EQ(file_mode(f.path(name)), 0600u) << name;
}

TEST(FirstRunDialog, EntriesThatDifferKeepTheFields)
{
    dialog_fixture f;
    hatching dlg(nullptr);
    wxString first, second;
    when_modal([&](wxDialog* d) {
        type(d, "ID_TEXTCTRL1", "hatch me");
        // Only the trailing blank differs: entries are compared as typed, without trimming.
        type(d, "ID_TEXTCTRL2", "hatch me ");
        ASSERT_TRUE(press(d, "ID_BUTTON1"));
        // Read before the dialog is closed, so the texts show what the refusal left and not what
        // closing may do to them.
        first = text_field(d, "ID_TEXTCTRL1")->GetValue();
        second = text_field(d, "ID_TEXTCTRL2")->GetValue();
        close_box(d);
    });
    EXPECT_EQ(dlg.ShowModal(), 5101);
    EXPECT_EQ(first, "hatch me");
    EXPECT_EQ(second, "hatch me ");
    EXPECT_TRUE(was_shown("two passphrase entries dont match"));
}

TEST(ChangeDialog, FactorAbove100ShowsAs100AndChangeSaltThenCancel)
{
    dialog_fixture f;
    f.install("old pass");
    // Above what the control can show: 150 appears as 100.
    stretchfactor = 150;
    logged_in = 1;
    // Together with logged_in this gives a session that the inactivity guard counts as armed.
    last_activity_time = session_now();
    const auto before = folder_snapshot(f.dir.path());
    const std::string salt_before = hex_of(login_salt);
    changPasphr dlg(nullptr);
    EXPECT_EQ(wxDynamicCast(find_named(&dlg, "ID_SPINCTRL1"), wxSpinCtrl)->GetValue(), 100);
    EXPECT_EQ(text_field(&dlg, "ID_TEXTCTRL5")->GetValue(), salt_before);
    wxString fresh;
    when_modal([&](wxDialog* d) {
        // The new salt goes into the field only. After the cancel, login_salt and the folder must
        // be as before, because a replaced salt would no longer give the key that the lists are
        // locked under.
        ASSERT_TRUE(press(d, "ID_BUTTON3"));
        fresh = text_field(d, "ID_TEXTCTRL5")->GetValue();
        ASSERT_TRUE(press(d, "ID_BUTTON1"));
    });
    EXPECT_EQ(dlg.ShowModal(), 0);
    EXPECT_NE(std::string(fresh.utf8_str()), salt_before);
    EXPECT_EQ(hex_of(login_salt), salt_before);
    EXPECT_EQ(folder_snapshot(f.dir.path()), before);
}

TEST(ChangeDialog, DoChangeEndsWith1AndWipesTheFields)
{
    dialog_fixture f;
    f.install("old pass");
    // The change starts from a logged-in session, so session_key must be the key the lists are
    // locked under.
    session_key.assign(f.key_of("old pass"), 0);
    logged_in = 1;
    last_activity_time = session_now();
    changPasphr dlg(nullptr);
    bool mismatch_stayed = false;
    when_modal([&](wxDialog* d) {
        type(d, "ID_TEXTCTRL1", "old pass");
        type(d, "ID_TEXTCTRL2", "new pass");
        // Differs from the second field in one capital letter. The first press is refused and the
        // dialog stays open with the text kept, so only this field needs typing again.
        type(d, "ID_TEXTCTRL3", "New pass");
        ASSERT_TRUE(press(d, "ID_BUTTON2"));
        mismatch_stayed = d->IsModal() && text_field(d, "ID_TEXTCTRL3")->GetValue() == "New pass";
        type(d, "ID_TEXTCTRL3", "new pass");
        enter(d, "ID_TEXTCTRL3");
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_TRUE(mismatch_stayed);
    // Here the fields end up empty, whereas the login and first-run dialogs leave a filler text in
    // theirs.
    for (const char* name : {"ID_TEXTCTRL1", "ID_TEXTCTRL2", "ID_TEXTCTRL3"})
        EXPECT_EQ(text_field(&dlg, name)->GetValue(), "") << name;
    EXPECT_EQ(file_mode(f.path("paphr_hash.tolva")), 0600u);
    EXPECT_FALSE(was_shown("error in recoding"));
}
