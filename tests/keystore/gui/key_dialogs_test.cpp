// The key dialogs under a real toolkit, their named buttons pressed.
// Messages are recorded instead of shown; files and passphrases come from
// the seams.
#include "core/dialogs/core_dialogs.h"
#include "core/messages.h"
#include "ecc/globals.h"
#include "keystore/dialogs/DeletePubEllky.h"
#include "keystore/dialogs/Del_imp_priv.h"
#include "keystore/dialogs/LoadEllKey.h"
#include "keystore/dialogs/LoadSave_ell_pub.h"
#include "keystore/dialogs/ellky_load1.h"
#include "keystore/dialogs/key_dialog_openers.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/globals.h"
#include "filecipher/lock/lock_file.h"
#include "keystore/globals.h"
#include "keystore/lists/list_records.h"
#include "keystore/public_list_edit.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/keystore/key_fixtures.h"
#include "tests/keystore/store_fixture.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/shown_messages.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// Runs the key dialogs modally while queued actions select rows and press buttons in them. Every
// test first builds dialogs_fixture, which fills a store with private key "mine" and public keys
// p1 to p3, records messages in shown and scripts the answers to file and passphrase questions. An
// action is handed to when_modal before ShowModal, because ShowModal blocks until the dialog
// closes. Afterwards the tests compare the return value, the current keys, the messages and the
// stored lists. Keys, timer periods and the guard are global, so the fixture puts them back at the
// end.
std::string pub_record(const std::string& id)
{
    return pub_record(id, "H_" + id, cur_domain);
}

// Same order as the records given to the store, so rows 0, 1 and 2 of a public list are p1, p2 and
// p3.
const std::string pub_names = name_line_canonical("p1", "H_p1") + name_line_canonical("p2", "H_p2") +
                              name_line_canonical("p3", "H_p3");

// Owns the global state of one test. It has to be constructed before any dialog, since the dialogs
// work on the store, the guard and the current keys set up here.
struct dialogs_fixture {
    scripted_asker user;
    std::string priv_keys;
    std::unique_ptr<key_store> store;
    // Copied before the constructor body runs, so the destructor can give later tests the key that
    // was current before.
    ell_privkey saved_priv{cur_privkey};
    ell_pubkey saved_pub;
    dialogs_fixture()
    {
        shown.clear();
        set_message_sink(recording_sink());
        saved_pub.assign(&cur_pubkey);
        longnumber test_key(8);
        {
            // The private record must be enciphered before the real store exists, because it is an
            // argument of that store. A short-lived probe store supplies the session key, which is
            // copied before the probe goes.
            key_store probe("  ", "  ", "  ", "  ");
            test_key.assign(session_key, 0);
        }
        longnumber d(8);
        d.from_hex("0123456789abcdef0123456789abcdef");
        // Enciphers d in place, so the hex(d) written into the record below is the enciphered
        // number.
        EXPECT_TRUE(d.lonu_encipher(test_key, "Csqdjv_3_7"));
        priv_keys = private_record_canonical("mine", "Me", std::string(cur_domain.name.utf8_str()), hex(d));
        store = std::make_unique<key_store>(name_line_canonical("mine", "Me"), priv_keys, pub_names,
                                            pub_record("p1") + pub_record("p2") + pub_record("p3"));
        // A fresh activity time keeps idle time from earlier tests out of this one.
        last_activity_time = session_now();
        quit_requested = 0;
        // As the program hands it in.
        set_key_dialog_guard({ensure_armed, [] { disarm(); }});
    }
    ~dialogs_fixture()
    {
        // The guard goes first, then the store. Resetting the periods matters because some tests
        // shorten them to 50 or 5, and later dialogs would close under their actions.
        set_key_dialog_guard({});
        store.reset();
        key_dialog_timing() = key_dialog_periods();
        cur_privkey = saved_priv;
        cur_pubkey.assign(&saved_pub);
        install_core_dialogs();
    }
};

void select_row(wxDialog* d, const char* list, int row)
{
    auto* box = wxDynamicCast(find_named(d, list), wxListBox);
    // A missing or differently typed window gives null. The ASSERT leaves only this helper, so the
    // calling test carries on with the failure recorded.
    ASSERT_NE(box, nullptr);
    box->SetSelection(row);
}

void double_click(wxDialog* d, const char* list, int row)
{
    auto* box = wxDynamicCast(find_named(d, list), wxListBox);
    ASSERT_NE(box, nullptr);
    box->SetSelection(row);
    // No mouse is involved: the event is built by hand, with the row both selected in the box and
    // carried in the event. As a command event it can travel up from the list box to the dialog.
    wxCommandEvent ev(wxEVT_LISTBOX_DCLICK, box->GetId());
    ev.SetEventObject(box);
    ev.SetInt(row);
    box->ProcessWindowEvent(ev);
}

std::string stored_pub_ids()
{
    // Reads the stored list and not the rows on screen, so it shows what was really saved. Each id
    // is followed by a space: three keys give "p1 p2 p3 ".
    std::vector<stored_public_key> keys;
    EXPECT_TRUE(setkylist(keys));
    std::string out;
    for (const auto& k : keys)
        out += k.id.utf8_string() + " ";
    return out;
}

} // namespace

TEST(ellky_load1_dialog, load_by_button_and_double_click_exit_and_timeout)
{
    dialogs_fixture f;
    {
        // Emptied first, so that finding "mine" afterwards can only come from this dialog.
        cur_privkey = ell_privkey();
        ellky_load1 dlg(nullptr);
        when_modal([](wxDialog* d) {
            // The first press must leave the dialog open, or the selection and second press would
            // have nothing to act on.
            EXPECT_TRUE(press(d, "ID_BUTTON2")); // nothing selected
            select_row(d, "ID_LISTBOX1", 0);
            EXPECT_TRUE(press(d, "ID_BUTTON2"));
        });
        // 1 means a key was loaded; leaving by the exit button or by timeout gives 0.
        EXPECT_EQ(dlg.ShowModal(), 1);
        EXPECT_TRUE(was_shown("nothing selected!\nDo nothing!"));
        EXPECT_EQ(cur_privkey.id, "mine");
    }
    {
        cur_privkey = ell_privkey();
        ellky_load1 dlg(nullptr);
        when_modal([](wxDialog* d) { double_click(d, "ID_LISTBOX1", 0); });
        EXPECT_EQ(dlg.ShowModal(), 1);
        EXPECT_EQ(cur_privkey.id, "mine");
    }
    {
        cur_privkey = ell_privkey();
        ellky_load1 dlg(nullptr);
        when_modal([](wxDialog* d) { EXPECT_TRUE(press(d, "ID_BUTTON1")); });
        EXPECT_EQ(dlg.ShowModal(), 0);
        // "BSE" is the id a fresh ell_privkey carries, so the exit button loaded nothing.
        EXPECT_EQ(cur_privkey.id, "BSE");
    }
    {
        // No action is queued here, so only the shortened timer can end the dialog.
        key_dialog_timing().private_picker = 50;
        ellky_load1 dlg(nullptr);
        EXPECT_EQ(dlg.ShowModal(), 0);
        EXPECT_TRUE(was_shown("Timeout\nWindow closing."));
        // A picker that times out leaves the session logged in, unlike the manager dialogs tested
        // further down.
        EXPECT_EQ(logged_in, 1);
    }
    EXPECT_EQ(f.store->names(), f.store->four_at_rest());
}

TEST(LoadEllKey_dialog, load_fills_the_record_and_the_timer_closes)
{
    dialogs_fixture f;
    {
        ell_pubkey target;
        LoadEllKey dlg(nullptr, &target);
        when_modal([](wxDialog* d) {
            select_row(d, "key_list", 1);
            EXPECT_TRUE(press(d, "Load"));
        });
        // This picker returns wxID_CANCEL even after a successful load; the caller learns the
        // outcome from the target record. Row 1 gives "p2".
        EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
        EXPECT_EQ(target.id, "p2");
        EXPECT_TRUE(was_shown("new public key accepted"));
    }
    {
        ell_pubkey target;
        LoadEllKey dlg(nullptr, &target);
        when_modal([](wxDialog* d) { double_click(d, "key_list", 2); });
        dlg.ShowModal();
        EXPECT_EQ(target.id, "p3");
    }
    {
        key_dialog_timing().public_picker = 50;
        ell_pubkey target;
        // A marker id, to show that a timeout leaves the caller's record untouched.
        target.id = "before";
        LoadEllKey dlg(nullptr, &target);
        dlg.ShowModal();
        EXPECT_TRUE(was_shown("timeout\nclosing window now"));
        EXPECT_EQ(target.id, "before");
    }
}

TEST(LoadSave_ell_pub_dialog, import_save_and_retrieve)
{
    dialogs_fixture f;
    ellipdomain other;
    other.set_velmor_768_1();
    // The imported file names this second curve, so the curve has to be in the domain list before
    // the import.
    domain_list.add(&other, false);
    temp_dir tray;
    write_bytes(tray.file("k.pell"), "ID_of_key: newkey \nName_of_Keyholder: N \nEllipCurve_Domain_Name: " +
                                         std::string(other.name.utf8_str()) + " \nAx: " + hex(key_point(other).x) +
                                         " \nAy: " + hex(key_point(other).y) + " \n");
    const std::string pell = tray.file("k.pell");
    f.user.file(pell);
    {
        LoadSave_ell_pub dlg(nullptr);
        when_modal([&](wxDialog* d) {
            EXPECT_TRUE(press(d, "Import from File"));
            // The import fills the current key and the id field; storing the key takes the
            // separate save press that follows.
            EXPECT_EQ(cur_pubkey.id, "newkey");
            EXPECT_EQ(wxDynamicCast(find_named(d, "id_field"), wxTextCtrl)->GetValue(), "newkey");
            EXPECT_TRUE(press(d, "Save Locally"));
            EXPECT_TRUE(was_shown("public key saved to \nprotected internal storage!"));
            // The next press opens a picker inside this dialog and blocks until it closes, so the
            // picker's action must be queued beforehand.
            when_modal(
                [](wxDialog* picker) {
                    select_row(picker, "key_list", 0);
                    EXPECT_TRUE(press(picker, "Load"));
                },
                5000, d);
            EXPECT_TRUE(press(d, "Retrieve Locally"));
            // "newkey" was current until now, so "p1" shows that row 0 of the nested picker
            // replaced it.
            EXPECT_EQ(cur_pubkey.id, "p1");
            EXPECT_TRUE(press(d, "Cance/Exit"));
        });
        dlg.ShowModal();
    }
    // The saved key goes to the end of the list, and retrieving p1 did not reorder anything.
    EXPECT_EQ(stored_pub_ids(), "p1 p2 p3 newkey ");
    EXPECT_EQ(f.store->names(), f.store->four_at_rest());
    // The domain list is global; without this the extra curve would stay for later tests.
    domain_list.remove_by_name(other.name);
}

// No button takes a point that no public key may be: the dialog's own import
// and the list manager's import refuse them, and nothing changes.
TEST(public_key_dialogs, refuse_every_point_no_public_key_may_be)
{
    dialogs_fixture f;
    temp_dir tray;
    const std::string pell = tray.file("bad.pell");
    // One answer serves every chooser in the loop, as each round rewrites the same path with
    // another bad point.
    f.user.file(pell, {}, scripted_asker::any_number);
    // Raw cipher bytes, so a rewrite that changes any of them is caught even if the ids still look
    // right.
    const std::string keys_before = f.store->cipher(key_list::public_keys);
    for (const bad_point& b : bad_public_points(cur_domain)) {
        SCOPED_TRACE(b.what);
        write_bytes(pell, pell_bytes("badkey", std::string(cur_domain.name.utf8_str()), b.x, b.y));
        const wxString id_before = cur_pubkey.id;
        // Cleared before each dialog; otherwise a refusal from the previous one would satisfy the
        // next check.
        shown.clear();
        {
            LoadSave_ell_pub dlg(nullptr);
            when_modal([&](wxDialog* d) {
                EXPECT_TRUE(press(d, "Import from File"));
                EXPECT_TRUE(was_shown("will not load!"));
                EXPECT_NE(wxDynamicCast(find_named(d, "id_field"), wxTextCtrl)->GetValue(), "badkey");
                EXPECT_TRUE(press(d, "Cance/Exit"));
            });
            dlg.ShowModal();
        }
        EXPECT_EQ(cur_pubkey.id, id_before);
        shown.clear();
        {
            DeletePubEllky dlg(nullptr);
            when_modal([&](wxDialog* d) {
                // A refused import leaves the manager open, so the exit press still finds its
                // button and the result is 0. A successful import would have closed it with 1.
                EXPECT_TRUE(press(d, "ID_BUTTON3"));
                EXPECT_TRUE(press(d, "ID_BUTTON2"));
            });
            EXPECT_EQ(dlg.ShowModal(), 0);
        }
        EXPECT_TRUE(was_shown("will not")) << testing::PrintToString(shown);
        EXPECT_EQ(stored_pub_ids(), "p1 p2 p3 ");
        EXPECT_EQ(f.store->cipher(key_list::public_keys), keys_before);
    }
}

// A public key list whose header names another cipher is not read as a
// list: the manager's import stops and says so, and the list stays as it is.
TEST(DeletePubEllky_dialog, an_import_over_a_list_that_does_not_read_rewrites_nothing)
{
    dialogs_fixture f;
    temp_dir tray;
    const std::string pell = tray.file("n.pell");
    write_bytes(pell, pell_bytes("n", std::string(cur_domain.name.utf8_str()), hex(key_point(cur_domain).x),
                                 hex(key_point(cur_domain).y)));
    f.user.file(pell);
    const std::string cph = f.store->dir.file(f.store->at_rest(key_list::public_keys));
    std::string edited = read_bytes(cph);
    // Both strings are 15 characters long, so only the cipher's name changes and everything behind
    // it keeps its offset.
    edited.replace(edited.find("algo: G_wrb_8y "), 15, "algo: F_cnt_1d ");
    write_bytes(cph, edited);
    {
        DeletePubEllky dlg(nullptr);
        when_modal([&](wxDialog* d) {
            // The key in the file is an ordinary one on the current curve, so the refusal comes
            // from the list and not from the import.
            EXPECT_TRUE(press(d, "ID_BUTTON3"));
            EXPECT_TRUE(press(d, "ID_BUTTON2"));
        });
        EXPECT_EQ(dlg.ShowModal(), 0);
    }
    EXPECT_TRUE(was_shown("nothing was stored")) << testing::PrintToString(shown);
    // Compared with the edited bytes: the refused import neither repaired nor replaced the list.
    EXPECT_EQ(read_bytes(cph), edited);
    EXPECT_EQ(f.store->names(), f.store->four_at_rest());
}

TEST(DeletePubEllky_dialog, every_button)
{
    dialogs_fixture f;
    temp_dir tray;
    // The cases share one store and run in order, each starting from the list the previous one
    // left. From p1 p2 p3, moving row 1 up gives p2 p1 p3, and moving row 0 down restores it.
    // Sending row 2 to the top gives p3 p1 p2, and sending row 0 to the bottom restores it again.
    // Deleting row 1 then removes p2. Reordering the cases would change every expected list.
    const struct {
        const char* button;
        int row;
        int result;
        const char* after;
    } cases[] = {
        {"ID_BUTTON4", 1, 1, "p2 p1 p3 "}, // up
        {"ID_BUTTON5", 0, 1, "p1 p2 p3 "}, // down, back
        {"ID_BUTTON7", 2, 1, "p3 p1 p2 "}, // top
        {"ID_BUTTON6", 0, 1, "p1 p2 p3 "}, // bottom, back
        {"ID_BUTTON1", 1, 1, "p1 p3 "},    // delete
        {"ID_BUTTON2", 0, 0, "p1 p3 "},    // exit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each case needs a new dialog, because every button in the table closes the one it is
        // pressed in: 1 after a change, 0 for exit.
        DeletePubEllky dlg(nullptr);
        when_modal([&](wxDialog* d) {
            select_row(d, "ID_LISTBOX1", c.row);
            EXPECT_TRUE(press(d, c.button));
        });
        EXPECT_EQ(dlg.ShowModal(), c.result);
        EXPECT_EQ(stored_pub_ids(), c.after);
    }
    // Export leaves the dialog open and the lists as they were.
    const std::string out = tray.file("p3.pell");
    f.user.file(out);
    {
        DeletePubEllky dlg(nullptr);
        when_modal([&](wxDialog* d) {
            // Row 1 is p3 by now, since p2 was deleted above; the suggested file name follows from
            // that id.
            select_row(d, "ID_LISTBOX1", 1);
            EXPECT_TRUE(press(d, "ID_EXP_BUTTON"));
            EXPECT_TRUE(press(d, "ID_BUTTON2"));
        });
        EXPECT_EQ(dlg.ShowModal(), 0);
    }
    // Guards the back() calls below, which need at least one recorded question.
    ASSERT_FALSE(f.user.asked().empty());
    EXPECT_EQ(f.user.asked().back().file.default_name, "p3.pell");
    EXPECT_TRUE(f.user.asked().back().file.save);
    EXPECT_TRUE(file_exists(out));
    // Import of that export under another ID.
    std::string bytes = read_bytes(out);
    // Replaces only the first "p3", which is the key's id. The new id has the same length, and the
    // point stays that of p3.
    bytes.replace(bytes.find("p3"), 2, "p9");
    write_bytes(tray.file("p9.pell"), bytes);
    const std::string in = tray.file("p9.pell");
    f.user.file(in);
    {
        DeletePubEllky dlg(nullptr);
        when_modal([&](wxDialog* d) { EXPECT_TRUE(press(d, "ID_BUTTON3")); });
        // A successful import closes the manager with 1, so no exit press is queued.
        EXPECT_EQ(dlg.ShowModal(), 1);
    }
    EXPECT_EQ(stored_pub_ids(), "p1 p3 p9 ");
    EXPECT_EQ(f.store->names(), f.store->four_at_rest());
}

// A file chooser cancelled in the public-key dialogs says nothing (no
// "malformed key", no "importfile doesn't exist") and changes nothing.
TEST(key_dialogs, a_cancelled_file_chooser_says_nothing)
{
    dialogs_fixture f;
    // An empty path stands for a cancelled chooser. It is given twice, once for each dialog below.
    f.user.file(wxString(), {}, 2); // each chooser below is cancelled
    const wxString before = cur_pubkey.id;
    {
        LoadSave_ell_pub dlg(nullptr);
        when_modal([&](wxDialog* d) {
            // Cleared once the dialog is up, so only messages caused by the cancel are counted.
            shown.clear();
            EXPECT_TRUE(press(d, "Import from File"));
            // The streamed part is evaluated only when the check fails, so front() is never called
            // on an empty list.
            EXPECT_TRUE(shown.empty()) << shown.front();
            EXPECT_TRUE(d->IsModal());
            EXPECT_TRUE(press(d, "Cance/Exit"));
        });
        dlg.ShowModal();
    }
    EXPECT_EQ(cur_pubkey.id, before);
    {
        DeletePubEllky dlg(nullptr);
        when_modal([&](wxDialog* d) {
            shown.clear();
            EXPECT_TRUE(press(d, "ID_BUTTON3"));
            EXPECT_TRUE(shown.empty()) << shown.front();
            // Either behaviour is accepted after a cancel: the exit button is pressed only if the
            // manager is still open.
            if (d->IsModal())
                EXPECT_TRUE(press(d, "ID_BUTTON2"));
        });
        dlg.ShowModal();
    }
    EXPECT_EQ(stored_pub_ids(), "p1 p2 p3 ");
}

TEST(Del_imp_priv_dialog, delete_exit_and_a_cancelled_import)
{
    dialogs_fixture f;
    {
        Del_imp_priv dlg(nullptr);
        when_modal([](wxDialog* d) { EXPECT_TRUE(press(d, "Exit")); });
        EXPECT_EQ(dlg.ShowModal(), 0);
    }
    f.user.file(wxString()); // cancelled
    {
        Del_imp_priv dlg(nullptr);
        when_modal([](wxDialog* d) {
            shown.clear();
            EXPECT_TRUE(press(d, "Import private elliptic key from file"));
            EXPECT_TRUE(shown.empty()) << shown.front(); // a cancel says nothing
            // The same dialog must stay usable after the cancelled import, so the deletion is done
            // in it and not in a new one.
            select_row(d, "key_list", 0);
            EXPECT_TRUE(press(d, "Delete Key"));
        });
        EXPECT_EQ(dlg.ShowModal(), 1);
    }
    // "mine" was the only private key; deleting it leaves the list with the blank content and not
    // an empty file.
    EXPECT_EQ(f.store->plain(key_list::private_keys), blank_list_bytes);
    EXPECT_EQ(f.store->names(), f.store->four_at_rest());
}

TEST(Del_imp_priv_dialog, a_ciph_import_reopens_with_the_new_key)
{
    dialogs_fixture f;
    temp_dir tray;
    // A ".ciph" export as key making writes it.
    longnumber salt(8), key(8), d(8);
    salt.from_hex("00112233445566778899aabbccddeeff");
    ellipdomain dom;
    dom.assign(stretch_domain);
    // The key comes from the passphrase, the salt, the stretch domain and the number 2. The header
    // written below repeats the last three, so the import can derive the same key once it is given
    // the passphrase.
    ASSERT_TRUE(kyprep(key, "export words", &salt, &dom, 2, unsigned(login_key_length), false));
    d.from_hex("fedcba9876543210fedcba9876543210");
    // The number is enciphered by itself first, and the whole body is then locked with the same
    // key, so the import has two layers to undo.
    ASSERT_TRUE(d.lonu_encipher(key, "Tolvas_o5"));
    const std::string body = tray.file("body.prv");
    write_bytes(body, "id: imported \nfullnam: New_Holder \ndomnam: " + std::string(cur_domain.name.utf8_str()) +
                          " \nd: " + hex(d) + " \n");
    ASSERT_TRUE(lock_file(body, key, "Tolvas_o5", 0));
    // The header is plain text up to its end mark, and the locked body follows directly. lock_file
    // left that body under the old name with "_o5" added.
    write_bytes(tray.file("new.ciph"), "salt: " + hex(salt) + " \nalgo: Tolvas_o5 \nstretch: 2 " +
                                           std::string(stretch_domain.name.utf8_str()) + " \nend_header_info::" +
                                           read_bytes(body + "_o5"));
    const std::string path = tray.file("new.ciph");
    // The passphrase must be the one given to kyprep above, or the derived key would not open the
    // body.
    f.user.file(path, "Choose a file to import").passphrase("export words", "Passphrase Dialog");
    {
        Del_imp_priv dlg(nullptr);
        when_modal([](wxDialog* d) { EXPECT_TRUE(press(d, "Import private elliptic key from file")); });
        EXPECT_EQ(dlg.ShowModal(), 1);
        EXPECT_TRUE(was_shown("Private key securely stored\n in internal storage"));
    }
    // Exactly two questions, the file first and then the passphrase, so index 0 below is the
    // chooser.
    ASSERT_EQ(f.user.asked().size(), 2u);
    EXPECT_EQ(f.user.asked()[0].file.wildcard,
              "salted&stretched (*.ciph)|*.ciph|o5 encoded nude(*.prv_o5)|*.prv_o5");
    {
        Del_imp_priv dlg(nullptr);
        wxArrayString rows;
        when_modal([&](wxDialog* d) {
            // Copied while the dialog is open. A new dialog is used so that the rows come from the
            // stored list.
            rows = wxDynamicCast(find_named(d, "key_list"), wxListBox)->GetStrings();
            EXPECT_TRUE(press(d, "Exit"));
        });
        EXPECT_EQ(dlg.ShowModal(), 0);
        ASSERT_EQ(rows.size(), 2u);
        // Row 0 is still "mine"; a row shows the id, two spaces and the holder's name.
        EXPECT_EQ(rows[1], "imported  New_Holder");
    }
    // The picker then loads it.
    {
        ellky_load1 dlg(nullptr);
        when_modal([](wxDialog* d) { double_click(d, "ID_LISTBOX1", 1); });
        EXPECT_EQ(dlg.ShowModal(), 1);
        EXPECT_EQ(cur_privkey.id, "imported");
        longnumber want(8);
        want.from_hex("fedcba9876543210fedcba9876543210");
        // Zero means equal: the number went from the export's key into the store's own protection
        // and came back as the plain value that was exported.
        EXPECT_EQ(cur_privkey.d.compare(want), 0);
    }
    EXPECT_EQ(f.store->names(), f.store->four_at_rest());
}

TEST(manager_timers, nostop_holds_during_a_nested_question_and_the_21st_tick_disarms)
{
    dialogs_fixture f;
    // A period this short lets a manager reach its limit of 21 ticks in a fraction of a second.
    key_dialog_timing().manager = 5;
    {
        // The passphrase question outlasts many ticks; the dialog stays.
        temp_dir tray;
        // The content cannot be imported, so the dialog is still open after the passphrase is
        // given and its tick count can be examined.
        write_bytes(tray.file("x.prv_o5"), "not an export");
        const std::string path = tray.file("x.prv_o5");
        f.user.file(path);
        f.user.passphrase("pw").when_asked([] {
            // The question lasts 400 ms at a tick period of 5, so about 80 ticks could fall due,
            // far more than the limit. Yield lets the timer events through meanwhile, as a real
            // open question would.
            const wxLongLong until = wxGetLocalTimeMillis() + 400;
            while (wxGetLocalTimeMillis() < until) {
                wxTheApp->Yield(true);
                wxMilliSleep(2);
            }
        });
        Del_imp_priv dlg(nullptr);
        int ticks_after = 0;
        when_modal([&](wxDialog* d) {
            EXPECT_TRUE(press(d, "Import private elliptic key from file"));
            // Read straight after the import press. More than 20 ticks with the dialog still modal
            // shows that the limit does not close it while a question is open.
            ticks_after = dlg.idle_ticks;
            EXPECT_TRUE(d->IsModal());
            EXPECT_TRUE(press(d, "Exit"));
        });
        EXPECT_EQ(dlg.ShowModal(), 0);
        EXPECT_GT(ticks_after, 20);
        EXPECT_EQ(logged_in, 1);
    }
    {
        DeletePubEllky dlg(nullptr);
        // Nothing is queued, so the idle timer itself ends the dialog and logs the session out.
        EXPECT_EQ(dlg.ShowModal(), 0);
        EXPECT_GE(dlg.idle_ticks, 21);
        EXPECT_EQ(logged_in, 0);
    }
    // The previous dialog ended the session. Without logging in again, finding 0 after the next
    // one would prove nothing.
    logged_in = 1;
    last_activity_time = session_now();
    {
        Del_imp_priv dlg(nullptr);
        EXPECT_EQ(dlg.ShowModal(), 0);
        EXPECT_EQ(dlg.idle_ticks, 21);
        EXPECT_EQ(logged_in, 0);
    }
}

TEST(key_dialog_openers, exit_returns_zero)
{
    dialogs_fixture f;
    // Each opener creates its own dialog and blocks, so its exit press is queued just before the
    // call.
    when_modal([](wxDialog* d) { EXPECT_TRUE(press(d, "Exit")); });
    EXPECT_EQ(open_edit_privkey_list(nullptr), 0);
    when_modal([](wxDialog* d) { EXPECT_TRUE(press(d, "ID_BUTTON2")); });
    EXPECT_EQ(open_edit_pubkey_list(nullptr), 0);
    when_modal([](wxDialog* d) { EXPECT_TRUE(press(d, "Cance/Exit")); });
    // The load and save dialog reports its exit as wxID_CANCEL, where the two list managers return
    // 0.
    EXPECT_EQ(open_load_save_public(nullptr), wxID_CANCEL);
}
