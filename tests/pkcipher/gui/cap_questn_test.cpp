// Cap_Questn under Xvfb, driven by its named controls; messages are recorded.
#include "core/messages.h"
#include "pkcipher/dialogs/Cap_Questn.h"
#include "pkcipher/dialogs/pk_dialogs.h"
#include "pkcipher/pk_questions.h"
#include "tests/support/gui_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <optional>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {


// Gives null if the control is missing or of another type. Callers use the result unchecked, so
// the dialog must keep a text control under this name.
wxTextCtrl* field(wxWindow* d)
{
    return dynamic_cast<wxTextCtrl*>(find_named(d, "ID_TEXTCTRL1"));
}
wxCheckBox* box(wxWindow* d)
{
    return dynamic_cast<wxCheckBox*>(find_named(d, "ID_CHECKBOX1"));
}

// The period is reached through a reference that outlives each test, so it is set back to 30000 on
// both sides and the short period of the timeout test cannot reach another one.
class CapQuestn : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_.emplace();
        cap_question_period() = 30000;
    }
    void TearDown() override
    {
        cap_question_period() = 30000;
        log_.reset();
    }
    std::optional<message_log> log_; // the messages, recorded
};

} // namespace

TEST_F(CapQuestn, AcceptHandsBackTextAndBox)
{
    wxString key = "intrinsic";
    bool legacy = true; // the box starts unticked whatever the caller held
    Cap_Questn dialog(nullptr, "cipher will be NADA-Capped, give NADA-Cap key!", &key, &legacy);
    bool was_unticked = false, hidden = false;
    wxString shown_text;
    // ShowModal() blocks, so the presses are queued beforehand and run while the dialog is up.
    // What the controls held is copied into locals because the field no longer has its text
    // afterwards.
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        was_unticked = !box(d)->GetValue();
        shown_text = field(d)->GetValue();
        hidden = field(d)->HasFlag(wxTE_PASSWORD);
        field(d)->SetValue("my cap word");
        box(d)->SetValue(true);
        press(d, "ID_BUTTON2");
    });
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_TRUE(was_unticked);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(shown_text, "intrinsic");
    EXPECT_EQ(key, "my cap word");
    EXPECT_TRUE(legacy);
    EXPECT_TRUE(field(&dialog)->GetValue().empty()); // overwritten once read
}

TEST_F(CapQuestn, EnterIsDoCappedCrypt)
{
    wxString key = "intrinsic";
    bool legacy = true;
    Cap_Questn dialog(nullptr, "p", &key, &legacy);
    when_modal([&](wxDialog* d) {
        // The event goes straight to the field and is handled before the call returns, so neither
        // keyboard focus nor a real key press is needed.
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field(d)->GetId());
        enter.SetEventObject(field(d));
        field(d)->ProcessWindowEvent(enter);
    });
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_EQ(key, "intrinsic");
    EXPECT_FALSE(legacy); // the unticked box, handed back on accept
}

TEST_F(CapQuestn, AbortEmptiesTextKeepsFlag)
{
    wxString key = "intrinsic";
    bool legacy = true;
    Cap_Questn dialog(nullptr, "p", &key, &legacy);
    when_modal([&](wxDialog* d) {
        // The box is set to the opposite of the caller's flag. If abort wrote the box back, legacy
        // would come out false.
        box(d)->SetValue(false);
        press(d, "ID_BUTTON1");
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
    EXPECT_TRUE(key.empty());
    EXPECT_TRUE(legacy);
}

TEST_F(CapQuestn, CloseBoxIsAbort)
{
    wxString key = "secret";
    bool legacy = false;
    Cap_Questn dialog(nullptr, "p", &key, &legacy);
    when_modal([&](wxDialog* d) { close_box(d); });
    EXPECT_EQ(dialog.ShowModal(), 0);
    EXPECT_TRUE(key.empty());
}

TEST_F(CapQuestn, TimesOutAtTheFourthExpiry)
{
    // With this short period the first three expiries are counted while the dialog stays open. The
    // fourth closes it without being counted, so ticks() ends at 3 and not 4.
    cap_question_period() = 60;
    wxString key = "intrinsic";
    bool legacy = false;
    Cap_Questn dialog(nullptr, "p", &key, &legacy);
    // Watch the dialog from a timer of our own: still open with three expiries counted.
    int seen_three_open = 0;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (dialog.IsModal() && dialog.ticks() == 3)
            ++seen_three_open;
    });
    // Polling every 10 ms is meant to catch the state between the third and fourth expiry; the
    // dialog's own modal loop delivers these events.
    watch.Start(10);
    EXPECT_EQ(dialog.ShowModal(), 0);
    watch.Stop();
    EXPECT_GT(seen_three_open, 0);
    EXPECT_EQ(dialog.ticks(), 3);
    EXPECT_TRUE(key.empty());
    ASSERT_EQ(message_log::lines().size(), 1u);
    EXPECT_EQ(message_log::lines()[0], "T2:timeout\ncancelling dialog!");
}

TEST_F(CapQuestn, SeamRunsTheDialog)
{
    // The installed hook shows a Cap_Questn and hands its answer back.
    reset_pk_seams();
    install_pkcipher_dialogs();
    wxString key = "intrinsic";
    bool legacy = false;
    when_modal([&](wxDialog* d) {
        field(d)->SetValue("pw");
        press(d, "ID_BUTTON2");
    });
    EXPECT_EQ(ask_cap_key(nullptr, "p", key, legacy), 1);
    EXPECT_EQ(key, "pw");
    // The second call starts with key holding "pw" from the first, so an empty key afterwards can
    // only come from the abort.
    when_modal([&](wxDialog* d) { press(d, "ID_BUTTON1"); });
    EXPECT_EQ(ask_cap_key(nullptr, "p", key, legacy), 0);
    EXPECT_TRUE(key.empty());
    reset_pk_seams();
}
