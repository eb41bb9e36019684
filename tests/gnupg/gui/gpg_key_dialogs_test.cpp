// The private- and public-key management dialogs and the key-generation
// dialog, pressed through their named buttons (GnuPG 1.4 and 2.2; the
// key-generation choices through a recording key maker).
#include "ecc/globals.h"
#include "gnupg/dialogs/gnupg_sign.h"
#include "gnupg/dialogs/gpg_add_pub.h"
#include "gnupg/dialogs/gpg_manag_priv.h"
#include "gnupg/dialogs/gpg_new_key_dialog.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_key_steps.h"
#include "gnupg/gpg_keycmds.h"
#include "tests/gnupg/gui/gpg_dialog_fixture.h"
#include "tests/support/gui_util.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;

namespace {

// The fixture adds nothing of its own: it gives these tests their own suite name on top of
// gpg_dialogs, whose members (dir, user, notes, f() and the helpers) the test bodies use directly.
class gpg_key_dialogs : public gpg_dialogs {};

// Each TEST_P below runs once for parameter 0 and once for 1, and the lambda turns that number
// into a readable suffix, so 0 ends in "gnupg1" and 1 in "gnupg2".
INSTANTIATE_TEST_SUITE_P(both, gpg_key_dialogs, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param ? "gnupg2" : "gnupg1"; });

// Goes through c_str(), so text after an embedded zero byte is dropped; bytes that are not valid
// UTF-8 give an empty string.
wxString wx(const std::string& s)
{
    return wxString::FromUTF8(s.c_str());
}

// Runs the body with the working folder set to dir.
struct in_folder {
    // Initialised before the constructor body changes the folder, so it holds the folder to go
    // back to.
    std::string old;
    explicit in_folder(const std::string& dir) : old(fs::current_path().string()) { fs::current_path(dir); }
    // Runs on an early return from a failed ASSERT too. The working folder belongs to the whole
    // process, so a leftover change would reach the tests that follow.
    ~in_folder() { fs::current_path(old); }
};

// Stands in for the real key maker while it lives: every request is appended to seen and answered
// with answer. The installed lambda holds this, so the object must stay where it is until its
// destructor takes the lambda out again.
struct recorded_request {
    std::vector<gpg_key_request> seen;
    // Read at the time of each call, so a test can switch from failure to success between two
    // dialogs.
    bool answer = false;
    recorded_request()
    {
        set_gpg_key_maker([this](const gpg_key_request& r) {
            seen.push_back(r);
            return answer;
        });
    }
    ~recorded_request() { set_gpg_key_maker(nullptr); }
};

// Sets only the four text fields. The comment, algorithm, length and validity keep whatever the
// dialog has, which lets the callers test the presets or change single choices afterwards.
void fill_key_form(wxDialog* d, const wxString& name, const wxString& pass1, const wxString& pass2)
{
    text_of(d, "name")->SetValue(name);
    text_of(d, "email")->SetValue("dora@example.org");
    text_of(d, "passphrase")->SetValue(pass1);
    text_of(d, "passphrase_again")->SetValue(pass2);
}

} // namespace

TEST(gpg_new_keyDialog, presets_mismatch_refusals_and_cancel)
{
    recorded_messages rec;
    recorded_request maker;
    {
        // One dialog serves the whole block: the refused presses come first, without a modal loop,
        // and the same object is then shown modally, so its presets have to survive the refusals.
        gpg_new_keyDialog dlg(nullptr);
        EXPECT_EQ(wxDynamicCast(find_named(&dlg, "algorithm"), wxChoice)->GetStringSelection(), "RSA");
        EXPECT_EQ(wxDynamicCast(find_named(&dlg, "keylength"), wxChoice)->GetStringSelection(), "3072");
        auto* years = wxDynamicCast(find_named(&dlg, "validity"), wxSlider);
        EXPECT_EQ(years->GetValue(), 5);
        EXPECT_EQ(years->GetMin(), 1);
        EXPECT_EQ(years->GetMax(), 20);
        EXPECT_TRUE(text_of(&dlg, "passphrase")->HasFlag(wxTE_PASSWORD));
        EXPECT_TRUE(text_of(&dlg, "passphrase_again")->HasFlag(wxTE_PASSWORD));

        // A mismatch (a trailing blank is one) empties both fields and stays open.
        fill_key_form(&dlg, "Dora Test", "pass words", "pass words ");
        press(&dlg, "make");
        EXPECT_EQ(rec.notes.back().text, "Passphrases don't match!\n enter anew.");
        EXPECT_EQ(rec.notes.back().seconds, 2);
        EXPECT_TRUE(text_of(&dlg, "passphrase")->GetValue().empty());
        EXPECT_TRUE(text_of(&dlg, "passphrase_again")->GetValue().empty());
        EXPECT_EQ(text_of(&dlg, "name")->GetValue(), "Dora Test");
        // Control characters and an empty passphrase: a message, still open.
        fill_key_form(&dlg, "Dora\tTest", "pw", "pw");
        press(&dlg, "make");
        EXPECT_TRUE(rec.notes.back().text.Contains("control characters"));
        fill_key_form(&dlg, "Dora Test", "", "");
        press(&dlg, "make");
        EXPECT_EQ(rec.notes.back().text, "A new key needs a passphrase!");
        // None of the three refused presses above got as far as the key maker.
        EXPECT_TRUE(maker.seen.empty());

        // The presets reach the key maker; its failure ends the dialog with 0.
        when_modal([](wxDialog* d) {
            fill_key_form(d, "Dora Test", "dora pass", "dora pass");
            press(d, "make");
        });
        // ShowModal blocks until the dialog ends, so the hook that fills and presses has to be
        // registered before it. The recorder still answers false here, hence the 0.
        EXPECT_EQ(dlg.ShowModal(), 0);
        ASSERT_EQ(maker.seen.size(), 1u);
        EXPECT_EQ(maker.seen[0].algo, "RSA");
        EXPECT_EQ(maker.seen[0].length, "3072");
        // The expiry is the slider value with "y" appended: the preset 5 becomes "5y", and 20 in
        // the next block becomes "20y".
        EXPECT_EQ(maker.seen[0].expiry, "5y");
        EXPECT_EQ(maker.seen[0].name, "Dora Test");
        EXPECT_EQ(maker.seen[0].email, "dora@example.org");
        EXPECT_TRUE(maker.seen[0].comment.empty());
    }
    {
        // Other choices, and a made key ends it with 1.
        maker.answer = true;
        // A fresh dialog, but the same recorder: its list goes on growing, so this request is the
        // second entry, seen[1].
        gpg_new_keyDialog dlg(nullptr);
        when_modal([](wxDialog* d) {
            fill_key_form(d, "Erin", "e pass", "e pass");
            // Index 1 of the algorithm list is DSA, and index 0 of the length list is 1024, as the
            // checks on seen[1] show.
            wxDynamicCast(find_named(d, "algorithm"), wxChoice)->SetSelection(1);
            wxDynamicCast(find_named(d, "keylength"), wxChoice)->SetSelection(0);
            wxDynamicCast(find_named(d, "validity"), wxSlider)->SetValue(20);
            press(d, "make");
        });
        EXPECT_EQ(dlg.ShowModal(), 1);
        ASSERT_EQ(maker.seen.size(), 2u);
        EXPECT_EQ(maker.seen[1].algo, "DSA");
        EXPECT_EQ(maker.seen[1].length, "1024");
        EXPECT_EQ(maker.seen[1].expiry, "20y");
    }
    // "Cancel/Exit" and the close box never ask for a key.
    for (bool by_close_box : {false, true}) {
        gpg_new_keyDialog dlg(nullptr);
        when_modal([by_close_box](wxDialog* d) {
            // The form is filled validly, with matching passphrases, so that a wrongly accepted
            // exit would show up as a third request.
            fill_key_form(d, "Fay", "f", "f");
            if (by_close_box)
                close_box(d);
            else
                press(d, "cancel");
        });
        // The two ways out differ in their result: the button gives 0, the close box wxID_CANCEL.
        EXPECT_EQ(dlg.ShowModal(), by_close_box ? wxID_CANCEL : 0);
    }
    EXPECT_EQ(maker.seen.size(), 2u);
}

TEST_P(gpg_key_dialogs, private_keys_select_delete_export_import_and_make)
{
    key_tray_dir = wx(dir.path()) + "/";
    // Set before the dialog is built, to show that a remembered row is not preselected in the
    // list, and that leaving without a choice does not alter it.
    sel_priv_index = 1;
    gpg_manag_priv dlg(nullptr);
    wxListBox* list = list_of(&dlg);
    ASSERT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(list->GetString(0), priv_keylines[0]);
    wxString kept = sel_priv_keyid;

    // Leaving without a row keeps the selection; with a row publishes it.
    when_modal([](wxDialog* d) { press(d, "ID_BUTTON1"); });
    // The result is 1 whether or not a row was chosen, so a caller can't tell the two cases apart
    // by it; the sel_priv globals carry the choice.
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(sel_priv_index, 1);
    EXPECT_EQ(sel_priv_keyid, kept);
    when_modal([](wxDialog* d) {
        list_of(d)->SetSelection(2);
        press(d, "ID_BUTTON4");
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(sel_priv_index, 2);
    EXPECT_EQ(sel_priv_keyid, priv_keyids[2]);
    when_modal([](wxDialog* d) { double_click(list_of(d), 0); });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(sel_priv_index, 0);

    // Export: the display line with "_" for blanks, in the key tray.
    list->SetSelection(list->FindString(priv_keylines[index_of_key(priv_keyids, f().bob.id)]));
    wxString bob_line = priv_keylines[index_of_key(priv_keyids, f().bob.id)];
    std::string exported = dir.file("bob.asc");
    // The answer for the file dialog is queued before the press, because the button handler opens
    // that dialog while press is still running.
    user->file(wx(exported));
    {
        // The typist lives only for this export. No number of prompts is checked here, unlike in
        // the certifying step of the public-key test.
        pw_typist typist(f().bob.passphrase);
        press(&dlg, "ID_BUTTON5");
    }
    wxString proposal = bob_line + ".asc";
    // Replaces every blank, not just the first, so a line "a b c" would be proposed as
    // "a_b_c.asc".
    proposal.Replace(" ", "_");
    EXPECT_EQ(user->asked().back().file.default_name, proposal);
    EXPECT_EQ(user->asked().back().file.folder, key_tray_dir);
    EXPECT_TRUE(user->asked().back().file.save);
    EXPECT_NE(read_bytes(exported).find("PRIVATE KEY BLOCK"), std::string::npos);

    // Delete with no row, then bob: the refilled list has its first row selected.
    list->SetSelection(wxNOT_FOUND);
    notes.clear();
    press(&dlg, "ID_BUTTON3");
    EXPECT_TRUE(shown("No key selected!"));
    // Bob's index is taken before the delete, because the key arrays are refilled by it and the
    // old position can't be looked up afterwards.
    int bob = index_of_key(priv_keyids, f().bob.id);
    list->SetSelection(bob);
    press(&dlg, "ID_BUTTON3");
    ASSERT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(list->GetSelection(), 0);
    // The global keeps the row that was deleted, independently of the list, which now highlights
    // row 0.
    EXPECT_EQ(sel_priv_index, bob);
    EXPECT_EQ(index_of_key(priv_keyids, f().bob.id), -1);

    // Import the exported key again: the last row is selected.
    user->file(wxString()); // cancelled: nothing
    press(&dlg, "ID_BUTTON6");
    user->file(wx(dir.file("nothing.asc")));
    // Cleared so that shown() can only match a message from the press that follows.
    notes.clear();
    press(&dlg, "ID_BUTTON6");
    EXPECT_TRUE(shown("Signature file does not exist"));
    user->file(wx(exported));
    press(&dlg, "ID_BUTTON6");
    EXPECT_EQ(user->asked().back().text, "Select a private key file");
    EXPECT_EQ(user->asked().back().file.wildcard, "asc file (*.asc)|*.asc|all files(*.*)|*.*");
    ASSERT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(list->GetSelection(), 2);
    EXPECT_GE(index_of_key(priv_keyids, f().bob.id), 0);

    // A real RSA 1024 key through "Make new": it is listed, the first row selected.
    when_modal([](wxDialog* d) {
        fill_key_form(d, "Dora Test", "dora pass", "dora pass");
        // Index 0 is 1024 bits; the algorithm stays at its RSA preset.
        wxDynamicCast(find_named(d, "keylength"), wxChoice)->SetSelection(0);
        press(d, "make");
    });
    // The button opens the key-generation dialog inside this call, so the hook above must already
    // be waiting for it.
    press(&dlg, "ID_BUTTON2");
    ASSERT_EQ(list->GetCount(), 4u);
    EXPECT_EQ(list->GetSelection(), 0);
    bool listed = false;
    // The new key's id isn't known beforehand, so it is looked for by user id, length and
    // algorithm at any position.
    for (size_t i = 0; i < priv_keylines.GetCount(); ++i)
        if (priv_uids[i] == "Dora Test <dora@example.org>" && priv_keylens[i] == "1024" && priv_algos[i] == "RSA")
            listed = true;
    EXPECT_TRUE(listed);
    when_modal([](wxDialog* d) { close_box(d); });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
}

TEST_P(gpg_key_dialogs, private_dialog_refuses_the_last_key_and_a_stale_selection_signs_nothing)
{
    gpg_manag_priv dlg(nullptr);
    wxListBox* list = list_of(&dlg);
    // Delete down to one key; the last is refused.
    for (const test_key* k : {&f().bob, &f().mallory}) {
        // The index is looked up anew in each round, since deleting bob moves the keys behind him
        // up.
        list->SetSelection(index_of_key(priv_keyids, k->id));
        press(&dlg, "ID_BUTTON3");
    }
    ASSERT_EQ(list->GetCount(), 1u);
    // Mallory was deleted from row 1 of two. With one key left there is no entry 1 to read an id
    // from, so the id of the deleted key stays in the global.
    EXPECT_EQ(sel_priv_keyid, f().mallory.id); // no key at the old row any more
    // The signing dialog finds the remembered row gone: no key shown.
    {
        gnupg_sign sign(nullptr);
        // Building the signing dialog leaves the stale index at 1 and shows empty fields instead
        // of falling back to row 0.
        EXPECT_EQ(sel_priv_index, 1);
        EXPECT_TRUE(text_of(&sign, "keyid")->GetValue().empty());
        EXPECT_TRUE(text_of(&sign, "keyinfo")->GetValue().empty());
    }
    notes.clear();
    list->SetSelection(0);
    press(&dlg, "ID_BUTTON3");
    EXPECT_TRUE(shown("will not delete last private key!"));
    EXPECT_EQ(list->GetCount(), 1u);

    switch_to_new_home();
    notes.clear();
    gpg_manag_priv empty(nullptr);
    EXPECT_TRUE(shown("No private Key present!\nPlease Create one using GnuPG directly first.\nAborting!"));
    // No modal hook is registered: the constructor has already reported the lack of keys, and
    // ShowModal has to return by itself.
    EXPECT_EQ(empty.ShowModal(), wxID_CANCEL);
}

TEST_P(gpg_key_dialogs, public_keys_select_delete_import_paste_sign_export)
{
    key_tray_dir = wx(dir.path()) + "/";
    std::string work = dir.file("work");
    fs::create_directory(work);
    // The folder must exist before this line, as changing to a missing one throws.
    in_folder cwd(work);
    sel_pub_index = 0;
    gpg_add_pub dlg(nullptr);
    wxListBox* list = list_of(&dlg);
    ASSERT_EQ(list->GetCount(), 4u);
    EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
    int carol = index_of_key(pub_keyids, f().carol.id);
    ASSERT_GE(carol, 0);

    when_modal([](wxDialog* d) { press(d, "ID_BUTTON1"); });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(sel_pub_index, 0);
    when_modal([carol](wxDialog* d) { double_click(list_of(d), carol); });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(sel_pub_keyid, f().carol.id);

    // Export carol; the proposal is the display line, a path it is not.
    std::string exported = dir.file("carol.asc");
    // The index found at the start still holds, because nothing has been deleted or imported so
    // far.
    list->SetSelection(carol);
    user->file(wx(exported));
    press(&dlg, "ID_BUTTON5");
    EXPECT_EQ(user->asked().back().file.default_name, gpg_export_proposal(pub_keylines[carol]));
    EXPECT_TRUE(user->asked().back().file.default_name.EndsWith(".asc"));
    EXPECT_EQ(user->asked().back().file.folder, key_tray_dir);
    // Kept in memory as well as on disk: the file feeds the import, and this text feeds the paste
    // further down.
    std::string armoured = read_bytes(exported);
    ASSERT_NE(armoured.find("PUBLIC KEY BLOCK"), std::string::npos);

    // Refused deletes: a key with a private part; with no row.
    notes.clear();
    // Mallory has a private key in the ring, which blocks the delete; carol has none and can be
    // deleted.
    list->SetSelection(index_of_key(pub_keyids, f().mallory.id));
    press(&dlg, "ID_BUTTON4");
    EXPECT_TRUE(shown("will not delete,\nprivate key associated!"));
    list->SetSelection(wxNOT_FOUND);
    press(&dlg, "ID_BUTTON4");
    EXPECT_TRUE(shown("No key selected!"));
    EXPECT_EQ(list->GetCount(), 4u);

    // Needs carol present among four keys, and looks up her row each time since an import may have
    // moved it. A failed ASSERT in here leaves only the lambda, not the test.
    auto delete_carol = [&] {
        list->SetSelection(index_of_key(pub_keyids, f().carol.id));
        press(&dlg, "ID_BUTTON4");
        ASSERT_EQ(list->GetCount(), 3u);
        // Unlike the private-key dialog, which selects its first row after a delete, this one ends
        // with no selection.
        EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
    };
    delete_carol();
    // From the file: the last row selected.
    user->file(wx(exported));
    press(&dlg, "ID_BUTTON2");
    EXPECT_EQ(user->asked().back().text, "Select a public key file");
    ASSERT_EQ(list->GetCount(), 4u);
    EXPECT_EQ(list->GetSelection(), 3);

    // Pasted: 2,000 lines are taken, through GnuPG's standard input only.
    delete_carol();
    wxString text = wx(armoured);
    int lines = gpg_paste_line_count(text);
    ASSERT_LT(lines, 2000);
    // Pads with empty lines up to exactly the limit: an armoured key of 30 lines would get 1,970
    // more. The key itself is unchanged.
    for (int i = lines; i < 2000; ++i)
        text += "\n";
    ASSERT_EQ(gpg_paste_line_count(text), 2000);
    // A decoy with the name a temporary import file might use. It must keep its content, and the
    // entry count below shows that nothing else was left in the working folder.
    write_bytes(work + "/tmp_imp.asc", "a file of the user's");
    text_of(&dlg, "ID_TEXTCTRL2")->SetValue(text);
    press(&dlg, "ID_BUTTON3");
    ASSERT_EQ(list->GetCount(), 4u);
    EXPECT_EQ(list->GetSelection(), 3);
    EXPECT_EQ(read_bytes(work + "/tmp_imp.asc"), "a file of the user's");
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1);
    // 2,001 lines are refused; the same key again fails.
    notes.clear();
    text_of(&dlg, "ID_TEXTCTRL2")->SetValue(text + "\n");
    press(&dlg, "ID_BUTTON3");
    // Exactly one note: the paste is turned down before any import message can appear.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "are you nuts!\nmore than 2000 lines!!!\naborting");
    EXPECT_EQ(notes[0].seconds, 5);
    // Back to 2,000 lines, so the limit no longer applies and the failure comes from the key being
    // in the ring already.
    text_of(&dlg, "ID_TEXTCTRL2")->SetValue(text);
    press(&dlg, "ID_BUTTON3");
    EXPECT_TRUE(shown("public key already in GnuPG"));
    EXPECT_EQ(notes.back().text, "Import failed!");

    // Certify carol with the selected private key.
    sel_priv_keyid = f().alice.id;
    // The private key to sign with comes from the global set above, the key to be signed from the
    // selected row.
    list->SetSelection(index_of_key(pub_keyids, f().carol.id));
    notes.clear();
    {
        pw_typist typist(f().alice.passphrase);
        press(&dlg, "ID_BUTTON6");
        // At least one prompt must have come, so the signature was not made without asking for the
        // passphrase.
        EXPECT_GE(typist.times, 1);
    }
    EXPECT_TRUE(shown("Public key signed"));
    // Asks for the certification itself, since the success message alone would not prove it.
    EXPECT_TRUE(gpg_key_certified_by(f().carol.id, f().alice.id));
    when_modal([](wxDialog* d) { close_box(d); });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);

    switch_to_new_home();
    notes.clear();
    gpg_add_pub empty(nullptr);
    EXPECT_TRUE(shown("No public key present!\nPlease create a first one using GnuPG directly.\nAborting!"));
    // With no keys this dialog returns 0 on its own, where the private-key dialog returns
    // wxID_CANCEL.
    EXPECT_EQ(empty.ShowModal(), 0);
}
