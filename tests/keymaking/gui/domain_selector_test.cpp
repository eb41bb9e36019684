// The curve-domain list editor under a real toolkit: each named button, the
// rows, double-click, close box and Escape, and the opener's reopening loop.
#include "keymaking/dialogs/domain_selector.h"

#include "core/dialogs/core_dialogs.h"
#include "core/messages.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "hashing/mac_file.h"
#include "keymaking/domain_editor.h"
#include "keystore/globals.h"
#include "session/dialogs/dom_mac.h"
#include "tests/ecc/domfile_util.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {


std::vector<std::string> names(const domainlist& list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.count; ++i)
        out.push_back(std::string(list.items[i]->name.utf8_str()));
    return out;
}
using names_t = std::vector<std::string>;
// SetUp loads the list in this order and the tests compare against it; the row numbers they select
// follow it too.
const names_t builtins = {"p256r1", "stretchdom_253", "velmor_768_1", "stretchdom_1024"};

// The texts shown, captioned ones as "caption|text".
std::vector<wxString> shown_texts()
{
    std::vector<wxString> out;
    for (const std::string& t : message_log::texts())
        out.push_back(wxString::FromUTF8(t.c_str()));
    return out;
}
bool shown_text(const wxString& text)
{
    const std::vector<wxString> texts = shown_texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The process-wide list, default domain, folders and session key the editor
// works on, set up in a fresh folder and restored afterwards.
class DomainSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The editor works on process-wide objects, so the folders, the default domain and the
        // session key are saved first for TearDown to put back.
        saved_secrets_ = secrets_dir;
        saved_tray_ = key_tray_dir;
        saved_current_.assign(cur_domain);
        saved_key_.assign(session_key, 0);
        secrets_dir = wx(dir_.path());
        key_tray_dir = wx(dir_.path() + "/key_tray/");
        mkdir((dir_.path() + "/key_tray").c_str(), 0700);
        session_key.from_hex("0123456789abcdef0123456789abcdef");
        domain_list.clear();
        for (const std::string& name : builtins) {
            const ellipdomain d = builtin_domain(name);
            domain_list.add(&d, false);
        }
        // A default-constructed domain is p256r1, which several tests expect to find as long as
        // nothing has set another.
        cur_domain.assign(ellipdomain());
        log_.emplace(true);
    }
    void TearDown() override
    {
        log_.reset();
        install_core_dialogs();
        secrets_dir = saved_secrets_;
        key_tray_dir = saved_tray_;
        cur_domain.assign(saved_current_);
        session_key.assign(saved_key_, 0);
        domain_list.clear();
    }

    // Shows a fresh editor, runs the action in it and returns its result.
    int run(std::function<void(DomainSelector&)> action)
    {
        DomainSelector dlg(nullptr);
        // The action has to be registered before ShowModal, because that call returns only when
        // the dialog ends; the action runs inside it and must do something that ends it. The
        // result is then what the editor would give its opener.
        when_modal([&](wxDialog* d) {
            ASSERT_EQ(d, &dlg);
            action(dlg);
        });
        return dlg.ShowModal();
    }
    static wxListBox* rows(wxWindow* dlg) { return wxDynamicCast(find_named(dlg, "ID_LISTBOX1"), wxListBox); }
    // Selects a row and presses a button; pressing Ok afterwards when the
    // button leaves the editor open.
    static void select_and_press(DomainSelector& d, int row, const char* button, bool then_ok)
    {
        // A row of -1 presses the button with whatever selection is there, which in a fresh editor
        // is none. SetSelection sends no event of its own, so nothing reacts until the press.
        if (row >= 0)
            rows(&d)->SetSelection(row);
        ASSERT_TRUE(press(&d, button));
        // Some buttons end the editor themselves, and then there is no open dialog left to press
        // Ok in.
        if (then_ok && d.IsModal()) {
            ASSERT_TRUE(press(&d, "ID_BUTTON1"));
        }
    }

    temp_dir dir_;
    wxString saved_secrets_, saved_tray_;
    ellipdomain saved_current_;
    longnumber saved_key_;
    // Optional so that recording can begin and end inside SetUp and TearDown and not with the
    // fixture object.
    std::optional<message_log> log_; // the messages, recorded
};

TEST_F(DomainSelectorTest, ControlsRowsAndLayout)
{
    DomainSelector dlg(nullptr);
    EXPECT_EQ(dlg.GetTitle(), "");
    // The table is in grid order, as entry i is compared with grid item i. A null label marks the
    // list box, whose content is checked at the end.
    const struct {
        const char* name;
        const char* label;
        int points;
    } controls[] = {
        {"ID_BUTTON1", "Ok/\naccept changes\nfor session", 10},
        {"ID_TEXTCTRL1", "Chose Domain!", 11},
        {"ID_BUTTON2", "Exit\ndiscard sessions\nchanges", 10},
        {"ID_STATICTEXT1", "Select Domain!", 7},
        {"ID_LISTBOX1", nullptr, 7},
        {"ID_BUTTON9", "Set as new\ndefault", 7},
        {"ID_BUTTON3", "Delete\nDomain", 7},
        {"ID_BUTTON4", "Sort for\nsize asc", 7},
        {"ID_BUTTON5", "Sort for\nsize desc", 7},
        {"ID_BUTTON7", "Import new\ndomain(s)", 7},
        {"ID_BUTTON6", "Move to top", 7},
        {"ID_BUTTON8", "Move to\nbottom", 7},
        {"ID_BUTTON10", "Export domain", 7},
        {"ID_BUTTON11", "Analyze/check\ndomain", 7},
        {"ID_BUTTON12", "Make changes\npermanent", 7},
        {"ID_BUTTON13", "show domain\nparameters", 7},
    };
    auto* grid = wxDynamicCast(dlg.GetSizer(), wxFlexGridSizer);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCols(), 3);
    ASSERT_EQ(grid->GetItemCount(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        wxWindow* w = find_named(&dlg, controls[i].name);
        ASSERT_NE(w, nullptr) << controls[i].name;
        EXPECT_EQ(grid->GetItem(i)->GetWindow(), w) << controls[i].name;
        if (controls[i].label) {
            // A text control keeps its text in GetValue, unlike the others, whose text is their
            // label.
            const bool field = w->GetId() == DomainSelector::ID_TEXTCTRL1;
            EXPECT_EQ(field ? static_cast<wxTextCtrl*>(w)->GetValue() : w->GetLabel(), controls[i].label)
                << controls[i].name;
        }
        EXPECT_EQ(w->GetFont().GetPointSize(), controls[i].points) << controls[i].name;
        EXPECT_EQ(w->GetFont().GetFaceName(), "Sans") << controls[i].name;
    }
    EXPECT_EQ(find_named(&dlg, "ID_BUTTON1")->GetBackgroundColour(), wxColour(149, 250, 143));
    EXPECT_EQ(find_named(&dlg, "ID_BUTTON12")->GetForegroundColour(), wxColour(195, 10, 10));
    wxListBox* list = rows(&dlg);
    ASSERT_EQ(list->GetCount(), 4u);
    EXPECT_EQ(list->GetString(0), "p256r1      256 bit group order");
    EXPECT_EQ(list->GetString(3), "stretchdom_1024      1024 bit group order");
    EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
}

TEST_F(DomainSelectorTest, OkDoubleClickCloseBoxAndEscape)
{
    EXPECT_EQ(run([](DomainSelector& d) { select_and_press(d, 2, "ID_BUTTON1", false); }), 2);
    EXPECT_EQ(run([](DomainSelector& d) { select_and_press(d, -1, "ID_BUTTON1", false); }), -1);
    EXPECT_EQ(run([](DomainSelector& d) {
                  wxListBox* list = rows(&d);
                  list->SetSelection(1);
                  // Setting the selection raises no double-click, so the event is made by hand,
                  // with the row in its int value, and sent to the list box. It must end the
                  // editor like Ok, with 1.
                  wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, list->GetId());
                  dclick.SetEventObject(list);
                  dclick.SetInt(1);
                  list->ProcessWindowEvent(dclick);
              }),
              1);
    EXPECT_EQ(run([](DomainSelector& d) {
                  // A row is selected on purpose: the close box has to give -1 and not 3.
                  rows(&d)->SetSelection(3);
                  close_box(&d);
              }),
              -1);
    EXPECT_EQ(run([](DomainSelector& d) {
                  // Escape must not end the editor. IsModal shows that it is still open, and the 0
                  // comes from the Ok press on row 0 afterwards.
                  wxKeyEvent escape(wxEVT_CHAR_HOOK);
                  escape.m_keyCode = WXK_ESCAPE;
                  d.ProcessWindowEvent(escape);
                  EXPECT_TRUE(d.IsModal());
                  select_and_press(d, 0, "ID_BUTTON1", false);
              }),
              0);
    EXPECT_EQ(names(domain_list), builtins);
}

TEST_F(DomainSelectorTest, SortsAndMovesEndWithMinusTwo)
{
    // Each run opens a new editor on the order the previous run left, so the row numbers below
    // count from the list just checked.
    EXPECT_EQ(run([](DomainSelector& d) { select_and_press(d, -1, "ID_BUTTON5", false); }), -2);
    EXPECT_EQ(names(domain_list), (names_t{"stretchdom_1024", "velmor_768_1", "p256r1", "stretchdom_253"}));
    EXPECT_EQ(run([](DomainSelector& d) { select_and_press(d, -1, "ID_BUTTON4", false); }), -2);
    EXPECT_EQ(names(domain_list), (names_t{"stretchdom_253", "p256r1", "velmor_768_1", "stretchdom_1024"}));
    // Row 2 is velmor_768_1 by now and goes to the front; the next run finds it at row 0 and sends
    // it to the end.
    EXPECT_EQ(run([](DomainSelector& d) { select_and_press(d, 2, "ID_BUTTON6", false); }), -2);
    EXPECT_EQ(names(domain_list), (names_t{"velmor_768_1", "stretchdom_253", "p256r1", "stretchdom_1024"}));
    EXPECT_EQ(run([](DomainSelector& d) { select_and_press(d, 0, "ID_BUTTON8", false); }), -2);
    EXPECT_EQ(names(domain_list), (names_t{"stretchdom_253", "p256r1", "stretchdom_1024", "velmor_768_1"}));
    // Without a row the two move buttons still end with -2, but the order stays as it was.
    EXPECT_EQ(run([](DomainSelector& d) { select_and_press(d, -1, "ID_BUTTON6", false); }), -2);
    EXPECT_EQ(run([](DomainSelector& d) { select_and_press(d, -1, "ID_BUTTON8", false); }), -2);
    EXPECT_EQ(names(domain_list), (names_t{"stretchdom_253", "p256r1", "stretchdom_1024", "velmor_768_1"}));
}

TEST_F(DomainSelectorTest, DeleteRemovesTheRowAndTheEntry)
{
    EXPECT_EQ(run([](DomainSelector& d) {
                  ASSERT_TRUE(press(&d, "ID_BUTTON3")); // no row: nothing
                  EXPECT_EQ(rows(&d)->GetCount(), 4u);
                  rows(&d)->SetSelection(1);
                  ASSERT_TRUE(press(&d, "ID_BUTTON3"));
                  EXPECT_EQ(rows(&d)->GetCount(), 3u);
                  EXPECT_EQ(rows(&d)->GetString(1), "velmor_768_1      768 bit group order");
                  // Deleting row 0 again and again keeps the index valid until no row is left.
                  // After that Ok has no selection to report and gives -1.
                  while (rows(&d)->GetCount()) {
                      rows(&d)->SetSelection(0);
                      ASSERT_TRUE(press(&d, "ID_BUTTON3"));
                  }
                  ASSERT_TRUE(press(&d, "ID_BUTTON1"));
              }),
              -1);
    EXPECT_EQ(domain_list.count, 0u);
    // The default domain is an object of its own and outlives the list's entries.
    EXPECT_EQ(cur_domain.name, "p256r1");
}

TEST_F(DomainSelectorTest, SetDefaultExportAnalyzeAndParameters)
{
    EXPECT_EQ(run([](DomainSelector& d) {
                  ASSERT_TRUE(press(&d, "ID_BUTTON9"));   // no row: nothing
                  ASSERT_TRUE(press(&d, "ID_BUTTON10"));
                  ASSERT_TRUE(press(&d, "ID_BUTTON11"));
                  EXPECT_TRUE(shown_texts().empty());
                  // Of the four buttons pressed without a row this one alone speaks up; the check
                  // above shows that the others said nothing.
                  ASSERT_TRUE(press(&d, "ID_BUTTON13"));
                  EXPECT_EQ(shown_texts(), std::vector<wxString>{"No domain selected!\nAborting"});
                  // None of these four buttons ends the editor, so they follow each other in one
                  // run. Only the last call presses Ok, and its row 0 is the result.
                  select_and_press(d, 1, "ID_BUTTON9", false);
                  select_and_press(d, 0, "ID_BUTTON10", false);
                  select_and_press(d, 0, "ID_BUTTON11", false);
                  select_and_press(d, 0, "ID_BUTTON13", true);
              }),
              0);
    EXPECT_EQ(cur_domain.name, "stretchdom_253");
    EXPECT_TRUE(shown_text("Domain \"stretchdom_253\"\nset as new default domain "));
    EXPECT_TRUE(shown_text("wrote domain file named: p256r1.els\n to keytray directory"));
    EXPECT_TRUE(file_exists(dir_.path() + "/key_tray/p256r1.els"));
    EXPECT_TRUE(shown_text("Domain passed all Tests"));
    // A captioned message is recorded as caption, bar and text; the text is compared with what
    // domain_params_text gives for the same entry.
    EXPECT_TRUE(shown_text(domain_params_caption() + "|" + domain_params_text(*domain_list.items[0])));
}

TEST_F(DomainSelectorTest, ImportOfANewDomainReopensWithItLast)
{
    // The domain is exported while it is still in the list and then removed, so the file holds the
    // one domain that the list lacks.
    ASSERT_TRUE(export_domain(*domain_list.items[2], key_tray_dir));
    const wxString exported = key_tray_dir + "velmor_768_1.els";
    domain_list.remove_at(2);
    scripted_asker user;
    // Answers the file question with the exported path and checks on the way that the question
    // starts in the key tray.
    user.file_by(
        [&](const file_question& q) {
            EXPECT_EQ(q.folder, key_tray_dir);
            return exported;
        },
        scripted_asker::any_number);
    // Opened as the main menu opens it: again while the result is -2.
    int opened = 0, result;
    std::vector<wxString> last_rows;
    // The first round imports and ends with -2, the second presses Ok without a row and ends with
    // -1. The bound of 5 stops the loop should the result stay at -2. last_rows is overwritten
    // each round, so it holds the second opening's rows, with the imported domain at index 3.
    do {
        ++opened;
        when_modal([&](wxDialog* d) {
            wxListBox* list = rows(d);
            const wxArrayString strings = list->GetStrings();
            last_rows.assign(strings.begin(), strings.end());
            ASSERT_TRUE(press(d, opened == 1 ? "ID_BUTTON7" : "ID_BUTTON1"));
        });
        result = open_domain_selector(nullptr);
    } while (result == -2 && opened < 5);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(result, -1);
    ASSERT_EQ(last_rows.size(), 4u);
    EXPECT_EQ(last_rows[3], "velmor_768_1      768 bit group order");

    // Importing it again: refused by the list, the editor stays open.
    message_log::clear();
    // A refused import leaves the editor open, so the Ok that follows gives the -1; an accepted
    // one would have given -2.
    EXPECT_EQ(run([](DomainSelector& d) { select_and_press(d, -1, "ID_BUTTON7", true); }), -1);
    EXPECT_TRUE(shown_text("domain named : \"velmor_768_1\" \nis already in domain list.\nnot imported."));
    user.file(wxString(), "Choose a domain-file to load"); // cancelled
    EXPECT_EQ(run([](DomainSelector& d) { select_and_press(d, -1, "ID_BUTTON7", true); }), -1);
    // Three were left after the removal and one was imported; neither the refused nor the
    // cancelled import added another.
    EXPECT_EQ(domain_list.count, 4u);
}

TEST_F(DomainSelectorTest, MakePermanentThenDiscardRebuildsTheList)
{
    EXPECT_EQ(run([](DomainSelector& d) {
                  // All four domains are saved before row 0 is deleted, so the discard has a
                  // difference to undo. The MAC fits the file, hence no alarm turns up. The
                  // default chosen here is dropped as well and ends as p256r1.
                  select_and_press(d, 2, "ID_BUTTON9", false);
                  ASSERT_TRUE(press(&d, "ID_BUTTON12"));
                  rows(&d)->SetSelection(0);
                  ASSERT_TRUE(press(&d, "ID_BUTTON3"));
                  ASSERT_TRUE(press(&d, "ID_BUTTON2"));
              }),
              -1);
    EXPECT_TRUE(shown_text("Wrote new domains-file\nand secured it with MAC."));
    wxString mac = "default";
    EXPECT_TRUE(check_mac_file(session_key, domain_list_path(secrets_dir), mac, "sha4", "Uqvjhc_j8", true));
    EXPECT_EQ(names(domain_list), builtins);
    EXPECT_EQ(cur_domain.name, "p256r1");
}

TEST_F(DomainSelectorTest, DiscardAsksTheAlarmWithTheEditorAsParent)
{
    // The file has to be written with its MAC before byte 0 is changed; without the change the
    // discard would reload the list and raise no alarm.
    ASSERT_TRUE(make_domains_permanent(domain_list, session_key, domain_list_path(secrets_dir)));
    const std::string file = dir_.path() + "/ellipse_list.els";
    std::string bytes = read_bytes(file);
    bytes[0] = '\t';
    write_bytes(file, bytes);
    cur_domain.set_stretchdom_253();
    bool parent_is_editor = false;
    EXPECT_EQ(run([&](DomainSelector& d) {
                  // Registered from inside the editor's action and before the press, as the alarm
                  // is modal and the press returns only after it is closed.
                  when_modal(
                      [&](wxDialog* alarm) {
                          ASSERT_NE(wxDynamicCast(alarm, dom_mac), nullptr);
                          parent_is_editor = alarm->GetParent() == &d;
                          ASSERT_TRUE(press(alarm, "use_minilist"));
                      },
                      5000, &d);
                  ASSERT_TRUE(press(&d, "ID_BUTTON2"));
              }),
              -1);
    EXPECT_TRUE(parent_is_editor);
    EXPECT_TRUE(shown_text("Wrong MAC."));
    // The minimal list: the default at that moment, the stretch domain (here
    // still "p256r1", as before the start-up sets it) and "stretchdom_1024".
    EXPECT_EQ(names(domain_list), (names_t{"stretchdom_253", "p256r1", "stretchdom_1024"}));
    EXPECT_EQ(cur_domain.name, "p256r1");
}

} // namespace

namespace {

TEST_F(DomainSelectorTest, AnEmptyListShowsNoRows)
{
    domain_list.clear();
    EXPECT_EQ(run([](DomainSelector& d) {
                  EXPECT_EQ(rows(&d)->GetCount(), 0u);
                  // Sorting nothing still ends with -2, so the opener would show the empty editor
                  // again.
                  ASSERT_TRUE(press(&d, "ID_BUTTON4"));
              }),
              -2);
    EXPECT_EQ(run([](DomainSelector& d) { select_and_press(d, -1, "ID_BUTTON1", false); }), -1);
    EXPECT_EQ(domain_list.count, 0u);
}

} // namespace
