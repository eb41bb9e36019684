// The passphrase encipherment dialog under a real toolkit, built as the menu
// handler builds it: on the stack, the main window as parent, id -1, the
// default position and size, shown modally.
#include "core/dialogs/ask_dialog.h"
#include "core/question.h"
#include "filecipher/dialogs/advancd_symm.h"
#include "filecipher/globals.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include "ecc/globals.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

// Answers every message box the dialog raises (presses its Ok) and records
// its text, so that an operation runs as a user clicking through it would.
class dismisser : public wxTimer {
public:
    // The timer ticks every 25 ms. A message box runs a modal loop of its own and holds up the
    // code that raised it, so only an event served by that inner loop, such as this tick, can
    // answer it.
    explicit dismisser(const wxDialog* owner) : owner_(owner) { Start(25); }
    ~dismisser() override { Stop(); }
    std::vector<std::string> texts;
    // Compares whole texts, line feeds included; a part of a message does not count as found.
    bool has(const std::string& t) const { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
    void Notify() override
    {
        // Goes from the end of the list, where the windows created last stand, so that of two
        // stacked boxes the inner one is answered first.
        for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
            // dynamic_cast: the list holds the main window too.
            auto* dlg = dynamic_cast<wxDialog*>(*it);
            // The dialog under test is modal too and must stay open, hence the owner test.
            // EndModal is valid only for a dialog that is still in its modal loop, so the others
            // are passed over.
            if (!dlg || dlg == owner_ || dlg->IsBeingDeleted() || !dlg->IsModal())
                continue;
            // The text is read before the press, because the press may close the box and take its
            // label along.
            if (dlg->GetName() == "thrower") {
                wxWindow* label = find_named(dlg, "text");
                texts.push_back(label ? label->GetLabel().utf8_string() : std::string());
                press(dlg, "ok");
            } else if (auto* box = dynamic_cast<wxMessageDialogBase*>(dlg)) {
                // The message box of the toolkit has no controls to find by name, so its loop is
                // ended directly with the code that its Ok would give.
                texts.push_back(box->GetMessage().utf8_string());
                dlg->EndModal(wxID_OK);
            } else if (dlg->GetName() == "AskDialog") {
                // A question is answered No and leaves only "?" in texts. So a question that a
                // test did not expect changes nothing on disk, but still shows up when the list is
                // compared or printed.
                texts.push_back("?");
                press(dlg, "no");
            }
            // One dialog a tick: closing a window may change the list that the loop walks, so the
            // next box waits for the next tick. A modal dialog of none of the three kinds ends the
            // walk as well, unanswered.
            return;
        }
    }

private:
    // Only compared with the windows in the list, never called through.
    const wxDialog* owner_;
};

// Null when the control is not a T. Most callers use the result unchecked, so the name and T must
// fit the dialog.
template <class T> T* control(wxWindow* d, const char* name)
{
    return dynamic_cast<T*>(find_named(d, name));
}

// Runs body inside the dialog's modal loop, as the menu handler opens it.
void with_dialog(const std::function<void(advancd_symm&)>& body)
{
    // The frame is declared first and so destroyed last. A wxWindow deletes the children it still
    // has, which must not happen to a dialog on the stack.
    wxFrame frame(nullptr, wxID_ANY, "main window");
    advancd_symm dlg(&frame, -1, wxDefaultPosition, wxDefaultSize);
    // Arranged before ShowModal, which returns only after the dialog has been closed. A failed
    // ASSERT inside body returns from body alone, so the press of ID_BUTTON1 still follows and the
    // loop ends.
    when_modal([&](wxDialog* d) {
        ASSERT_EQ(d, &dlg);
        body(dlg);
        press(d, "ID_BUTTON1");
    });
    // Closing with ID_BUTTON1 has to give 0, whatever body did before.
    EXPECT_EQ(dlg.ShowModal(), 0);
}

// SetValue replaces the whole text and, unlike ChangeValue, sends the text event that typing would
// send.
void type(wxWindow* d, const char* field, const wxString& text)
{
    control<wxTextCtrl>(d, field)->SetValue(text);
}

void press_enter_in_passphrase(wxWindow* d)
{
    auto* field = control<wxTextCtrl>(d, "ID_TEXTCTRL4");
    // The event carries the id and the object of the field, so that a handler bound by id finds
    // it. ProcessWindowEvent runs the handler before it returns, so the caller can look at the
    // outcome at once.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    field->ProcessWindowEvent(enter);
}

void drop(wxWindow* d, const std::vector<std::string>& paths)
{
    auto* field = control<wxTextCtrl>(d, "ID_TEXTCTRL1");
    std::vector<wxString> files(paths.begin(), paths.end());
    // The event takes the list and frees it.
    wxString* list = new wxString[files.size() + 1];
    // The array holds one string more than the count that is passed, so an empty drop (count 0)
    // still hands over an array with a readable first element.
    for (size_t i = 0; i < files.size(); ++i)
        list[i] = files[i];
    wxDropFilesEvent dropped(wxEVT_DROP_FILES, int(files.size()), list);
    dropped.SetEventObject(field);
    field->ProcessWindowEvent(dropped);
}

// Window names, not ids: the tests reach the controls through them, so a control renamed in the
// dialog must be renamed here and in the tests that use it.
const char* const control_names[] = {
    "ID_BUTTON1",   "ID_STATICTEXT1", "ID_STATICTEXT2", "ID_TEXTCTRL1",   "ID_BUTTON3",
    "ID_STATICTEXT7", "ID_TEXTCTRL4", "ID_LEGACY_BOX",  "ID_STATICTEXT8", "ID_TEXTCTRL5",
    "ID_BUTTON7",   "ID_STATICTEXT3", "ID_TEXTCTRL2",   "ID_BUTTON4",     "ID_STATICTEXT4",
    "ID_SPINCTRL1", "ID_STATICTEXT5", "ID_CHOICE1",     "ID_STATICTEXT6", "ID_PLSC",
    "ID_BUTTON2",   "ID_TEXTCTRL3",   "ID_BUTTON5",     "ID_STATICTEXT9", "ID_BUTTON6"};

} // namespace

// The dialog is built but never shown, so each value checked here must already be set by the
// constructor.
TEST(advancd_symm, controls_by_name_and_their_start_values)
{
    wxFrame frame(nullptr, wxID_ANY, "main window");
    advancd_symm dlg(&frame, -1, wxDefaultPosition, wxDefaultSize);
    for (const char* name : control_names)
        EXPECT_NE(find_named(&dlg, name), nullptr) << name;
    // The name is the literal text "wxID_ANY", not the toolkit's constant of that name.
    EXPECT_EQ(dlg.GetName(), "wxID_ANY");
    EXPECT_EQ(dlg.GetTitle(), "");
    EXPECT_EQ(dlg.GetParent(), &frame);
    EXPECT_EQ(dlg.key_length, 512);
    auto* choice = control<wxChoice>(&dlg, "ID_CHOICE1");
    // An ASSERT, because rows 16 and 17 are read next and exist only if the count is right. The
    // salt test further down also relies on AES in row 0 and chimera in row 17.
    ASSERT_EQ(choice->GetCount(), 18u);
    EXPECT_EQ(choice->GetString(0), "AES");
    EXPECT_EQ(choice->GetString(16), "flight_x");
    EXPECT_EQ(choice->GetString(17), "chimera");
    auto* spin = control<wxSpinCtrl>(&dlg, "ID_SPINCTRL1");
    EXPECT_EQ(spin->GetValue(), 40);
    EXPECT_EQ(spin->GetMin(), 0);
    EXPECT_EQ(spin->GetMax(), 800);
    EXPECT_FALSE(control<wxCheckBox>(&dlg, "ID_LEGACY_BOX")->GetValue());
    EXPECT_TRUE(control<wxCheckBox>(&dlg, "ID_PLSC")->GetValue());
    EXPECT_EQ(control<wxTextCtrl>(&dlg, "ID_TEXTCTRL3")->GetValue(), stretch_domain.name);
    EXPECT_TRUE(control<wxTextCtrl>(&dlg, "ID_TEXTCTRL4")->HasFlag(wxTE_PASSWORD));
    EXPECT_FALSE(control<wxTextCtrl>(&dlg, "ID_TEXTCTRL2")->IsEditable());
    // The salt differs from one dialog to the next, so only its agreement with salt_hex and a
    // range for its length can be checked.
    const wxString salt = control<wxTextCtrl>(&dlg, "ID_TEXTCTRL2")->GetValue();
    EXPECT_EQ(salt, dlg.salt_hex);
    EXPECT_GE(salt.length(), 60u);
    EXPECT_LE(salt.length(), 64u);
    EXPECT_EQ(control<wxButton>(&dlg, "ID_BUTTON2")->GetLabel(), "Do symmetric");
}

// default_cipher_index is not a row of the choice but an index into a table of its own: 8 selects
// chimera, which stands in row 17 of the choice, and 2 selects flight_x from row 16. Both -1 and 9
// select F_cnt_1c.
TEST(advancd_symm, the_default_cipher_table)
{
    const char* expected[] = {"AES",      "Threefish", "flight_x",  "G_wrb_8y", "F_cnt_1c",
                              "F_cnt_1d", "Tolvas_l",  "Tolvas_lc", "chimera",  "F_cnt_1c"};
    // The index is a global that later dialogs read as well, so it is put back at the end. The
    // loop uses only EXPECT, which does not return on failure, so the restoring line is reached.
    const int saved = default_cipher_index;
    for (int index = -1; index <= 9; ++index) {
        default_cipher_index = index;
        // A new dialog for each index, since the preselection is made while the dialog is built.
        advancd_symm dlg(nullptr, -1, wxDefaultPosition, wxDefaultSize);
        auto* choice = control<wxChoice>(&dlg, "ID_CHOICE1");
        EXPECT_EQ(choice->GetStringSelection(), index < 0 ? "F_cnt_1c" : expected[index]) << index;
    }
    default_cipher_index = saved;
}

TEST(advancd_symm, two_openings_two_salts_and_a_new_salt_on_request)
{
    // Copies kept outside the dialogs, as the text fields are gone once with_dialog returns.
    wxString first, second, renewed;
    with_dialog([&](advancd_symm& d) { first = control<wxTextCtrl>(&d, "ID_TEXTCTRL2")->GetValue(); });
    with_dialog([&](advancd_symm& d) {
        second = control<wxTextCtrl>(&d, "ID_TEXTCTRL2")->GetValue();
        // The renewal happens within one open dialog, so second and renewed come from the same
        // field, read before and after the press.
        press(&d, "ID_BUTTON4");
        renewed = control<wxTextCtrl>(&d, "ID_TEXTCTRL2")->GetValue();
    });
    EXPECT_NE(first, second);
    EXPECT_NE(second, renewed);
}

TEST(advancd_symm, do_symmetric_and_enter_on_a_missing_file_say_so)
{
    temp_dir dir;
    with_dialog([&](advancd_symm& d) {
        dismisser answers(&d);
        // The path lies in an empty folder and the file is never created.
        type(&d, "ID_TEXTCTRL1", dir.file("nothing_here"));
        type(&d, "ID_TEXTCTRL4", "secret");
        press(&d, "ID_BUTTON2");
        press_enter_in_passphrase(&d);
        // Two equal texts, one from the button and one from Enter, show that both ways run the
        // same operation. The list is complete here because each call returns only after its
        // message box has been answered.
        EXPECT_EQ(answers.texts, (std::vector<std::string>{"file to encipher does not exist!\nDo Nothing.",
                                                           "file to encipher does not exist!\nDo Nothing."}));
    });
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(advancd_symm, drops_two_files_or_a_folder_leave_the_field_one_file_replaces_it)
{
    temp_dir dir;
    write_bytes(dir.file("a.txt"), "a");
    write_bytes(dir.file("b.txt"), "b");
    std::filesystem::create_directory(dir.file("folder"));
    // Accepting a drop changes this global, so the test saves it and puts it back.
    const wxString saved = last_cipher_dir;
    with_dialog([&](advancd_symm& d) {
        dismisser answers(&d);
        type(&d, "ID_TEXTCTRL1", "typed before");
        drop(&d, {dir.file("a.txt"), dir.file("b.txt")});
        drop(&d, {dir.file("folder")});
        drop(&d, {});
        // Three drops but only two messages: the two files and the folder are each rejected with a
        // text, while the empty drop is passed over in silence. A folder counts as a file that
        // does not exist.
        EXPECT_EQ(control<wxTextCtrl>(&d, "ID_TEXTCTRL1")->GetValue(), "typed before");
        EXPECT_EQ(answers.texts, (std::vector<std::string>{"Can only enter single filename here.\nDrop rejected!",
                                                           "File does not exist\nDrop rejected!"}));
        // The path of the one file replaces the typed text as a whole; nothing is appended.
        drop(&d, {dir.file("b.txt")});
        EXPECT_EQ(control<wxTextCtrl>(&d, "ID_TEXTCTRL1")->GetValue(), dir.file("b.txt"));
    });
    // The accepted drop also sets the last cipher folder to the folder of the file, without the
    // file's name.
    EXPECT_EQ(last_cipher_dir, dir.path());
    last_cipher_dir = saved;
}

// Does not use with_dialog, because the field must be looked at after the modal loop has ended and
// while the dialog object still exists.
TEST(advancd_symm, the_preview_shows_a_fingerprint_and_the_field_keeps_the_passphrase_until_the_end)
{
    wxString shown, kept;
    wxTextCtrl* pass = nullptr;
    wxFrame frame(nullptr, wxID_ANY, "main window");
    advancd_symm dlg(&frame, -1, wxDefaultPosition, wxDefaultSize);
    when_modal([&](wxDialog* d) {
        control<wxSpinCtrl>(d, "ID_SPINCTRL1")->SetValue(0);
        type(d, "ID_TEXTCTRL4", "my passphrase");
        press(d, "ID_BUTTON7");
        shown = control<wxTextCtrl>(d, "ID_TEXTCTRL5")->GetValue();
        pass = control<wxTextCtrl>(d, "ID_TEXTCTRL4");
        // Read before the close box is used: the preview itself must leave the passphrase in its
        // field.
        kept = pass->GetValue();
        close_box(d);
    });
    dlg.ShowModal();
    EXPECT_TRUE(shown.StartsWith("key fingerprint (SHA-256): ")) << shown;
    // Exactly 16 characters follow the prefix. Their value is not compared.
    EXPECT_EQ(shown.length(), wxString("key fingerprint (SHA-256): ").length() + 16);
    EXPECT_EQ(kept, "my passphrase");
    // The dialog stands on the stack of this test, so its controls outlive ShowModal and the
    // pointer is still valid. Closing has emptied the field.
    EXPECT_EQ(pass->GetValue(), "");
}

// Leaves the cipher, the spin control and the salt as the dialog sets them, unlike the tests that
// go through encipher_in with stretch 0.
TEST(advancd_symm, a_new_user_enciphers_and_deciphers_a_file)
{
    temp_dir dir;
    const std::string plain = dir.file("holiday plans.txt");
    std::string text(50000, '\0');
    // Each byte is the one before plus 239 modulo 256: 13, 252, 235 and so on. As 239 is odd,
    // every byte value turns up once in 256 steps, zero and line feed included, so code that stops
    // at a zero byte or translates line ends would fail the comparison.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char((i * 7919 + 13) & 0xff);
    write_bytes(plain, text);
    wxString salt_before, salt_after;
    with_dialog([&](advancd_symm& d) {
        dismisser answers(&d);
        type(&d, "ID_TEXTCTRL1", plain);
        type(&d, "ID_TEXTCTRL4", "a long and careful passphrase");
        salt_before = control<wxTextCtrl>(&d, "ID_TEXTCTRL2")->GetValue();
        press(&d, "ID_BUTTON2");
        salt_after = control<wxTextCtrl>(&d, "ID_TEXTCTRL2")->GetValue();
        // The steps below need the cipher file, hence ASSERT; the collected messages are printed
        // to tell why it is not there.
        ASSERT_TRUE(file_exists(plain + "_ciph")) << testing::PrintToString(answers.texts);
        // With the original out of the way, a file at the path plain can only come from
        // deciphering.
        std::filesystem::rename(plain, dir.file("moved away"));
        // A wrong passphrase writes nothing.
        type(&d, "ID_TEXTCTRL1", plain + "_ciph");
        type(&d, "ID_TEXTCTRL4", "a long and careless passphrase");
        // The same action now deciphers, since the file field names the "_ciph" file.
        press_enter_in_passphrase(&d);
        EXPECT_FALSE(file_exists(plain));
        EXPECT_TRUE(answers.has("Wrong password or violation of ciphertext integrity!\ndeciphering rejected!"));
        // Only the passphrase is typed again: the rejected attempt must leave the cipher file
        // usable and its path in the field.
        type(&d, "ID_TEXTCTRL4", "a long and careful passphrase");
        press_enter_in_passphrase(&d);
        ASSERT_TRUE(file_exists(plain)) << testing::PrintToString(answers.texts);
        EXPECT_EQ(read_bytes(plain), text);
    });
    // F_cnt_1c, the default, renews the salt; nothing else lies beside the files.
    EXPECT_NE(salt_before, salt_after);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    // The order of a directory_iterator is unspecified, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"holiday plans.txt", "holiday plans.txt_ciph", "moved away"}));
}

namespace {

// "Do symmetric" on path with a test passphrase, stretch 0: path + "_ciph" then exists.
void encipher_in(advancd_symm& d, const dismisser& answers, const std::string& path)
{
    // The file must exist, and answers must be watching the dialog, or a message box raised by the
    // press would wait for ever. Returns void because ASSERT_TRUE can only be used in such a
    // function.
    type(&d, "ID_TEXTCTRL1", path);
    type(&d, "ID_TEXTCTRL4", "a long and careful passphrase");
    control<wxSpinCtrl>(&d, "ID_SPINCTRL1")->SetValue(0);
    press(&d, "ID_BUTTON2");
    ASSERT_TRUE(file_exists(path + "_ciph")) << testing::PrintToString(answers.texts);
}

} // namespace

// A new user's hello.txt holding other text survives deciphering as
// "hello.txt_old", and the dialog says so.
TEST(advancd_symm, deciphering_keeps_an_existing_file_as_old_and_says_so)
{
    temp_dir dir;
    const std::string hello = dir.file("hello.txt");
    write_bytes(hello, "hello, world");
    std::vector<std::string> said;
    with_dialog([&](advancd_symm& d) {
        dismisser answers(&d);
        encipher_in(d, answers, hello);
        // Written after the enciphering, so that the cipher and the disk hold different texts and
        // a mix-up of the two would show.
        write_bytes(hello, "other text, not to be lost");
        // Only the path changes: the passphrase that encipher_in typed is still in its field and
        // opens the cipher.
        type(&d, "ID_TEXTCTRL1", hello + "_ciph");
        press(&d, "ID_BUTTON2");
        // Copied out because answers ends with the lambda.
        said = answers.texts;
    });
    EXPECT_EQ(read_bytes(hello), "hello, world");
    EXPECT_EQ(read_bytes(hello + "_old"), "other text, not to be lost");
    // Searches for the one message instead of comparing the list, since others may stand beside
    // it.
    EXPECT_NE(std::find(said.begin(), said.end(),
                        "Attention, File with orig name already exists\nkept it as " + hello + "_old"),
              said.end())
        << testing::PrintToString(said);
}

// Enciphering a file again, under another passphrase: its "_ciph" is
// replaced only after a yes to the question (default No), and a no leaves
// the first cipher, which the first passphrase still opens.
TEST(advancd_symm, enciphering_again_asks_before_the_first_cipher_is_replaced)
{
    temp_dir dir;
    const std::string plain = dir.file("diary.txt");
    write_bytes(plain, "dear diary");
    const wxString question = "The cipher file exists already:\n" + wxString::FromUTF8(plain + "_ciph") +
                              "\nReplace it?";
    std::string first, said_after_no;
    with_dialog([&](advancd_symm& d) {
        dismisser answers(&d);
        encipher_in(d, answers, plain);
        first = read_bytes(plain + "_ciph");
        // Set up only after the first enciphering, which meets no cipher file and asks nothing.
        // The answers are used in order, No for the first press and Yes for the second.
        scripted_asker user;
        user.no(question).yes(question);
        type(&d, "ID_TEXTCTRL4", "another passphrase altogether");
        // Drops what the first enciphering said, so that an empty list below speaks for the
        // refused replacement alone.
        answers.texts.clear();
        press(&d, "ID_BUTTON2"); // "No"
        EXPECT_EQ(read_bytes(plain + "_ciph"), first);
        EXPECT_TRUE(answers.texts.empty()) << testing::PrintToString(answers.texts);
        // The forcing button asks as well; it does not replace the cipher file unasked.
        press(&d, "ID_BUTTON5"); // "Force ENcipher": "Yes"
        EXPECT_NE(read_bytes(plain + "_ciph"), first);
        // Exactly two questions, one for each press; the size is asserted before the entries are
        // indexed.
        ASSERT_EQ(user.asked().size(), 2u);
        EXPECT_TRUE(user.asked()[0].default_no);
        EXPECT_EQ(user.asked()[0].parent, &d);
    });
}

// A changed cipher name in the header is refused through the dialog too.
TEST(advancd_symm, a_header_naming_another_cipher_deciphers_nothing)
{
    temp_dir dir;
    const std::string plain = dir.file("notes.txt");
    write_bytes(plain, "some notes");
    std::vector<std::string> said;
    with_dialog([&](advancd_symm& d) {
        dismisser answers(&d);
        encipher_in(d, answers, plain);
        // The plaintext is removed so that its absence at the end proves that nothing was written.
        std::filesystem::remove(plain);
        std::string bytes = read_bytes(plain + "_ciph");
        const size_t at = bytes.find("algo: F_cnt_1c ");
        ASSERT_NE(at, std::string::npos);
        // The 15 characters are "algo: " (6), the name (8) and the blank after it (1). The new
        // text has 16, so the file grows by one byte and everything behind the name moves up by
        // one.
        bytes.replace(at, 15, "algo: Tolvas_lc ");
        write_bytes(plain + "_ciph", bytes);
        type(&d, "ID_TEXTCTRL1", plain + "_ciph");
        press(&d, "ID_BUTTON2");
        said = answers.texts;
    });
    EXPECT_FALSE(file_exists(plain));
    EXPECT_NE(std::find(said.begin(), said.end(),
                        "Wrong password or violation of ciphertext integrity!\ndeciphering rejected!"),
              said.end())
        << testing::PrintToString(said);
}

TEST(advancd_symm, aes_keeps_the_salt_chimera_renews_it)
{
    temp_dir dir;
    write_bytes(dir.file("f"), "some bytes");
    // Row 0 is AES and row 17 is chimera; only the first may leave the salt as it was.
    for (int row : {0, 17}) {
        wxString before, after;
        with_dialog([&](advancd_symm& d) {
            dismisser answers(&d);
            control<wxSpinCtrl>(&d, "ID_SPINCTRL1")->SetValue(1);
            control<wxChoice>(&d, "ID_CHOICE1")->SetSelection(row);
            type(&d, "ID_TEXTCTRL1", dir.file("f"));
            type(&d, "ID_TEXTCTRL4", "pw");
            before = control<wxTextCtrl>(&d, "ID_TEXTCTRL2")->GetValue();
            press(&d, "ID_BUTTON5");
            after = control<wxTextCtrl>(&d, "ID_TEXTCTRL2")->GetValue();
        });
        EXPECT_TRUE(file_exists(dir.file("f_ciph")));
        EXPECT_EQ(before == after, row == 0) << row;
        // Without this the second round would meet an existing cipher file and be asked about
        // replacing it, which the dismisser answers with No.
        std::filesystem::remove(dir.file("f_ciph"));
    }
}

// The third constructor argument moves the default to "no", so a bare Enter does not accept a
// risk.
TEST(AskDialog, default_no_makes_no_the_default_button)
{
    AskDialog dlg(nullptr, "Take the risk?", true);
    wxWindow* default_item = nullptr;
    when_modal([&](wxDialog* d) {
        default_item = d->GetDefaultItem();
        press(d, "ok");
    });
    // Ok gives 1, not the toolkit's wxID_OK. The dialog still exists here, so the pointer saved in
    // the modal loop can be compared.
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(default_item, find_named(&dlg, "no"));
}

// Each question opens a dialog of its own, so when_modal is called again before each one.
TEST(ask_yes_no, asks_with_the_installed_dialog_and_only_ok_is_yes)
{
    bool default_was_no = false;
    when_modal([&](wxDialog* d) {
        default_was_no = d->GetDefaultItem() == find_named(d, "no");
        press(d, "ok");
    });
    EXPECT_TRUE(ask_yes_no("Decipher anyway?", true));
    EXPECT_TRUE(default_was_no);
    // Closing the box without choosing a button counts as No.
    when_modal([](wxDialog* d) { close_box(d); });
    EXPECT_FALSE(ask_yes_no("Decipher anyway?", true));
    when_modal([](wxDialog* d) { press(d, "no"); });
    EXPECT_FALSE(ask_yes_no("Decipher anyway?"));
}

// "Select File" cancelled in the toolkit's own file chooser (answered
// through the toolkit's modal hook, as a press of its Cancel): nothing said
// (it was reported as "file doesn't exist!"), the field as it was.
TEST(advancd_symm, a_cancelled_file_chooser_says_nothing)
{
    struct cancel_choosers : wxModalDialogHook {
        int seen = 0;
        // The toolkit calls this before it shows a modal dialog. wxID_NONE lets the dialog open as
        // usual, while another value becomes the result of ShowModal and nothing is shown.
        int Enter(wxDialog* dialog) override
        {
            if (!dynamic_cast<wxFileDialogBase*>(dialog))
                return wxID_NONE;
            ++seen;
            return wxID_CANCEL;
        }
        void Exit(wxDialog*) override {}
    } hook;
    // Registered before the dialog under test opens, so Enter is called for that one too and must
    // let it through.
    hook.Register();
    with_dialog([&](advancd_symm& d) {
        dismisser answers(&d);
        type(&d, "ID_TEXTCTRL1", "/kept/as/it/was");
        press(&d, "ID_BUTTON3");
        EXPECT_EQ(hook.seen, 1);
        // front() is evaluated only if the check fails, and then the list has an entry.
        EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
        EXPECT_EQ(control<wxTextCtrl>(&d, "ID_TEXTCTRL1")->GetValue(), "/kept/as/it/was");
    });
    hook.Unregister();
}

// "Select File" through the one asker: a cancel leaves the field and says
// nothing; a chosen file lands in the field and becomes the last cipher
// folder; a chosen file that is gone lands there too, and "Do symmetric"
// then says so and writes nothing.
TEST(advancd_symm, select_file_cancelled_chosen_and_missing)
{
    temp_dir dir;
    const std::string present = dir.file("present.txt");
    write_bytes(present, "abc");
    const std::string missing = dir.file("missing.txt");
    // Emptied first, so that the folder found later must come from the choice made in this test.
    last_cipher_dir.clear();
    {
        scripted_asker user;
        const wxString title = "Choose a file to operate on";
        // An empty path stands for a cancel. The three answers serve the three presses of
        // ID_BUTTON3 in this order.
        user.file(wxString(), title).file(present, title).file(missing, title);
        with_dialog([&](advancd_symm& d) {
            dismisser answers(&d);
            type(&d, "ID_TEXTCTRL1", "/kept/as/it/was");
            press(&d, "ID_BUTTON3");
            EXPECT_EQ(control<wxTextCtrl>(&d, "ID_TEXTCTRL1")->GetValue(), "/kept/as/it/was");
            press(&d, "ID_BUTTON3");
            EXPECT_EQ(control<wxTextCtrl>(&d, "ID_TEXTCTRL1")->GetValue(), wxString(present));
            EXPECT_EQ(last_cipher_dir, wxString(dir.path()));
            press(&d, "ID_BUTTON3");
            // A chosen file is not checked for existence at this point; the operation started
            // below finds that out.
            EXPECT_EQ(control<wxTextCtrl>(&d, "ID_TEXTCTRL1")->GetValue(), wxString(missing));
            type(&d, "ID_TEXTCTRL4", "secret");
            press(&d, "ID_BUTTON2");
            EXPECT_EQ(answers.texts, std::vector<std::string>{"file to encipher does not exist!\nDo Nothing."});
        });
        ASSERT_EQ(user.asked().size(), 3u);
        EXPECT_EQ(user.asked()[0].file.default_ext, "*|ciph");
        EXPECT_EQ(user.asked()[0].file.wildcard, "plainfiles (*.*)|*|ciphers(*.ciph)|*.ciph");
        // The third chooser opens in the folder that the second choice stored.
        EXPECT_EQ(user.asked()[2].file.folder, wxString(dir.path()));
    }
    // Neither a "_ciph" file nor the missing file itself has been created.
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"present.txt"});
    last_cipher_dir.clear();
}
