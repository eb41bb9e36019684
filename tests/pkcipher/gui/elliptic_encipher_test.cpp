// elliptic_encipher under Xvfb: built, filled through its hooks and drops,
// and its named buttons pressed. Messages are recorded instead of shown.
#include "core/messages.h"
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "keystore/globals.h"
#include "pkcipher/dialogs/elliptic_encipher.h"
#include "pkcipher/pk_questions.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/pkcipher/pk_test_util.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

namespace {

bool was_shown(const std::string& line)
{
    return message_log::has(line);
}

// A missing control gives "<no field>", so it cannot pass for an empty field.
wxString field(wxWindow* d, const char* name)
{
    auto* f = dynamic_cast<wxTextCtrl*>(find_named(d, name));
    return f ? f->GetValue() : wxString("<no field>");
}

// -99 stands for a missing control and stays distinct from the -1 that wxChoice gives when nothing
// is selected.
int selection(wxWindow* d)
{
    auto* c = dynamic_cast<wxChoice*>(find_named(d, "ID_CHOICE1"));
    return c ? c->GetSelection() : -99;
}

void drop(wxWindow* target, const std::vector<wxString>& names)
{
    auto* files = new wxString[names.size()]; // the event owns the array
    for (size_t i = 0; i < names.size(); ++i)
        files[i] = names[i];
    wxDropFilesEvent event(wxEVT_DROP_FILES, int(names.size()), files);
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
}

std::string hex(longnumber& v)
{
    wxString s;
    v.to_hex(s, 0);
    return std::string(s.utf8_str());
}

// The dialog reads its presets, key and folders from globals, so SetUp brings them to a known
// state before a test builds a dialog. A test that wants another preset must set it before
// constructing elliptic_encipher.
class EncipherDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_.emplace(true);
        reset_pk_seams();
        // Until a test answers them, questions are refused rather than shown.
        pk_seams().cap_question = [](wxWindow*, const wxString&, wxString& k, bool&) {
            k.clear();
            return 0;
        };
        // A login and fresh activity let the session guard in the constructor pass without asking.
        logged_in = 1;
        last_activity_time = session_now();
        // A default-constructed key is the placeholder with the id "Trivial", which several tests
        // expect to find again after a cancel.
        cur_pubkey = ell_pubkey();
        default_pubkey_name = "empty";
        default_cipher_index = -1;
        last_cipher_dir.clear();
        // The recipient is made on the current domain and keeps its private half, so that
        // restore_for_test can open what the dialog writes.
        who_ = make_recipient(cur_domain, "bob_01");
        pell_ = dir_.file("bob.pell");
        // Five labelled lines: id, holder, domain, Ax and Ay. The import test drops the last one
        // to get a file that must be refused.
        write_bytes(pell_, "ID_of_key: bob_01 \nName_of_Keyholder: Bob \nEllipCurve_Domain_Name: p256r1 \nAx: " +
                               hex(who_.pub.a.x) + " \nAy: " + hex(who_.pub.a.y) + " \n");
    }
    void TearDown() override
    {
        reset_pk_seams();
        log_.reset();
        cur_pubkey = ell_pubkey();
        default_cipher_index = -1;
        logged_in = 0;
        // A failed guard can leave a request to quit behind, and that would carry over into the
        // next test.
        quit_requested = 0;
    }
    // The next file question's answer ("": Cancel).
    void choose(const std::string& path, int times = 1) { user_.file(wxString(path), {}, times); }

    scripted_asker user_;

    temp_dir dir_;
    test_recipient who_;
    std::string pell_;
    std::optional<message_log> log_; // the messages, recorded
};

} // namespace

// The setting's index is not the position in the list. Index 0 selects entry 3 and index 6 selects
// entry 0, while -1 and 12 fall outside the settings and both give entry 5.
TEST_F(EncipherDialog, CipherPresets)
{
    struct tcase { int index, entry; };
    for (const tcase c : {tcase{-1, 5}, tcase{0, 3}, tcase{6, 0}, tcase{2, 8}, tcase{8, 9}, tcase{12, 5}}) {
        default_cipher_index = c.index;
        elliptic_encipher d(nullptr);
        EXPECT_EQ(selection(&d), c.entry) << c.index;
        // Entry 1 must not be preset by any index in the table.
        EXPECT_NE(selection(&d), 1);
    }
    elliptic_encipher d(nullptr);
    EXPECT_FALSE(dynamic_cast<wxCheckBox*>(find_named(&d, "ID_NADABOX"))->GetValue());
    // This field shows the key's domain and is not open to typing.
    EXPECT_FALSE(find_named(&d, "ID_TEXTCTRL7")->IsEnabled());
}

TEST_F(EncipherDialog, FailedDefaultKeyShowsPlaceholder)
{
    default_pubkey_name = "nobody_stored";
    elliptic_encipher d(nullptr);
    EXPECT_TRUE(was_shown("T5:Could not load default public key!"));
    // The name that failed is dropped, so the next dialog does not try the same missing key again.
    EXPECT_EQ(default_pubkey_name, "empty");
    EXPECT_EQ(field(&d, "ID_TEXTCTRL2"), "Trivial");
    EXPECT_EQ(field(&d, "ID_TEXTCTRL3"), "Do_not_use_this_Trivial_Key");
    EXPECT_EQ(field(&d, "ID_TEXTCTRL7"), "empty");
    // The placeholder's x coordinate is that of cur_domain.d0, so the expected text is taken from
    // the domain and not written out.
    wxString gx;
    cur_domain.d0.x.to_hex(gx, 0);
    EXPECT_EQ(field(&d, "ID_TEXTCTRL4"), gx);
}

TEST_F(EncipherDialog, FailedGuardLoadsNoKey)
{
    logged_in = 0;
    // The login question is answered with a refusal, which keeps the guard from logging in again
    // and passing.
    set_login_dialog([] { return 0; });
    default_pubkey_name = "nobody_stored";
    elliptic_encipher d(nullptr);
    set_login_dialog(nullptr);
    EXPECT_FALSE(was_shown("T5:Could not load default public key!"));
    // In the test above a failed load turns this same name into "empty". Finding it unchanged
    // shows that no load was tried.
    EXPECT_EQ(default_pubkey_name, "nobody_stored");
    EXPECT_EQ(field(&d, "ID_TEXTCTRL2"), "Trivial");
}

TEST_F(EncipherDialog, DropsOfTwoFilesOrAFolderAreRejected)
{
    write_bytes(dir_.file("a.txt"), "a");
    write_bytes(dir_.file("b.txt"), "b");
    elliptic_encipher d(nullptr);
    wxWindow* f = find_named(&d, "ID_TEXTCTRL1");
    // The output field is noted before the drops, since a rejected one must leave it as it was
    // along with the input field and the remembered folder.
    const wxString out_before = field(&d, "ID_TEXTCTRL6");
    drop(f, {dir_.file("a.txt"), dir_.file("b.txt")});
    EXPECT_TRUE(was_shown("T3:Can only enter single filename here.\nDrop rejected!"));
    // A folder exists but is not a file, so it gets the same message as a missing path.
    drop(f, {dir_.path()});
    EXPECT_TRUE(was_shown("T5:File does not exist\nDrop rejected!"));
    EXPECT_EQ(field(&d, "ID_TEXTCTRL1"), "");
    EXPECT_EQ(field(&d, "ID_TEXTCTRL6"), out_before);
    EXPECT_TRUE(last_cipher_dir.empty());

    drop(f, {dir_.file("a.txt")});
    EXPECT_EQ(field(&d, "ID_TEXTCTRL1"), wxString(dir_.file("a.txt")));
    EXPECT_EQ(d.plain_file, wxString(dir_.file("a.txt")));
    EXPECT_EQ(last_cipher_dir, wxString(dir_.path()));
    const wxString proposed = field(&d, "ID_TEXTCTRL6");
    EXPECT_TRUE(proposed.StartsWith(wxString(dir_.path() + "/")));
    // 13 is the slash plus a random name of at most 12 characters.
    EXPECT_LE(proposed.length(), dir_.path().size() + 13);
}

TEST_F(EncipherDialog, SelectFileAndCancel)
{
    write_bytes(dir_.file("r.pdf"), "r");
    // last_cipher_dir is empty at this point, so the selector has to start in cryptpath.
    cryptpath = dir_.path();
    elliptic_encipher d(nullptr);
    choose("");
    // Leaves out whatever the constructor said, so that an empty list speaks for the cancel alone.
    message_log::clear();
    EXPECT_TRUE(press(&d, "ID_BUTTON1"));
    EXPECT_TRUE(message_log::lines().empty()) << message_log::lines().front(); // a cancel says nothing
    ASSERT_EQ(user_.asked().size(), 1u);
    EXPECT_EQ(user_.asked()[0].file.folder, wxString(dir_.path()));
    // The same answer is queued twice, because the second press below must ask again to get
    // another name.
    choose(dir_.file("r.pdf"), 2);
    EXPECT_TRUE(press(&d, "ID_BUTTON1"));
    EXPECT_EQ(field(&d, "ID_TEXTCTRL1"), wxString(dir_.file("r.pdf")));
    EXPECT_EQ(last_cipher_dir, wxString(dir_.path()));
    const wxString first = field(&d, "ID_TEXTCTRL6");
    EXPECT_TRUE(press(&d, "ID_BUTTON1"));
    EXPECT_NE(field(&d, "ID_TEXTCTRL6"), first); // a new random name each time
    // TearDown does not reset cryptpath, so it is emptied here before the temporary folder goes
    // away.
    cryptpath.clear();
}

TEST_F(EncipherDialog, PellImportCases)
{
    elliptic_encipher d(nullptr);
    // Cancelled selector: the key store's notice, the key as it was.
    choose("");
    EXPECT_TRUE(press(&d, "ID_BUTTON3"));
    EXPECT_TRUE(was_shown("N:File not present!"));
    EXPECT_EQ(field(&d, "ID_TEXTCTRL2"), "Trivial");
    EXPECT_EQ(cur_pubkey.id, "Trivial");
    // A good key on the current domain.
    choose(pell_);
    EXPECT_TRUE(press(&d, "ID_BUTTON3"));
    EXPECT_EQ(field(&d, "ID_TEXTCTRL2"), "bob_01");
    EXPECT_EQ(field(&d, "ID_TEXTCTRL7"), "p256r1");
    // The x coordinate shown must be the one written to the file, which proves the point was
    // imported and not just the labels.
    EXPECT_EQ(field(&d, "ID_TEXTCTRL4"), wxString(hex(who_.pub.a.x)));
    EXPECT_EQ(cur_pubkey.id, "bob_01");
    // A file without its last line: refused, the previous key stays everywhere.
    write_bytes(dir_.file("short.pell"), "ID_of_key: eve \nName_of_Keyholder: Eve \nEllipCurve_Domain_Name: p256r1 \n"
                                         "Ax: " + hex(who_.pub.a.x) + " \n");
    choose(dir_.file("short.pell"));
    EXPECT_TRUE(press(&d, "ID_BUTTON3"));
    EXPECT_EQ(field(&d, "ID_TEXTCTRL2"), "bob_01");
    // The key is held in three places: the fields, the dialog's recipient_key and the global
    // cur_pubkey. After a refused import all three must still agree on "bob_01".
    EXPECT_EQ(d.recipient_key.id, "bob_01");
    EXPECT_EQ(cur_pubkey.id, "bob_01");
}

TEST_F(EncipherDialog, StorePickerLeftWithoutKey)
{
    // The picker returns 0 and leaves its target alone, so the dialog goes on with the
    // placeholder. That key's domain is "empty", which is not a known one, hence the message.
    user_.key(key_side::public_key, [](wxWindow*, ell_pubkey*) { return 0; });
    elliptic_encipher d(nullptr);
    EXPECT_TRUE(press(&d, "ID_BUTTON2"));
    EXPECT_TRUE(was_shown("T5:key domain not known\nwon't be able to encipher!"));
    // SetUp stored "empty", so "Trivial" was written by the picker's handler even though no key
    // was picked.
    EXPECT_EQ(default_pubkey_name, "Trivial");
    EXPECT_EQ(cur_pubkey.id, "Trivial");
}

TEST_F(EncipherDialog, NadaHelp)
{
    elliptic_encipher d(nullptr);
    EXPECT_TRUE(press(&d, "ID_BUTTON6"));
    ASSERT_FALSE(message_log::lines().empty());
    // rfind with position 0 can only match at the start, so this checks the opening of the help
    // text and leaves the rest free.
    EXPECT_EQ(message_log::lines().back().rfind("T100: \nNADA stands for No Access Data Available\n", 0), 0u);
}

TEST_F(EncipherDialog, DoEncipherWritesTheFile)
{
    // The document gets a folder of its own because dir_ also holds bob.pell. A count of 2 then
    // means exactly the letter and its cipher.
    const std::string plain_dir = dir_.file("p");
    ASSERT_EQ(mkdir(plain_dir.c_str(), 0700), 0);
    write_bytes(plain_dir + "/letter.txt", "Dear Bob");
    elliptic_encipher d(nullptr);
    choose(pell_);
    press(&d, "ID_BUTTON3");
    drop(find_named(&d, "ID_TEXTCTRL1"), {plain_dir + "/letter.txt"});
    // The drop has already proposed the output name, so it can be read before the run and used to
    // find the cipher.
    const std::string out(field(&d, "ID_TEXTCTRL6").utf8_str());
    EXPECT_TRUE(press(&d, "ID_BUTTON5"));
    EXPECT_TRUE(was_shown("T2:enciphered"));
    EXPECT_EQ(folder_names(plain_dir).size(), 2u);
    // Deciphers with the recipient's private key, so success shows that the file is really usable
    // and not merely present.
    const test_restore r = restore_for_test(out, who_, cur_domain);
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(r.bytes, "Dear Bob");
}

TEST_F(EncipherDialog, DoEncipherAsksForTheCap)
{
    const std::string plain_dir = dir_.file("p");
    ASSERT_EQ(mkdir(plain_dir.c_str(), 0700), 0);
    write_bytes(plain_dir + "/letter.txt", "Dear Bob, capped");
    // Takes out the refusal that SetUp installed.
    pk_seams().cap_question = nullptr; // the real Cap_Questn
    elliptic_encipher d(nullptr);
    choose(pell_);
    press(&d, "ID_BUTTON3");
    drop(find_named(&d, "ID_TEXTCTRL1"), {plain_dir + "/letter.txt"});
    dynamic_cast<wxCheckBox*>(find_named(&d, "ID_NADABOX"))->SetValue(true);
    const std::string out(field(&d, "ID_TEXTCTRL6").utf8_str());
    // Aborted first: nothing is written.
    when_modal([](wxDialog* q) { press(q, "ID_BUTTON1"); });
    EXPECT_TRUE(press(&d, "ID_BUTTON5"));
    EXPECT_TRUE(was_shown("T3:Aborted, do nothing!"));
    // Just the letter itself: the abort comes before the cipher file is created.
    EXPECT_EQ(folder_names(plain_dir).size(), 1u);
    // Then accepted with "intrinsic".
    when_modal([](wxDialog* q) { press(q, "ID_BUTTON2"); });
    EXPECT_TRUE(press(&d, "ID_BUTTON5"));
    EXPECT_TRUE(was_shown("T2:enciphered"));
    // The second run writes to the name read before the abort, so an aborted run keeps the
    // proposal. The cap is the text the question is prefilled with, accepted as it stood.
    const test_restore r = restore_for_test(out, who_, cur_domain, "intrinsic");
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(r.bytes, "Dear Bob, capped");
}

// A document path typed into the field gets what a chosen one gets: the
// cipher beside it under a fresh name shown in the field, its folder
// remembered; the field's caption is never a file name. Enciphering again
// under the name now shown asks before the first cipher is replaced.
TEST_F(EncipherDialog, ATypedPathIsTakenAsAChosenOne)
{
    const std::string a_dir = dir_.file("a"), b_dir = dir_.file("b");
    ASSERT_EQ(mkdir(a_dir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(b_dir.c_str(), 0700), 0);
    write_bytes(a_dir + "/one.txt", "first letter");
    write_bytes(b_dir + "/two.txt", "second letter");
    elliptic_encipher d(nullptr);
    choose(pell_);
    press(&d, "ID_BUTTON3");
    auto* file_field = dynamic_cast<wxTextCtrl*>(find_named(&d, "ID_TEXTCTRL1"));
    ASSERT_NE(file_field, nullptr);
    // Before a document is known the output field holds its own caption, which the run must not
    // take for a name.
    EXPECT_EQ(field(&d, "ID_TEXTCTRL6"), "Cipher Filename");

    file_field->SetValue(wxString(a_dir + "/one.txt"));
    EXPECT_TRUE(press(&d, "ID_BUTTON5"));
    EXPECT_TRUE(was_shown("T2:enciphered"));
    // Read after the press, because for a typed path the name is made during the run.
    const std::string first(field(&d, "ID_TEXTCTRL6").utf8_str());
    EXPECT_EQ(first.rfind(a_dir + "/", 0), 0u) << first;
    EXPECT_EQ(last_cipher_dir, wxString(a_dir));
    EXPECT_EQ(folder_names(a_dir).size(), 2u);
    // Taken as a name, the caption would be a relative path and the file would land in the working
    // directory.
    EXPECT_FALSE(file_exists("Cipher Filename"));
    const test_restore r1 = restore_for_test(first, who_, cur_domain);
    ASSERT_TRUE(r1.ok) << r1.why;
    EXPECT_EQ(r1.bytes, "first letter");

    // Again, under the name shown: "No" keeps the first cipher as it was.
    const std::string kept = read_bytes(first);
    // The scripted answer is tied to this exact text, so the wording and the full path belong to
    // what is checked.
    const wxString question = "The cipher file exists already:\n" + wxString(first) + "\nReplace it?";
    user_.no(question);
    message_log::clear();
    EXPECT_TRUE(press(&d, "ID_BUTTON5"));
    EXPECT_TRUE(message_log::lines().empty()) << message_log::all();
    EXPECT_EQ(read_bytes(first), kept);
    // "No" is the preselected button, so a hasty Enter does not replace a cipher.
    EXPECT_TRUE(user_.asked().back().default_no);

    // Another typed path: the proposal made for the first file is not reused.
    file_field->SetValue(wxString(b_dir + "/two.txt"));
    EXPECT_TRUE(press(&d, "ID_BUTTON5"));
    const std::string second(field(&d, "ID_TEXTCTRL6").utf8_str());
    // Reusing the old proposal would have put the second cipher in a_dir, over or beside the first
    // one.
    EXPECT_EQ(second.rfind(b_dir + "/", 0), 0u) << second;
    EXPECT_EQ(last_cipher_dir, wxString(b_dir));
    const test_restore r2 = restore_for_test(second, who_, cur_domain);
    ASSERT_TRUE(r2.ok) << r2.why;
    EXPECT_EQ(r2.bytes, "second letter");

    // A name the user typed stays the name, beside the document when bare.
    file_field->SetValue(wxString(a_dir + "/one.txt"));
    // The document changes back to a_dir at the same time, yet the typed name must survive, unlike
    // a name the dialog proposed itself.
    dynamic_cast<wxTextCtrl*>(find_named(&d, "ID_TEXTCTRL6"))->SetValue("mine.bin");
    EXPECT_TRUE(press(&d, "ID_BUTTON5"));
    EXPECT_EQ(field(&d, "ID_TEXTCTRL6"), "mine.bin");
    // The field goes on showing the bare "mine.bin", but the file is written in the document's
    // folder.
    const test_restore r3 = restore_for_test(a_dir + "/mine.bin", who_, cur_domain);
    ASSERT_TRUE(r3.ok) << r3.why;
    EXPECT_EQ(r3.bytes, "first letter");
}
