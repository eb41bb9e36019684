// The decipher dialog under Xvfb, driven by its named controls: drops,
// "Select File", the key autoload, the private-key picker, "Do Decipher"
// and "Close/Exit". Messages are recorded, not shown.
#include "core/messages.h"
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "keystore/globals.h"
#include "pkcipher/dialogs/deciph_dialog.h"
#include "pkcipher/pk_questions.h"
#include "session/globals.h"
#include "tests/keystore/key_fixtures.h"
#include "tests/keystore/store_fixture.h"
#include "tests/pkcipher/decipher_fixture.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <optional>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

namespace {


// The scalar is copied first because lonu_encipher works in place. Key and label must match what
// the key loader undoes, or the autoloaded scalar would be wrong and the decipher tests would
// fail.
std::string stored_scalar(const longnumber& d)
{
    longnumber key(8);
    key.from_hex("5a5b5c5d5e5f606162636465666768696a6b6c6d");
    longnumber e(d);
    e.lonu_encipher(key, "Csqdjv_3_7");
    return hex(e);
}

wxString text_of(wxWindow* dialog, const char* name)
{
    auto* t = dynamic_cast<wxTextCtrl*>(find_named(dialog, name));
    return t ? t->GetValue() : wxString("<none>");
}

void drop(wxWindow* dialog, const std::vector<std::string>& names)
{
    auto* field = find_named(dialog, "ID_TEXTCTRL1");
    ASSERT_NE(field, nullptr);
    // The event takes over this array and deletes it, so it must come from new[] and is not freed
    // here.
    auto* files = new wxString[names.size()];
    for (size_t i = 0; i < names.size(); ++i)
        files[i] = wide(names[i]);
    wxDropFilesEvent event(wxEVT_DROP_FILES, int(names.size()), files);
    event.SetEventObject(field);
    // Handled synchronously: messages and fields can be checked as soon as drop() returns.
    field->GetEventHandler()->ProcessEvent(event);
}

bool has(const std::string& line)
{
    return message_log::has(line);
}

class DecipherDialog : public ::testing::Test {
protected:
    // store_ is built from me_.d, and members are initialised in the order they are declared, so
    // me_ has to stay declared above store_.
    DecipherDialog()
        : store_(name_line_canonical("rcpt_01", "Rita_Recipient"),
                 private_record_canonical("rcpt_01", "Rita_Recipient", "p256r1", stored_scalar(me_.d)), "  ", "  ")
    {
    }
    void SetUp() override
    {
        log_.emplace();
        last_activity_time = session_now();
        // Makes "someone_else" the current key while the store holds only "rcpt_01". A change of
        // cur_privkey.id to "rcpt_01" therefore proves that a key was loaded from the store.
        other_.use();
        write_bytes(src_.file("doc.txt"), "the plain document");
    }
    void TearDown() override
    {
        reset_pk_seams();
        log_.reset();
        // A default-constructed key replaces the global one, so no test's private key stays
        // current after its fixture is gone.
        ell_privkey placeholder;
        cur_privkey.assign(placeholder);
    }
    // Enciphers doc.txt for the public point of who and names who.id as the key id. The cipher
    // goes to out_ while the plain file lies in src_, so a restored doc.txt in out_ can only come
    // from deciphering.
    std::string cipher_for(const char* name, const key_pair& who, const wxString& cap = wxString())
    {
        cipher_options o;
        o.cap = cap;
        o.kid = who.id;
        const std::string path = out_.file(name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a path.
        EXPECT_TRUE(write_cipher_file(src_.file("doc.txt"), path, who.a, scratch_.path(), o));
        return path;
    }

    key_pair me_, other_{"someone_else"}, stranger_{"stranger_9"};
    key_store store_;
    temp_dir src_, out_, scratch_;
    // The private-key picker is left without a key.
    void cancelled_pick() { user_.key(key_side::private_key, [](wxWindow*, ell_pubkey*) { return 0; }); }
    scripted_asker user_;
    std::optional<message_log> log_; // the messages, recorded
};

} // namespace

TEST_F(DecipherDialog, DropsOfOneTwoOrAMissingFile)
{
    const std::string cipher = cipher_for("c1", me_);
    deciph_dialog dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL4"), "domnam");
    // The same existing file twice: the rejection can only be due to the count of names.
    drop(&dialog, {cipher, cipher});
    EXPECT_EQ(message_log::lines(), (std::vector<std::string>{"T3:Can only enter single filename here.\nDrop rejected!"}));
    EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL1"), "");
    message_log::clear();
    drop(&dialog, {out_.file("missing")});
    EXPECT_EQ(message_log::lines(), (std::vector<std::string>{"T5:File does not exist\nDrop rejected!"}));
    message_log::clear();
    // One file whose key is stored: it loads itself and the fields show it.
    const wxString dir_before = last_cipher_dir;
    drop(&dialog, {cipher});
    EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL1"), wide(cipher));
    EXPECT_EQ(dialog.state.cipher_file, wide(cipher));
    EXPECT_EQ(cur_privkey.id, "rcpt_01");
    EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL2"), "rcpt_01");
    // The record stores the holder as "Rita_Recipient"; the field shows it with a blank in place
    // of the underscore.
    EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL3"), "Rita Recipient");
    EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL4"), "p256r1");
    // A drop leaves the remembered folder alone, whereas "Select File" sets it.
    EXPECT_EQ(last_cipher_dir, dir_before);
    EXPECT_TRUE(user_.asked().empty());
    // "Do Decipher" pressed: the file is back.
    message_log::clear();
    ASSERT_TRUE(press(&dialog, "ID_BUTTON4"));
    EXPECT_EQ(read_bytes(out_.file("doc.txt")), "the plain document");
    EXPECT_TRUE(has("T2:Plainfile restored successfully"));
}

TEST_F(DecipherDialog, AKeyNotInTheStore)
{
    const std::string cipher = cipher_for("c2", stranger_);
    deciph_dialog dialog(nullptr);
    drop(&dialog, {cipher});
    EXPECT_EQ(message_log::lines(), (std::vector<std::string>{"N:private_key_id: stranger_9 not in store! no autoload\n must guess "
                                               "and load decipher key later on!"}));
    // The id in the header is only reported. Neither the field nor the current key takes it over
    // when the store has no such key.
    EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL2"), "");
    EXPECT_EQ(cur_privkey.id, "someone_else");
}

TEST_F(DecipherDialog, ACappedFileSelectedOpensThePickerDroppedOnlyTheMessage)
{
    // With a cap the header cannot be read, so there is no key id to autoload from and the key has
    // to be chosen by hand.
    const std::string cipher = cipher_for("c3", me_, "a cap word");
    const char* no_header = "N:No plaintext header, NADA Capped?,\n Hint: Must select key manually.";
    {
        deciph_dialog dialog(nullptr);
        user_.file(wide(cipher), "Choose a file to decipher");
        cancelled_pick();
        ASSERT_TRUE(press(&dialog, "ID_BUTTON1"));
        EXPECT_TRUE(has(no_header));
        // Two questions: the file selector, then the key picker that the capped file opened by
        // itself.
        EXPECT_EQ(user_.asked().size(), 2u);
        EXPECT_EQ(last_cipher_dir, wide(out_.path()));
        // The picker was cancelled: the fields show the current key all the same.
        EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL2"), "someone_else");
        EXPECT_EQ(default_privkey_name, "someone_else");
    }
    message_log::clear();
    {
        deciph_dialog dialog(nullptr);
        drop(&dialog, {cipher}); // no picker
        EXPECT_EQ(message_log::lines(), (std::vector<std::string>{no_header}));
        // user_ keeps counting across dialogs, so a total that is still 2 shows that the drop
        // asked nothing.
        EXPECT_EQ(user_.asked().size(), 2u);
    }
    // A cancelled selector.
    message_log::clear();
    user_.file(wxString());
    deciph_dialog dialog(nullptr);
    ASSERT_TRUE(press(&dialog, "ID_BUTTON1"));
    EXPECT_TRUE(message_log::lines().empty()) << message_log::lines().front(); // a cancel says nothing
}

TEST_F(DecipherDialog, ACancelledPickerRewritesTheFields)
{
    deciph_dialog dialog(nullptr);
    // Set after the dialog is built, so the name found at the end was written by the cancelled
    // picker and not by the constructor.
    default_privkey_name = "empty";
    cancelled_pick();
    ASSERT_TRUE(press(&dialog, "ID_BUTTON2"));
    EXPECT_EQ(user_.unused(), 0u);
    EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL2"), "someone_else");
    // Both key pairs are shown with this holder name, so it is the id field that tells which key
    // is current.
    EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL3"), "Rita Recipient");
    EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL4"), "p256r1");
    EXPECT_EQ(default_privkey_name, "someone_else");
}

TEST_F(DecipherDialog, CloseExitAndTheCloseBoxEndIt)
{
    // One pass through the button and one through the close box; both must end with the same
    // return code.
    for (bool use_box : {false, true}) {
        deciph_dialog dialog(nullptr);
        when_modal([use_box](wxDialog* d) {
            if (use_box)
                close_box(d);
            else
                press(d, "ID_BUTTON3");
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
}

TEST_F(DecipherDialog, AFailedGuardBuildsNothingAndCloses)
{
    logged_in = 0;
    {
        deciph_dialog dialog(nullptr);
        EXPECT_FALSE(dialog.built());
        // No press is queued, so ShowModal() has to return by itself; a dialog that stayed open
        // would hang here.
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    EXPECT_EQ(store_.names(), store_.four_at_rest());
    // The fixture resets neither of these globals, so the test puts them back for the ones that
    // follow.
    quit_requested = 0;
    logged_in = 1;
}

// A cipher path typed into the field runs what "Select File" runs: the key
// its header names is loaded before "Do Decipher" deciphers, and its folder
// is remembered. The same path pressed again loads nothing anew (a key the
// user picked meanwhile stays).
TEST_F(DecipherDialog, ATypedPathLoadsTheKeyItsHeaderNames)
{
    const std::string cipher = cipher_for("typed", me_);
    deciph_dialog dialog(nullptr);
    ASSERT_TRUE(dialog.built());
    EXPECT_EQ(cur_privkey.id, "someone_else");
    // Filling in the path loads nothing that is checked here; the load is expected once "Do
    // Decipher" has been pressed.
    dynamic_cast<wxTextCtrl*>(find_named(&dialog, "ID_TEXTCTRL1"))->SetValue(wide(cipher));
    ASSERT_TRUE(press(&dialog, "ID_BUTTON4")); // "Do Decipher"
    EXPECT_EQ(cur_privkey.id, "rcpt_01");
    EXPECT_EQ(text_of(&dialog, "ID_TEXTCTRL2"), "rcpt_01");
    EXPECT_EQ(last_cipher_dir, wide(out_.path()));
    EXPECT_EQ(read_bytes(out_.file("doc.txt")), "the plain document");
    EXPECT_TRUE(has("T2:Plainfile restored successfully"));
    // A key loaded too late would still be "someone_else" during the run and would bring up a
    // mismatch message, so each recorded line is searched for one.
    for (const std::string& s : message_log::lines())
        EXPECT_EQ(s.find("do not match"), std::string::npos) << s;
    EXPECT_TRUE(user_.asked().empty());
    // The path taken already: the key in place stays.
    other_.use();
    // Clears away the first result so that the second run does not meet an existing doc.txt. That
    // run's outcome is not checked, because the current key is no longer the one the cipher was
    // made for; only the key id counts.
    std::remove(out_.file("doc.txt").c_str());
    press(&dialog, "ID_BUTTON4");
    EXPECT_EQ(cur_privkey.id, "someone_else");
}
