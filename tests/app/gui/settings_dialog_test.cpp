// "Settings" under a real toolkit: buttons pressed by name, the folder
// chooser through its seam.
#include "app/dialogs/settings_dialog.h"
#include "app/settings_file.h"
#include "filecipher/globals.h"
#include "hashing/globals.h"
#include "keystore/globals.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/app/gui/screenshot.h"
#include "core/dialogs/core_dialogs.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/shown_messages.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <unistd.h>

namespace {

// Puts the globals behind the dialog into a known state for one test. Nothing here restores them,
// so a test that needs the starting values builds its own fixture first.
struct settings_fixture {
    temp_dir dir;
    settings_fixture()
    {
        // Armed, just now: the guard passes without a login.
        logged_in = 1;
        quit_requested = 0;
        last_activity_time = session_now();
        docpath = "/doc/start";
        cryptpath = "/crypt/start";
        // Positions in the dialog's lists as well: the first test sees cipher 2 shown as
        // "flight_x" and hash 1 as "JH".
        default_cipher_index = 2;
        default_hash_index = 1;
    }
    scripted_asker user;
};

// Null when the name is not found or belongs to another kind of control, as the cast checks the
// class.
wxTextCtrl* field(wxWindow* d, const char* name)
{
    return wxDynamicCast(find_named(d, name), wxTextCtrl);
}
wxChoice* choice(wxWindow* d, const char* name)
{
    return wxDynamicCast(find_named(d, name), wxChoice);
}

// Runs the dialog modally; the action plays the user inside it.
void run(const std::function<void(wxDialog*)>& action)
{
    Settings dlg(nullptr);
    // Set up before ShowModal, which blocks until the dialog is ended. The action must therefore
    // finish by pressing a button that closes the dialog, or the test hangs here.
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        action(d);
    });
    dlg.ShowModal();
}

} // namespace

TEST(Settings, shows_the_values_and_cancel_changes_nothing)
{
    settings_fixture f;
    run([](wxDialog* d) {
        EXPECT_EQ(field(d, "ID_TEXTCTRL1")->GetValue(), "/doc/start");
        EXPECT_EQ(field(d, "ID_TEXTCTRL2")->GetValue(), "/crypt/start");
        EXPECT_EQ(choice(d, "ID_CHOICE1")->GetStringSelection(), "flight_x");
        EXPECT_EQ(choice(d, "ID_CHOICE2")->GetStringSelection(), "JH");
        EXPECT_EQ(choice(d, "ID_CHOICE1")->GetCount(), 9u);
        // Only the hashes a signature, stamp or MAC may rest on.
        EXPECT_EQ(choice(d, "ID_CHOICE2")->GetCount(), 3u);
        EXPECT_TRUE(save_screenshot(d, "settings"));
        // Unaccepted edits, so that the cancel has something to discard; the checks below would
        // otherwise pass for a dialog that stores on every close.
        field(d, "ID_TEXTCTRL1")->SetValue("/typed");
        choice(d, "ID_CHOICE2")->SetSelection(2);
        press(d, "ID_BUTTON3");
    });
    EXPECT_EQ(docpath, "/doc/start");
    EXPECT_EQ(cryptpath, "/crypt/start");
    EXPECT_EQ(default_cipher_index, 2);
    EXPECT_EQ(default_hash_index, 1);
}

TEST(Settings, accept_stores_fields_and_choices_and_writes_no_file)
{
    settings_fixture f;
    // The secrets folder and the working folder both stay as they were. The
    // working folder is one of the test's own: other tests run beside this
    // one in the build folder and write there.
    temp_dir work;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(work.path().c_str()), 0);
    secrets_dir = wxString::FromUTF8(f.dir.path().c_str());
    // The full time stamps reveal a file rewritten with the same size, and the dot covers the
    // working folder, so the change of folder has to come first.
    const std::string listing = "ls -A --full-time '" + f.dir.path() + "' .";
    const std::string before = run_command(listing);
    run([](wxDialog* d) {
        // An empty path and a folder that does not exist are both stored as typed: accepting does
        // not check them.
        field(d, "ID_TEXTCTRL1")->SetValue("");
        field(d, "ID_TEXTCTRL2")->SetValue("/no/such/folder");
        choice(d, "ID_CHOICE2")->SetSelection(2); // "skein"
        press(d, "ID_BUTTON1");
    });
    EXPECT_EQ(docpath, "");
    EXPECT_EQ(cryptpath, "/no/such/folder");
    EXPECT_EQ(default_cipher_index, 2);
    EXPECT_EQ(default_hash_index, 2);
    EXPECT_EQ(run_command(listing), before);
    // Back before "work" goes out of scope, so that the process does not stand in a removed
    // folder.
    EXPECT_EQ(::chdir(saved), 0);
}

TEST(Settings, undetermined_or_weak_indexes_show_the_presets_and_accepting_stores_them)
{
    // The hash list has three entries, positions 0 to 2, so each of these falls outside it: 9, for
    // example, shows "skein" and accepting stores 2. The fixture is rebuilt on each pass because
    // the accept before it changed the globals.
    for (int hash : {9, -1, 3, 5}) {
        settings_fixture f;
        default_cipher_index = -1;
        default_hash_index = hash;
        run([](wxDialog* d) {
            EXPECT_EQ(choice(d, "ID_CHOICE1")->GetStringSelection(), "F_cnt_lc");
            EXPECT_EQ(choice(d, "ID_CHOICE2")->GetStringSelection(), "skein"); // a new user's default
            press(d, "ID_BUTTON1");
        });
        EXPECT_EQ(default_cipher_index, 4);
        EXPECT_EQ(default_hash_index, 2) << hash;
    }
}

TEST(Settings, a_picked_folder_stays_after_cancel)
{
    settings_fixture f;
    f.user.folder("/picked/crypt", "select the working directory for enciphering or deciphering");
    run([](wxDialog* d) {
        // Differs from both the stored and the picked folder, which shows that the pick replaces
        // typed text.
        field(d, "ID_TEXTCTRL2")->SetValue("/typed meanwhile");
        press(d, "ID_BUTTON4");
        EXPECT_EQ(field(d, "ID_TEXTCTRL2")->GetValue(), "/picked/crypt");
        press(d, "ID_BUTTON3");
    });
    ASSERT_EQ(f.user.asked().size(), 1u);
    // The chooser starts at the stored folder, not at the text typed just before.
    EXPECT_EQ(f.user.asked()[0].start, "/crypt/start");
    EXPECT_NE(f.user.asked()[0].parent, nullptr);
    // The pick reaches the global at once, so the later cancel does not take it back.
    EXPECT_EQ(cryptpath, "/picked/crypt");
    EXPECT_EQ(docpath, "/doc/start");
    EXPECT_EQ(default_cipher_index, 2);
}

TEST(Settings, a_cancelled_chooser_keeps_the_old_folder)
{
    settings_fixture f;
    // The empty string plays a chooser closed without a choice; the field then returns to the
    // stored folder and loses the typed text.
    f.user.folder(wxString(), "select the working directory for signing and proving");
    shown.clear();
    set_message_sink(recording_sink());
    run([&](wxDialog* d) {
        field(d, "ID_TEXTCTRL1")->SetValue("/typed meanwhile");
        press(d, "ID_BUTTON2");
        EXPECT_EQ(field(d, "ID_TEXTCTRL1")->GetValue(), "/doc/start");
        press(d, "ID_BUTTON3");
    });
    install_core_dialogs();
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(shown.empty()) << shown.front(); // a cancel says nothing
    EXPECT_EQ(docpath, "/doc/start");
}

// A folder with a blank in its name, picked in the chooser or typed, is
// stored in "settings.txt" and read back whole at the next start.
TEST(Settings, a_folder_name_with_a_blank_survives_the_next_start)
{
    settings_fixture f;
    const std::string docs = f.dir.file("my docs");
    const std::string ciphers = f.dir.file("my secret ciphers");
    // One folder is picked and the other typed, so both ways into the settings are covered.
    f.user.folder(wxString::FromUTF8(docs), "select the working directory for signing and proving");
    run([&](wxDialog* d) {
        press(d, "ID_BUTTON2");
        field(d, "ID_TEXTCTRL2")->SetValue(wxString::FromUTF8(ciphers));
        press(d, "ID_BUTTON1");
    });
    ASSERT_EQ(docpath, wxString::FromUTF8(docs));
    const wxString path = f.dir.file("settings.txt");
    shown.clear();
    // Recording starts before the write, so a complaint from either writing or reading fails the
    // test.
    set_message_sink(recording_sink());
    ASSERT_TRUE(write_settings(path));
    // Emptied so that the values checked below can only come from the file.
    docpath.clear();
    cryptpath.clear();
    read_settings(path);
    install_core_dialogs();
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(docpath, wxString::FromUTF8(docs));
    EXPECT_EQ(cryptpath, wxString::FromUTF8(ciphers));
    // The path stands unquoted and ends at a blank plus line end. Reading only to the first blank
    // would cut "my docs" to "my".
    EXPECT_NE(read_bytes(f.dir.file("settings.txt")).find(" docpath: " + docs + " \n"), std::string::npos);
}
