// The domain alarm under a real toolkit: its buttons, close box, default
// button, texts and fonts, and the question computing code asks through.
#include "session/dialogs/dom_mac.h"
#include "session/dialogs/session_dialogs.h"
#include "session/domain_alarm.h"
#include "tests/support/gui_util.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// The results count down in button order, 2, 1, 0, so a result must not be taken for a button's
// position.
TEST(DomMac, EachButtonEndsItWithItsValue)
{
    const struct {
        const char* button;
        int result;
    } rows[] = {{"accept_changes", 2}, {"check_all", 1}, {"use_minilist", 0}};
    for (const auto& row : rows) {
        dom_mac dlg(nullptr, wxID_ANY);
        // Queued before ShowModal, which does not return until the dialog ends; the button is
        // pressed from within its event loop.
        when_modal([&](wxDialog* d) { ASSERT_TRUE(press(d, row.button)); });
        EXPECT_EQ(dlg.ShowModal(), row.result) << row.button;
    }
}

// The value lies outside the buttons' 0 to 2, so closing the alarm can't be mistaken for a
// decision.
TEST(DomMac, CloseBoxGives5101)
{
    dom_mac dlg(nullptr, wxID_ANY);
    when_modal([](wxDialog* d) { close_box(d); });
    EXPECT_EQ(dlg.ShowModal(), 5101);
}

TEST(DomMac, ThirdButtonIsTheDefault)
{
    dom_mac dlg(nullptr, wxID_ANY);
    wxWindow* default_item = nullptr;
    when_modal([&](wxDialog* d) {
        // Read while the dialog is up and compared after it has ended. Pressing "check_all" only
        // serves to end it; the default is the button that starts on the minilist, so a stray
        // Enter does not accept the altered list.
        default_item = d->GetDefaultItem();
        ASSERT_TRUE(press(d, "check_all"));
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(default_item, find_named(&dlg, "use_minilist"));
}

TEST(DomMac, TextsFontsAndLayout)
{
    dom_mac dlg(nullptr, wxID_ANY);
    EXPECT_EQ(dlg.GetTitle(), "");
    EXPECT_EQ(dlg.GetName(), "id");
    // The rows follow the grid's order, since row i is compared with grid item i: three texts
    // above, three buttons below. A widget moved in the dialog must move here too.
    const struct {
        const char* name;
        const char* text;
        int points;
    } rows[] = {
        {"alert_text", "ALERT!!  ", 16},
        {"altered_text", "External agent altered the domain list!  ", 11},
        {"proceed_text", "How should we proceed?", 8},
        {"accept_changes", "Just accept changes\nreckless unless you edited the file.", 8},
        {"check_all", "Check all domains thoroughly\nrecommended", 8},
        {"use_minilist", "Ignore domain portfolio \nand start on minilist.\ntemporary defense.", 8},
    };
    // wxDynamicCast gives null for a sizer of another class, so the assertion must come before the
    // grid is used.
    auto* grid = wxDynamicCast(dlg.GetSizer(), wxFlexGridSizer);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCols(), 3);
    EXPECT_EQ(grid->GetVGap(), 0);
    EXPECT_EQ(grid->GetHGap(), 0);
    ASSERT_EQ(grid->GetItemCount(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const auto& row = rows[i];
        // Names are how the tests find widgets, so renaming one breaks the tests that press it.
        wxWindow* w = find_named(&dlg, row.name);
        ASSERT_NE(w, nullptr) << row.name;
        EXPECT_EQ(grid->GetItem(i)->GetWindow(), w) << row.name;
        EXPECT_EQ(grid->GetItem(i)->GetBorder(), 5);
        EXPECT_EQ(grid->GetItem(i)->GetProportion(), 1);
        EXPECT_EQ(w->GetLabel(), row.text) << row.name;
        const wxFont font = w->GetFont();
        EXPECT_EQ(font.GetPointSize(), row.points) << row.name;
        EXPECT_EQ(font.GetFaceName(), "Sans") << row.name;
        EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
        EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
        EXPECT_FALSE(font.GetUnderlined());
    }
    EXPECT_EQ(find_named(&dlg, "alert_text")->GetForegroundColour(), wxColour(241, 92, 92));
    EXPECT_TRUE(wxDynamicCast(find_named(&dlg, "use_minilist"), wxButton));
}

TEST(DomMac, ComputingCodeAsksThroughTheInstalledDialog)
{
    install_session_dialogs();
    when_modal([](wxDialog* d) { ASSERT_TRUE(press(d, "accept_changes")); });
    // The button's 2 arrives at the asking code as domain_alarm_accept, and the close box as
    // domain_alarm_closed.
    EXPECT_EQ(ask_domain_alarm(), domain_alarm_accept);
    when_modal([](wxDialog* d) { close_box(d); });
    EXPECT_EQ(ask_domain_alarm(), domain_alarm_closed);
    // Takes the dialog out again for later tests. Without a question installed, the answer equals
    // that of a closed dialog, so computing code gets a definite answer even with no window to ask
    // through.
    set_domain_alarm_question(nullptr);
    EXPECT_EQ(ask_domain_alarm(), domain_alarm_closed);
}

} // namespace
