// The key-making dialog and the private-key view under a real toolkit,
// their named buttons pressed, messages recorded instead of shown, files
// chosen through the key dialogs' seam.
#include "keymaking/dialogs/PWShow.h"
#include "keymaking/dialogs/ellip_ky_sav.h"

#include "core/dialogs/core_dialogs.h"
#include "core/messages.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "keystore/globals.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/keystore/store_fixture.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/shown_messages.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

namespace {

// The result is null when the named window is of another class. Callers use it at once without a
// check, so each name passed in has to belong to a text control of that dialog.
wxTextCtrl* text_of(wxWindow* d, const char* name)
{
    return wxDynamicCast(find_named(d, name), wxTextCtrl);
}

// Waits at least ms milliseconds while still dispatching events. A plain sleep would hold up the
// timers and text events the dialogs under test depend on.
void wait_ms(int ms)
{
    const wxLongLong until = wxGetLocalTimeMillis() + ms;
    while (wxGetLocalTimeMillis() < until) {
        // The argument true makes a nested call return quietly instead of raising wxWidgets'
        // complaint about a recursive yield, since this runs inside a handler of the modal loop.
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
}

// Shared by the two tests that script an answer to this question, so its wording is kept in one
// place.
const char* const not_stored_question =
    "The imported key is not stored internally yet\nand is lost when this dialog closes.\nClose anyway?";

// Gives each test a scripted user, a key store and a temporary key tray, and puts the changed
// globals back at the end. It has to be constructed before the dialog, which reads these globals
// as early as its own constructor.
struct maker_fixture {
    // Files are scripted; the passphrase windows are the real ones the tests drive.
    scripted_asker user;
    key_store store{"  ", "  ", "  ", "  "};
    temp_dir tray;
    // This copy and saved_tray are taken by member initialisers, which run before the constructor
    // body. The body can therefore redirect key_tray_dir without losing the value to restore.
    ell_privkey saved{cur_privkey};
    wxString saved_tray = key_tray_dir;
    maker_fixture()
    {
        shown.clear();
        set_message_sink(recording_sink());
        // The key tray path is kept with a trailing slash, the form the dialog itself produces
        // when another folder is chosen.
        key_tray_dir = wxString::FromUTF8((tray.path() + "/").c_str());
        // These globals outlive a single test, so each one starts with fresh activity and no quit
        // request left by its predecessor.
        last_activity_time = session_now();
        quit_requested = 0;
        user.pass_on(ask_kind::passphrase);
    }
    // Being a destructor, this also runs when an ASSERT leaves the test early, so shortened time
    // limits and a replaced private key do not leak into the next test.
    ~maker_fixture()
    {
        // This is the length of one tick, not the whole idle limit. At 31 ticks, 6000 ms gives 186
        // seconds, where the idle test's 5 ms gives 155 ms.
        ellip_ky_sav::idle_ms = 6000;
        PWShow::timeout_ms = 30000;
        cur_privkey = saved;
        key_tray_dir = saved_tray;
        install_core_dialogs();
    }
};

} // namespace

// The caller's string is changed only by the accepting button, which also drops line breaks:
// "ab\ncd" comes back as "abcd", and an empty text is accepted as it is. The cancel button and the
// close box differ in their result, 0 against wxID_CANCEL, but both leave "original".
TEST(PWShow_dialog, update_joins_the_lines_cancel_and_close_box_keep_the_text)
{
    maker_fixture f;
    const struct {
        const char* typed; // nullptr: left as shown
        const char* button; // nullptr: the close box
        int result;
        const char* after;
    } cases[] = {
        {"ab\ncd", "ID_BUTTON2", 1, "abcd"},
        {"", "ID_BUTTON2", 1, ""},
        {"changed", "ID_BUTTON1", 0, "original"},
        {"changed", nullptr, wxID_CANCEL, "original"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        // Set anew for each row because the dialog writes into this variable. It is declared
        // before dlg so that it outlives it.
        wxString text = "original";
        PWShow dlg(text, nullptr);
        // ShowModal blocks until the dialog ends, so the actions are queued beforehand and run
        // inside its event loop.
        when_modal([&](wxDialog* d) {
            // An ASSERT returns from the lambda only, not from the test. The expectations after
            // ShowModal are still evaluated.
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->GetTitle(), "Show Private Key");
            EXPECT_EQ(text_of(d, "ID_TEXTCTRL1")->GetValue(), "original");
            text_of(d, "ID_TEXTCTRL1")->SetValue(c.typed);
            if (c.button)
                EXPECT_TRUE(press(d, c.button));
            else
                close_box(d);
        });
        EXPECT_EQ(dlg.ShowModal(), c.result);
        EXPECT_EQ(text, c.after);
    }
    // The recorded messages are not cleared between rows, so this shows that at least one accepted
    // row reported its change, not that each did.
    EXPECT_TRUE(was_shown("Changes\naccepted!"));
}

TEST(PWShow_dialog, the_time_out_counts_from_the_last_change)
{
    maker_fixture f;
    // Twice the 150 ms pause between changes. A limit counted from opening would run out around
    // the second change, while one restarted by each change survives all five.
    PWShow::timeout_ms = 300;
    wxString text = "original";
    PWShow dlg(text, nullptr);
    wxLongLong opened = 0, last_change = 0;
    when_modal([&](wxDialog* d) {
        opened = wxGetLocalTimeMillis();
        for (int i = 0; i < 5; ++i) {
            wait_ms(150);
            ASSERT_TRUE(d->IsModal()) << "closed after change " << i;
            // AppendText sends a text event just as typing does, and this is what restarts the
            // count.
            text_of(d, "ID_TEXTCTRL1")->AppendText("x");
            last_change = wxGetLocalTimeMillis();
        }
    });
    // A time-out gives the same result as the cancel button, 0, so only the message checked below
    // tells the two apart.
    EXPECT_EQ(dlg.ShowModal(), 0);
    const wxLongLong closed = wxGetLocalTimeMillis();
    // The lower bound is 50 ms under the limit of 300, to allow for coarse timers and clocks.
    // There is no upper bound, as a busy machine may close the dialog late.
    EXPECT_GE((closed - last_change).GetValue(), 250);
    // Five pauses of 150 ms make 750 ms before the last change, and the 250 ms checked above
    // follow, so the dialog stays open for at least a second.
    EXPECT_GE((closed - opened).GetValue(), 750 + 250);
    EXPECT_EQ(text, "original");
    EXPECT_TRUE(was_shown("Timeout\nnothing changed!"));
}

TEST(ellip_ky_sav_dialog, make_store_and_export_a_new_key)
{
    maker_fixture f;
    const std::string pell = f.tray.file("alice.pell");
    f.user.file_by(
        [&](const file_question& q) {
            // One callback answers both export choosers and tells them apart by the default
            // extension: ".pell" belongs to the public part, anything else to the secret key.
            if (q.default_ext == ".pell") {
            EXPECT_TRUE(q.save && q.confirm_overwrite);
            return wxString::FromUTF8(pell.c_str());
        }
            EXPECT_TRUE(q.save);
            // The answer is "alice", but the file written is "alice.ciph". An overwrite check by
            // the chooser would look at the wrong name.
            EXPECT_FALSE(q.confirm_overwrite);
            return wxString::FromUTF8(f.tray.file("alice").c_str());
        },
        2);
    ellip_ky_sav dlg(nullptr);
    wxString ext;
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL7")->GetValue(), cur_domain.name);
        EXPECT_TRUE(press(d, "ID_BUTTON5")); // "Make New Key"
        // Asked for only once the key exists, because the ID field then reads "ID?" followed by
        // this extension. The ID typed below keeps the ending, as an ID without it brings up the
        // "improper ID extension!" question, which has no scripted answer here.
        ext = dlg.id_extension();
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL1")->GetValue(), "ID?" + ext);
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL2")->GetValue(), "NAME?");
        EXPECT_FALSE(text_of(d, "ID_TEXTCTRL3")->IsEnabled());
        // The new key's texts are refused.
        EXPECT_TRUE(press(d, "ID_BUTTON2"));
        EXPECT_TRUE(was_shown("Surely you don't want to save a key with ID"));
        text_of(d, "ID_TEXTCTRL1")->SetValue("alice" + ext);
        text_of(d, "ID_TEXTCTRL2")->SetValue("Alice");
        EXPECT_TRUE(press(d, "ID_BUTTON2")); // "Store \ninternally"
        EXPECT_TRUE(was_shown("Private key securely stored"));
        EXPECT_TRUE(was_shown("public key also file saved"));
        EXPECT_TRUE(press(d, "ID_BUTTON3")); // "Export \nPublic Part"
        EXPECT_TRUE(was_shown("Public key exported to"));
        // The export password, in the hidden input.
        when_modal(
            [](wxDialog* input) {
                // Runs while the press of the export button below is still in progress, since that
                // handler waits for this window. The answer must therefore be queued before the
                // press.
                ASSERT_NE(input, nullptr);
                EXPECT_EQ(input->GetName(), "AskInput");
                text_of(input, "answer")->SetValue("export words");
                EXPECT_TRUE(press(input, "ok"));
            },
            5000, d);
        EXPECT_TRUE(press(d, "ID_BUTTON7")); // "Export Secret Key to File"
        EXPECT_TRUE(was_shown("Secret key exported to")) << shown.back();
        EXPECT_TRUE(press(d, "ID_BUTTON1"));
    });
    dlg.ShowModal();
    // The key made in the dialog is still the current private key after the dialog has closed.
    EXPECT_EQ(cur_privkey.id, "alice" + ext);
    EXPECT_TRUE(file_exists(pell));
    EXPECT_TRUE(file_exists(f.tray.file("alice.ciph")));
    // Storing once enters the same ID in two lists, the private names and the public keys.
    EXPECT_NE(f.store.plain(key_list::private_names).find("id: alice" + ext.utf8_string()), std::string::npos);
    EXPECT_NE(f.store.plain(key_list::public_keys).find("id: alice" + ext.utf8_string()), std::string::npos);
}

// "Import Secret Key from File" with the chooser cancelled: no passphrase
// asked, nothing said ("importfile doesn't exist!" was a wrong report), the
// key fields as they were.
TEST(ellip_ky_sav_dialog, a_cancelled_import_says_nothing)
{
    maker_fixture f;
    // An empty path is how the script plays a cancelled chooser.
    f.user.file(wxString());
    ellip_ky_sav dlg(nullptr);
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        // Read before the import so that the comparison below does not depend on which key the
        // dialog opened with.
        const wxString id = text_of(d, "ID_TEXTCTRL1")->GetValue();
        // Drops whatever opening the dialog recorded, leaving only what the import itself says.
        shown.clear();
        EXPECT_TRUE(press(d, "ID_BUTTON8"));
        EXPECT_EQ(f.user.asked().size(), 1u);
        EXPECT_TRUE(shown.empty()) << shown.front();
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL1")->GetValue(), id);
        d->EndModal(0);
    });
    dlg.ShowModal();
}

TEST(ellip_ky_sav_dialog, import_refresh_and_show)
{
    maker_fixture f;
    const std::string path = f.tray.file("frozen.prv_o5");
    // The import works on a copy in the temporary tray, which is compared with the original at the
    // end to show that importing does not rewrite the file.
    write_bytes(path, read_bytes(test_data("keymaking/frozen.prv_o5")));
    f.user.file_by([&](const file_question& q) {
        EXPECT_FALSE(q.save);
        EXPECT_EQ(q.wildcard, "salted&stretched (*.ciph)|*.ciph|o5 encoded nude(*.prv_o5)|*.prv_o5");
        return wxString::FromUTF8(path.c_str());
    });
    ellip_ky_sav dlg(nullptr);
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        when_modal(
            [](wxDialog* entry) {
                // The passphrase window is the toolkit's own text entry dialog, without the
                // project's named buttons, so it is filled and ended directly instead of through
                // press.
                auto* ask = dynamic_cast<wxTextEntryDialog*>(entry);
                ASSERT_NE(ask, nullptr);
                EXPECT_EQ(ask->GetTitle(), "Passphrase Dialog");
                ask->SetValue("frozen pass words");
                ask->EndModal(wxID_OK);
            },
            5000, d);
        EXPECT_TRUE(press(d, "ID_BUTTON8")); // "Import Secret Key from File"
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL1")->GetValue(), "frozen_key");
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL4")->GetValue(),
                  "3b2a19f8e7d6c5b4a39281706f5e4d3c2b1a09f8e7d6c5b4a3928170f1e2d3c4");
        // The value of A is not fixed here. The length only shows that the field was filled, and
        // the text is kept to be compared once the same secret returns through the view.
        const wxString ax = text_of(d, "ID_TEXTCTRL5")->GetValue();
        EXPECT_GT(ax.length(), 60u);
        // A typed secret of q + 1 is 1, and A the base point.
        longnumber q1(cur_domain.q_modul);
        // The smallest secret whose reduction leaves a usable key: (q + 1) mod q is 1, shown as
        // the two digits "01". The refresh has to warn, write the reduced value back and recompute
        // A from it.
        q1.increment();
        wxString q1_hex;
        q1.to_hex(q1_hex, 0);
        text_of(d, "ID_TEXTCTRL4")->SetValue(q1_hex);
        EXPECT_TRUE(press(d, "ID_BUTTON4")); // "Refresh_A"
        EXPECT_TRUE(was_shown("Warning! d too large for domain, modreduced!"));
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL4")->GetValue(), "01");
        wxString gx;
        longnumber x(cur_domain.d0.x);
        x.to_hex(gx, 0);
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL5")->GetValue(), gx);
        // The view hands an edited key back; the field and A follow it.
        when_modal(
            [](wxDialog* view) {
                ASSERT_NE(view, nullptr);
                EXPECT_EQ(text_of(view, "ID_TEXTCTRL1")->GetValue(), "01");
                // The 64 digits are entered as two lines of 32. The view joins them, so the secret
                // field gets the imported value back in one piece.
                text_of(view, "ID_TEXTCTRL1")->SetValue("3b2a19f8e7d6c5b4a39281706f5e4d3c\n2b1a09f8e7d6c5b4a3928170f1e2d3c4");
                EXPECT_TRUE(press(view, "ID_BUTTON2"));
            },
            5000, d);
        EXPECT_TRUE(press(d, "ID_BUTTON9")); // "show priv key \nfor 30 sec"
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL4")->GetValue(),
                  "3b2a19f8e7d6c5b4a39281706f5e4d3c2b1a09f8e7d6c5b4a3928170f1e2d3c4");
        // A equals the value seen after the import although "Refresh_A" was not pressed again, so
        // returning from the view recomputes it.
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL5")->GetValue(), ax);
        // Scripted only now, just before the press that raises the question. Nothing in this test
        // stores the imported key.
        f.user.yes(not_stored_question); // closed without storing
        EXPECT_TRUE(press(d, "ID_BUTTON1"));
    });
    dlg.ShowModal();
    EXPECT_EQ(cur_privkey.id, "frozen_key");
    // The chosen file is left as it was.
    EXPECT_EQ(read_bytes(path), read_bytes(test_data("keymaking/frozen.prv_o5")));
}

TEST(ellip_ky_sav_dialog, other_domains_box_and_an_editor_closed_without_a_choice)
{
    maker_fixture f;
    ellip_ky_sav dlg(nullptr);
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        // Setting the box from code sends no event, so the choice has to be read from the box when
        // "Make New Key" is pressed.
        wxDynamicCast(find_named(d, "ID_CHECKBOX1"), wxCheckBox)->SetValue(true);
        // The domain editor opens within the press below, so its closing is queued first.
        when_modal([](wxDialog* editor) { close_box(editor); }, 5000, d);
        EXPECT_TRUE(press(d, "ID_BUTTON5"));
        EXPECT_TRUE(was_shown("no new domain selected\nleave old default."));
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL3")->GetValue(), cur_domain.name);
        // Closing the editor does not stop the key from being made. It is made in the old domain,
        // and its ID shows the extension beginning with a dash.
        EXPECT_TRUE(text_of(d, "ID_TEXTCTRL1")->GetValue().StartsWith("ID?-"));
        EXPECT_TRUE(press(d, "ID_BUTTON1"));
    });
    dlg.ShowModal();
}

// Nothing presses a button here: ShowModal returns only because the dialog ends itself once its
// idle ticks run out.
TEST(ellip_ky_sav_dialog, idle_ticks_disarm_and_close)
{
    maker_fixture f;
    ellip_ky_sav::idle_ms = 5;
    ellip_ky_sav dlg(nullptr);
    const wxLongLong opened = wxGetLocalTimeMillis();
    dlg.ShowModal();
    // At least 31 ticks of 5 ms, or 155 ms, must pass. Only the lower bound is checked, since
    // timers may run late.
    EXPECT_GE((wxGetLocalTimeMillis() - opened).GetValue(), 31 * 5);
    // Closing for idleness also ends the login, and the key left in cur_privkey is one that counts
    // as publicly known.
    EXPECT_EQ(logged_in, 0);
    EXPECT_TRUE(cur_privkey.publicly_known());
}

TEST(ellip_ky_sav_dialog, a_running_handler_holds_the_idle_limit_until_it_ends)
{
    maker_fixture f;
    // Set to 1 so that the 0 expected at the end can only come from the idle limit, and so that
    // the 1 seen while busy shows that nothing was disarmed early.
    logged_in = 1;
    last_activity_time = session_now();
    ellip_ky_sav::idle_ms = 5;
    ellip_ky_sav dlg(nullptr);
    dlg.busy = true; // as while a handler waits on a question
    int held_for = 0;
    bool held_open = false;
    when_modal([&](wxDialog* d) {
        // Lets the ticks run past 40, well beyond the 31 after which an idle dialog closes. The
        // IsModal check ends the loop if the dialog closes after all, when the count might stop
        // rising.
        while (dlg.idle_ticks <= 40 && dlg.IsModal())
            wxTheApp->Yield(true);
        held_for = dlg.idle_ticks;
        // Recorded before busy is cleared, because from then on the dialog is free to close and
        // log out.
        held_open = d == &dlg && d->IsModal() && logged_in == 1;
        // Ticks went on counting while busy was set, so the limit is already exceeded and the
        // dialog closes without a fresh idle period.
        dlg.busy = false;
    });
    EXPECT_EQ(dlg.ShowModal(), 0);
    EXPECT_GT(held_for, 40);
    EXPECT_TRUE(held_open);
    EXPECT_EQ(logged_in, 0);
}

TEST(ellip_ky_sav_dialog, a_cancelled_picker_shows_the_current_key_again)
{
    maker_fixture f;
    // set() first builds a complete key with ID and name, then d alone is replaced by a
    // recognisable 64-digit secret that can be checked in the field.
    cur_privkey.set(longnumber(8), cur_domain.name, "shown", "Shown");
    cur_privkey.d.from_hex("3b2a19f8e7d6c5b4a39281706f5e4d3c2b1a09f8e7d6c5b4a3928170f1e2d3c4");
    ellip_ky_sav dlg(nullptr);
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        const wxString ax = text_of(d, "ID_TEXTCTRL5")->GetValue();
        // The button is looked up inside the picker, so this is the picker's ID_BUTTON1 and not
        // the key maker's button of the same name.
        when_modal([](wxDialog* picker) { EXPECT_TRUE(press(picker, "ID_BUTTON1")); }, 5000, d);
        EXPECT_TRUE(press(d, "ID_BUTTON6")); // "Load stored Key"
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL1")->GetValue(), "shown");
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL4")->GetValue(),
                  "3b2a19f8e7d6c5b4a39281706f5e4d3c2b1a09f8e7d6c5b4a3928170f1e2d3c4");
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL5")->GetValue(), ax);
        EXPECT_TRUE(press(d, "ID_BUTTON1"));
    });
    dlg.ShowModal();
    EXPECT_EQ(cur_privkey.id, "shown");
}

// A key tray that is gone when the key maker opens: the folder chooser asks
// for another; a cancel says "Aborting" and keeps the folder, a chosen one
// becomes the key tray.
TEST(ellip_ky_sav_dialog, a_missing_key_tray_asks_for_another)
{
    maker_fixture f;
    // A folder that is never created inside the temporary one, so it is sure to be missing.
    const wxString gone = wxString::FromUTF8((f.tray.path() + "/gone/").c_str());
    const wxString chosen = wxString::FromUTF8(f.tray.path().c_str());
    const wxString question = "key_tray folder not found, select alternative!";
    // The answers are used in order: the first dialog gets an empty path, which is a cancel, and
    // the second gets the chosen folder.
    f.user.folder(wxString(), question).folder(chosen, question);
    key_tray_dir = gone;
    {
        shown.clear();
        // ShowModal is not called in either block, as the folder question is asked while the
        // dialog is being constructed.
        ellip_ky_sav dlg(nullptr);
        EXPECT_EQ(shown, std::vector<std::string>{"Aborting"});
        EXPECT_EQ(key_tray_dir, gone);
    }
    {
        shown.clear();
        // The cancel left key_tray_dir pointing at the missing folder, so a second key maker asks
        // again.
        ellip_ky_sav dlg(nullptr);
        EXPECT_TRUE(shown.empty()) << shown.front();
        // The chooser returns the folder without a trailing slash and the dialog adds it, because
        // file names are appended directly to key_tray_dir.
        EXPECT_EQ(key_tray_dir, chosen + "/");
    }
    ASSERT_EQ(f.user.asked().size(), 2u);
    EXPECT_NE(f.user.asked()[0].parent, nullptr); // over the key maker
}

// "Export Public Part" and "Export Secret Key to File" with their choosers
// cancelled: nothing is said beyond the notes before the question, nothing written.
TEST(ellip_ky_sav_dialog, cancelled_export_choosers_say_nothing)
{
    maker_fixture f;
    // One empty answer for each of the two export choosers.
    f.user.file(wxString()).file(wxString());
    ellip_ky_sav dlg(nullptr);
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(press(d, "ID_BUTTON5")); // "Make New Key"
        text_of(d, "ID_TEXTCTRL1")->SetValue("carol" + dlg.id_extension());
        text_of(d, "ID_TEXTCTRL2")->SetValue("Carol");
        EXPECT_TRUE(press(d, "ID_BUTTON2")); // "Store \ninternally"
        shown.clear();
        EXPECT_TRUE(press(d, "ID_BUTTON3")); // "Export \nPublic Part"
        // The whole list is compared, so the note made before the chooser opens is the only
        // message allowed.
        EXPECT_EQ(shown, std::vector<std::string>{"refreshing public component"});
        shown.clear();
        when_modal(
            [](wxDialog* input) {
                ASSERT_NE(input, nullptr);
                text_of(input, "answer")->SetValue("export words");
                EXPECT_TRUE(press(input, "ok"));
            },
            5000, d);
        // The password is asked for before the chooser appears, so it has to be answered even
        // though the export is then cancelled.
        EXPECT_TRUE(press(d, "ID_BUTTON7")); // "Export Secret Key to File"
        EXPECT_TRUE(shown.empty()) << shown.front();
        EXPECT_TRUE(press(d, "ID_BUTTON1"));
    });
    dlg.ShowModal();
    // Both scripted cancels were used up, which proves that each export did reach its chooser and
    // did not stop earlier in silence.
    EXPECT_EQ(f.user.unused(), 0u);
    EXPECT_TRUE(folder_names(f.tray.path()).empty());
}

namespace {

// The next passphrase window gets this answer.
void answer_import_password(wxDialog* maker, const char* password)
{
    // Call this before the press that opens the window, since that press does not return until the
    // window is answered. The lambda keeps only the pointer, so the password must live until then,
    // as string literals do.
    when_modal(
        [password](wxDialog* entry) {
            auto* ask = dynamic_cast<wxTextEntryDialog*>(entry);
            ASSERT_NE(ask, nullptr);
            ask->SetValue(password);
            ask->EndModal(wxID_OK);
        },
        5000, maker);
}

} // namespace

// An imported key lives only in the dialog until it is stored: Cancel and
// the close box ask first ("No", the default, keeps the dialog open); once
// stored, Cancel closes without a word. The reminder stays until closed.
TEST(ellip_ky_sav_dialog, closing_with_an_imported_key_not_stored_asks_first)
{
    maker_fixture f;
    const std::string path = f.tray.file("frozen.prv_o5");
    write_bytes(path, read_bytes(test_data("keymaking/frozen.prv_o5")));
    const wxString question = not_stored_question;
    // Used in this order: the file to import, No to Cancel, No to the close box, and Yes while
    // storing. That makes the four questions counted at the end.
    f.user.file(wxString::FromUTF8(path.c_str()))
        .no(question)
        .no(question)
        .yes("improper ID extension!\n Do you want to enforce it?"); // keep the ID as it is
    ellip_ky_sav dlg(nullptr);
    bool still_open_after_cancel = false, still_open_after_close_box = false;
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        answer_import_password(d, "frozen pass words");
        EXPECT_TRUE(press(d, "ID_BUTTON8")); // "Import Secret Key from File"
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL1")->GetValue(), "frozen_key");
        EXPECT_TRUE(was_shown("Done, now don't forget to save locally!"));
        EXPECT_TRUE(press(d, "ID_BUTTON1")); // "Cancel/Exit": answered No
        // Still modal means that the refused Cancel did not end the dialog. The value is kept in a
        // variable and checked after ShowModal returns.
        still_open_after_cancel = d->IsModal();
        close_box(d); // answered No
        // Gives a close event that is still queued the chance to be handled before the dialog's
        // state is read.
        wxTheApp->Yield(true);
        still_open_after_close_box = d->IsModal();
        EXPECT_TRUE(press(d, "ID_BUTTON2")); // "Store \ninternally"
        EXPECT_TRUE(was_shown("Private key securely stored"));
        EXPECT_TRUE(press(d, "ID_BUTTON1")); // no question now
    });
    dlg.ShowModal();
    EXPECT_TRUE(still_open_after_cancel);
    EXPECT_TRUE(still_open_after_close_box);
    ASSERT_EQ(f.user.asked().size(), 4u);
    // Entry 0 is the file chooser, so entry 1 is the question raised by Cancel.
    EXPECT_TRUE(f.user.asked()[1].default_no);
    // The stored ID has no extension, which shows that Yes to "enforce it" keeps the ID as
    // entered.
    EXPECT_NE(f.store.plain(key_list::private_names).find("id: frozen_key"), std::string::npos);
}

// A wrong import password is one refusal; nothing was imported, so the
// dialog closes without a question.
TEST(ellip_ky_sav_dialog, a_wrong_import_password_is_said_once)
{
    maker_fixture f;
    const std::string path = f.tray.file("frozen.prv_o5");
    write_bytes(path, read_bytes(test_data("keymaking/frozen.prv_o5")));
    f.user.file(wxString::FromUTF8(path.c_str()));
    ellip_ky_sav dlg(nullptr);
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        const wxString id = text_of(d, "ID_TEXTCTRL1")->GetValue();
        shown.clear();
        answer_import_password(d, "not the words");
        EXPECT_TRUE(press(d, "ID_BUTTON8"));
        // Comparing the complete list also rules out a second message about the same failure.
        EXPECT_EQ(shown, std::vector<std::string>{
                             "could not unlock importfile!\n(wrong password or damaged file)\nDo nothing!"});
        EXPECT_EQ(text_of(d, "ID_TEXTCTRL1")->GetValue(), id);
        EXPECT_TRUE(press(d, "ID_BUTTON1"));
    });
    dlg.ShowModal();
    // Only the file chooser is counted. The passphrase window is passed on to the real dialog and
    // not listed, and closing raised no question.
    EXPECT_EQ(f.user.asked().size(), 1u);
}
