// The hash-a-file dialog under a real toolkit.
#include "hashing/dialogs/makehash.h"
#include "core/dialogs/core_dialogs.h"
#include "hashing/globals.h"
#include "hashing/make_hash.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/shown_messages.h"
#include "tests/support/test_util.h"

#include <memory>
#include <gtest/gtest.h>
#include <set>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
// Byte i is (i * 131 + 7) mod 256, so the content is the same on every run: it begins 7, 138, 13
// and repeats after 256 bytes.
std::string some_bytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + 7) & 0xff);
    return s;
}

// Gives null when the name belongs to no wxTextCtrl. The callers here dereference the result at
// once, so the name must be that of a text field in the dialog.
wxTextCtrl* text_named(wxWindow* d, const char* name)
{
    return wxDynamicCast(find_named(d, name), wxTextCtrl);
}
} // namespace

TEST(makehash, controls_entries_and_preset)
{
    makehash dlg(nullptr);
    auto* choice = wxDynamicCast(find_named(&dlg, "ID_CHOICE1"), wxChoice);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetCount(), 17u);
    // Selections count from zero, so 13 is the fourteenth of the 17 entries, the one whose text is
    // checked below.
    EXPECT_EQ(choice->GetSelection(), 13);
    EXPECT_EQ(choice->GetString(0), "sha256(256 bit)");
    EXPECT_EQ(choice->GetString(13), "Tolvas_lb(4096 bit,2 Paths)");
    EXPECT_EQ(text_named(&dlg, "ID_TEXTCTRL1")->GetValue(), "-");
    EXPECT_EQ(text_named(&dlg, "ID_TEXTCTRL2")->GetValue(), "-");
    EXPECT_TRUE(text_named(&dlg, "ID_TEXTCTRL2")->IsMultiLine());
    for (const char* name : {"ID_BUTTON1", "ID_BUTTON2", "ID_BUTTON3", "ID_STATICTEXT1", "ID_STATICTEXT5"})
        EXPECT_NE(find_named(&dlg, name), nullptr) << name;
    EXPECT_EQ(wxDynamicCast(find_named(&dlg, "ID_BUTTON3"), wxButton)->GetLabel(), "Make Hash");
    // Lower bounds rather than exact sizes, so a theme or font that needs more room still passes.
    EXPECT_GE(dlg.GetClientSize().GetWidth(), 873);
    EXPECT_GE(dlg.GetClientSize().GetHeight(), 417);
}

// The answer to the message is arranged before the button is pressed, because a modal dialog holds
// up the handler inside press until something closes it.
TEST(makehash, make_hash_with_the_initial_dash_only_says_so)
{
    makehash dlg(nullptr);
    wxString text;
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        wxWindow* label = find_named(d, "text");
        // A missing label gives an empty text, so the comparison below fails with a readable
        // message instead of a null dereference.
        text = label ? label->GetLabel() : wxString();
        press(d, "ok");
    });
    ASSERT_TRUE(press(&dlg, "ID_BUTTON3"));
    EXPECT_EQ(text, "file to hash does not exist!\nDo Nothing.");
    EXPECT_EQ(text_named(&dlg, "ID_TEXTCTRL2")->GetValue(), "-");
}

TEST(makehash, make_hash_shows_writes_and_reports)
{
    temp_dir dir;
    const std::string f = dir.file("doc");
    write_bytes(f, some_bytes(2000));
    makehash dlg(nullptr);
    text_named(&dlg, "ID_TEXTCTRL1")->SetValue(f);
    wxDynamicCast(find_named(&dlg, "ID_CHOICE1"), wxChoice)->SetSelection(0);
    // Set from inside the callback: a null d counts as no dialog having come up, so the flag tells
    // a shown completion message from silence.
    bool completion = false;
    when_modal([&](wxDialog* d) {
        completion = d != nullptr;
        if (d)
            press(d, "ok");
    });
    ASSERT_TRUE(press(&dlg, "ID_BUTTON3"));
    EXPECT_TRUE(completion);
    ASSERT_TRUE(file_exists(f + ".sha2"));
    EXPECT_EQ(text_named(&dlg, "ID_TEXTCTRL2")->GetValue().utf8_string(), read_bytes(f + ".sha2"));
    // Entry 0 is the 256 bit hash: at four bits a character that is 64 characters, which leaves no
    // room for a line end or a file name after the number.
    EXPECT_EQ(read_bytes(f + ".sha2").size(), 64u);
}

// The hash returns false for an empty file: its warning, the number's text in
// the field, and no file beside it.
TEST(makehash, a_failed_hash_writes_no_file)
{
    temp_dir dir;
    const std::string f = dir.file("empty");
    write_bytes(f, "");
    makehash dlg(nullptr);
    text_named(&dlg, "ID_TEXTCTRL1")->SetValue(f);
    // Closes every message that comes up while the handler runs, and counts them.
    auto dialogs = std::make_shared<int>(0);
    // Count and flag are held through shared pointers because each re-arming stores a copy of the
    // closer, and a copy may still be waiting when the handler has returned. References to locals
    // could dangle there.
    auto running = std::make_shared<bool>(true);
    struct closer {
        std::shared_ptr<int> count;
        std::shared_ptr<bool> running;
        const wxDialog* owner;
        // Closes one message and arms itself again for the next, so a second, unwanted message
        // would be counted rather than block the handler. The chain ends when no dialog is handed
        // in or when the flag is cleared after the button press.
        void operator()(wxDialog* d) const
        {
            if (!d || !*running)
                return;
            ++*count;
            press(d, "ok");
            when_modal(*this, 1000, owner);
        }
    };
    when_modal(closer{dialogs, running, &dlg}, 5000, &dlg);
    ASSERT_TRUE(press(&dlg, "ID_BUTTON3"));
    *running = false;
    EXPECT_EQ(*dialogs, 1);  // the empty-file warning, no completion message
    // The choice is left at its preset, entry 13, so a file written by mistake would carry the
    // Tolvas_lb ending.
    EXPECT_FALSE(file_exists(f + ".Tolvas_lb"));
    EXPECT_NE(text_named(&dlg, "ID_TEXTCTRL2")->GetValue(), "-");
}

// The press is arranged first, since ShowModal returns only when the dialog has ended; the value
// it returns is the code the exit button ended it with.
TEST(makehash, exit_ends_with_zero)
{
    makehash dlg(nullptr);
    when_modal([](wxDialog* d) { ASSERT_TRUE(press(d, "ID_BUTTON2")); });
    EXPECT_EQ(dlg.ShowModal(), 0);
}

// "Select File" asks through the one asker: a cancel leaves the field as it
// was and says nothing; a chosen file lands in the field; a chosen file that
// is gone lands there too, and "Make Hash" then says so.
TEST(makehash, select_file_cancelled_chosen_and_missing)
{
    temp_dir dir;
    const std::string present = dir.file("present.txt");
    write_bytes(present, "abc");
    const std::string missing = dir.file("missing.txt");
    // The list is shared between tests, so it is emptied before the sink starts to record into it.
    shown.clear();
    set_message_sink(recording_sink());
    {
        scripted_asker user;
        const wxString title = "Open a file to hash";
        // Three answers for the three presses of "Select File", in this order: an empty path
        // stands for the cancel, then the file that exists, then the one that does not.
        user.file(wxString(), title).file(present, title).file(missing, title);
        makehash dlg(nullptr);
        text_named(&dlg, "ID_TEXTCTRL1")->SetValue("/kept/as/it/was");
        ASSERT_TRUE(press(&dlg, "ID_BUTTON1"));
        EXPECT_EQ(text_named(&dlg, "ID_TEXTCTRL1")->GetValue(), "/kept/as/it/was");
        // The streamed front() is evaluated only when the check fails, which means the list has an
        // element, so an empty list is not read.
        EXPECT_TRUE(shown.empty()) << shown.front();
        ASSERT_TRUE(press(&dlg, "ID_BUTTON1"));
        EXPECT_EQ(text_named(&dlg, "ID_TEXTCTRL1")->GetValue(), wxString(present));
        ASSERT_TRUE(press(&dlg, "ID_BUTTON1"));
        EXPECT_EQ(text_named(&dlg, "ID_TEXTCTRL1")->GetValue(), wxString(missing));
        ASSERT_TRUE(press(&dlg, "ID_BUTTON3"));
        // Comparing the whole list also proves that picking the missing file raised no message of
        // its own; the only one comes from "Make Hash".
        EXPECT_EQ(shown, (std::vector<std::string>{"file to hash does not exist!\nDo Nothing."}));
        EXPECT_EQ(text_named(&dlg, "ID_TEXTCTRL2")->GetValue(), "-");
        // Must stop the test on failure, because the lines below index the recorded questions.
        ASSERT_EQ(user.asked().size(), 3u);
        EXPECT_EQ(user.asked()[0].file.folder, docpath);
        EXPECT_EQ(user.asked()[0].file.wildcard, "*");
        EXPECT_FALSE(user.asked()[0].file.save);
    }
    // Called after the block has closed, when the dialog and the scripted asker are already
    // destroyed.
    install_core_dialogs();
    // No hash file was written for the missing one.
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"present.txt"});
}
