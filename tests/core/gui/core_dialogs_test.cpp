/*
 * Runs the real modal dialogs without a user and checks what each one returns, shows and leaves in
 * the caller's string. Since ShowModal and the functions built on it block until the dialog ends,
 * a test first hands when_modal a callback, then opens the dialog; the callback reads the live
 * window and ends it by a button, the close box or EndModal. What it saw travels out through
 * captured locals and is compared after the blocking call returns. The tests go from single
 * dialogs to the asker, the message timing rules and the choice of parent window.
 */
#include "core/ask_user.h"
#include "core/dialogs/ask_dialog.h"
#include "core/dialogs/ask_input.h"
#include "core/dialogs/core_dialogs.h"
#include "core/dialogs/thrower.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/question.h"
#include "tests/support/gui_util.h"

#include <chrono>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>

TEST(newsbox, shows_a_modal_box_captioned_news)
{
    wxString title;
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        title = d->GetTitle();
        // The box ends with wxID_OK (5100), yet newsbox must return 1, so its result is its own
        // and not the raw modal code.
        d->EndModal(wxID_OK);
    });
    EXPECT_EQ(newsbox("hello"), 1);
    EXPECT_EQ(title, "News:");
}

TEST(captioned_box, shows_a_modal_box_with_its_caption_and_text)
{
    wxString title, text;
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        title = d->GetTitle();
        // For a box of another class the cast gives null, text stays empty and the comparison
        // after the call fails.
        if (auto* box = dynamic_cast<wxGenericMessageDialog*>(d))
            text = box->GetMessage();
        d->EndModal(wxID_OK);
    });
    EXPECT_EQ(captioned_box("Grave Problem:", "error deciphering"), 1);
    EXPECT_EQ(title, "Grave Problem:");
    EXPECT_EQ(text, "error deciphering");
}

TEST(thrower, ok_returns_one)
{
    thrower dlg(nullptr, "text", 5);
    // The constructor takes seconds and the timer counts milliseconds: 5 becomes 5000.
    EXPECT_EQ(dlg.timeout_ms(), 5000);
    when_modal([](wxDialog* d) { ASSERT_TRUE(press(d, "ok")); });
    EXPECT_EQ(dlg.ShowModal(), 1);
}

TEST(thrower, closes_itself_after_its_time)
{
    thrower dlg(nullptr, "text", 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dlg.ShowModal(), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The limit is 900 rather than the full 1000 so that a slightly early timer does not fail the
    // test. The result 0 tells running out of time from "ok", which gives 1.
    EXPECT_GE(ms, 900);
}

TEST(thrower, zero_never_closes_and_time_is_capped_at_31)
{
    thrower never(nullptr, "text", 0);
    EXPECT_FALSE(never.has_timer());
    // 600 seconds would be 600000 ms; the cap of 31 seconds makes it 31000.
    thrower capped(nullptr, "text", 600);
    EXPECT_EQ(capped.timeout_ms(), 31000);
}

TEST(throwmsg, returns_the_dialog_result)
{
    when_modal([](wxDialog* d) { ASSERT_TRUE(press(d, "ok")); });
    EXPECT_EQ(throwmsg("press me", 10), 1);
}

TEST(AskDialog, ok_no_and_close_box)
{
    {
        AskDialog dlg(nullptr, "Go on?");
        auto* q = wxDynamicCast(find_named(&dlg, "question"), wxTextCtrl);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->GetValue(), "Go on?");
        EXPECT_FALSE(q->IsEditable());
        wxWindow* ok = find_named(&dlg, "ok");
        wxWindow* default_item = nullptr;
        wxWindow* focused = nullptr;
        // Focus is read inside the callback because it belongs to the window on screen; after
        // ShowModal returns it would say nothing about this dialog.
        when_modal([&](wxDialog* d) {
            default_item = d->GetDefaultItem();
            focused = wxWindow::FindFocus();
            ASSERT_TRUE(press(d, "ok"));
        });
        EXPECT_EQ(dlg.ShowModal(), 1);
        EXPECT_EQ(default_item, ok);
        EXPECT_EQ(focused, ok);
    }
    {
        AskDialog dlg(nullptr, "Go on?");
        when_modal([](wxDialog* d) { ASSERT_TRUE(press(d, "no")); });
        EXPECT_EQ(dlg.ShowModal(), 0);
    }
    {
        AskDialog dlg(nullptr, "Go on?");
        when_modal([](wxDialog* d) { close_box(d); });
        // Closing the box is told apart from "No": 1 is ok, 0 is no, and 5101 is the close box.
        // Code that tests the result for non-zero would take a closed box for a yes.
        EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
        EXPECT_EQ(wxID_CANCEL, 5101);
    }
}

// The asker's yes/no question shows AskDialog: "Ok", "No" and the close box
// are its three answers; ask_yes_no takes only "Ok" as a yes.
TEST(AskDialog, through_the_asker_three_answers)
{
    struct row {
        const char* what;
        std::function<void(wxDialog*)> act;
        // Expected from ask_yes_no_or_closed; the expectation for ask_yes_no is derived from it,
        // so "no" and "closed" both become false there.
        yes_no_answer answer;
    };
    const row rows[] = {
        {"ok", [](wxDialog* d) { ASSERT_TRUE(press(d, "ok")); }, yes_no_answer::yes},
        {"no", [](wxDialog* d) { ASSERT_TRUE(press(d, "no")); }, yes_no_answer::no},
        {"close box", [](wxDialog* d) { close_box(d); }, yes_no_answer::closed},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        wxString asked;
        when_modal([&](wxDialog* d) {
            EXPECT_EQ(d->GetName(), "AskDialog");
            asked = wxDynamicCast(find_named(d, "question"), wxTextCtrl)->GetValue();
            r.act(d);
        });
        EXPECT_EQ(ask_yes_no_or_closed(nullptr, "Go on?"), r.answer);
        EXPECT_EQ(asked, "Go on?");
        // The second question opens a new dialog, so the action is armed again before the call.
        when_modal(r.act);
        EXPECT_EQ(ask_yes_no("Go on?"), r.answer == yes_no_answer::yes);
    }
}

namespace {
void type_into(wxDialog* d, const wxString& text)
{
    auto* field = wxDynamicCast(find_named(d, "answer"), wxTextCtrl);
    // A failed ASSERT leaves this helper but not the callback that called it, so the button press
    // that follows still ends the dialog.
    ASSERT_NE(field, nullptr);
    field->SetValue(text);
}
} // namespace

TEST(AskInput, ok_and_enter_return_the_typed_text)
{
    // The string serves both ways: its value fills the field at the start, and the answer is
    // written back into it.
    wxString answer = "preset";
    {
        AskInput dlg(nullptr, "Name?", &answer);
        EXPECT_EQ(dlg.GetTitle(), "Answer in 90 seconds");
        wxString start;
        when_modal([&](wxDialog* d) {
            start = wxDynamicCast(find_named(d, "answer"), wxTextCtrl)->GetValue();
            type_into(d, "typed");
            press(d, "ok");
        });
        EXPECT_EQ(dlg.ShowModal(), 1);
        EXPECT_EQ(start, "preset");
        EXPECT_EQ(answer, "typed");
    }
    {
        AskInput dlg(nullptr, "Name?", &answer);
        when_modal([&](wxDialog* d) {
            type_into(d, "entered");
            auto* field = find_named(d, "answer");
            // Enter is simulated by its command event. The id and the event object make it look as
            // if the field had sent it, and ProcessWindowEvent lets it travel up to the dialog if
            // the field does not handle it.
            wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
            enter.SetEventObject(field);
            field->ProcessWindowEvent(enter);
        });
        EXPECT_EQ(dlg.ShowModal(), 1);
        EXPECT_EQ(answer, "entered");
    }
}

TEST(AskInput, cancel_and_close_box_clear_the_answer)
{
    wxString answer = "keep?";
    {
        AskInput dlg(nullptr, "Name?", &answer);
        when_modal([&](wxDialog* d) { type_into(d, "x"); press(d, "cancel"); });
        EXPECT_EQ(dlg.ShowModal(), 0);
        // The preset must go as well as the typed text, or a caller reading the string after a
        // cancel would take "keep?" for an answer.
        EXPECT_TRUE(answer.empty());
    }
    answer = "again";
    {
        AskInput dlg(nullptr, "Name?", &answer);
        when_modal([](wxDialog* d) { close_box(d); });
        EXPECT_EQ(dlg.ShowModal(), 0);
        EXPECT_TRUE(answer.empty());
    }
}

TEST(AskInput, third_timer_expiry_times_out)
{
    wxString answer = "secret";
    AskInput dlg(nullptr, "Name?", &answer);
    // Shortens the wait: three expiries of 100 ms take about 300 ms, where the real values give 3
    // * 30000 ms, the 90 seconds named in the title.
    dlg.set_timer_interval(100);
    EXPECT_EQ(AskInput::timer_ms, 30000);
    EXPECT_EQ(AskInput::expiries, 3);
    wxString timeout_text;
    int shown_ms = 0;
    // The time-out message is itself a modal thrower; note it and dismiss it.
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        timeout_text = find_named(d, "text")->GetLabel();
        if (auto* t = dynamic_cast<thrower*>(d))
            shown_ms = t->timeout_ms();
        // This closes the message, not the input dialog, which is why dlg still returns 0; "ok" on
        // dlg itself would have returned 1.
        press(d, "ok");
    }, 3000, &dlg);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dlg.ShowModal(), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // 280 leaves 20 ms of slack below the nominal 300, yet two expiries, about 200 ms, would still
    // fail.
    EXPECT_GE(ms, 280);
    EXPECT_TRUE(answer.empty());
    EXPECT_EQ(timeout_text, "timeout\ncancelling dialog!");
    EXPECT_EQ(shown_ms, 2000);
}

TEST(AskInput, hidden_form_hides_typed_characters)
{
    wxString answer;
    AskInput dlg(nullptr, "Password?", &answer, wxID_ANY, wxDefaultPosition, wxDefaultSize, true);
    // The pointer is used again after ShowModal, which is valid because dlg lives until the end of
    // the test and owns the field.
    auto* field = wxDynamicCast(find_named(&dlg, "answer"), wxTextCtrl);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->HasFlag(wxTE_PASSWORD));
    when_modal([&](wxDialog* d) { type_into(d, "hunter2"); press(d, "ok"); });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(answer, "hunter2");
    // Once read, the password is gone from the window.
    EXPECT_TRUE(field->GetValue().empty());
}

// A refusal or a failure stays until the user closes it; a note keeps its time.
TEST(throwmsg, a_failure_stays_until_closed_and_a_note_keeps_its_time)
{
    struct row {
        const char* text;
        int seconds;
        // 0 stands for no timer at all, so the message waits for the user.
        int shown_ms;
    };
    // The text decides, not the seconds: a failure given 2 seconds expects 0, while the warning
    // given the same 2 expects 2000.
    const row rows[] = {
        {"Wrong password or violation of ciphertext integrity!\ndeciphering rejected!", 2, 0},
        {"Wrong Passphrase!", 3, 0},
        {"file to encipher does not exist!\nDo Nothing.", 3, 0},
        {"warning!!\n File is too small!!\npadding necessary", 2, 2000},
        {"Signature was created (*.ecsg) \n in directory of signed document.", 4, 4000},
    };
    for (const row& r : rows) {
        // -1 matches no row, so a callback that did not run cannot pass for a message without a
        // timer.
        int timeout = -1;
        when_modal([&](wxDialog* d) {
            ASSERT_NE(d, nullptr);
            auto* t = dynamic_cast<thrower*>(d);
            ASSERT_NE(t, nullptr) << r.text;
            timeout = t->timeout_ms();
            EXPECT_EQ(t->has_timer(), r.shown_ms > 0) << r.text;
            ASSERT_TRUE(press(d, "ok"));
        });
        EXPECT_EQ(throwmsg(r.text, r.seconds), 1) << r.text;
        EXPECT_EQ(timeout, r.shown_ms) << r.text;
    }
}

// A message, a news box or a question raised while a progress dialog is up
// stands on that dialog (its parent, enabled), not behind it.
TEST(messages, raised_during_long_work_stand_above_the_progress_dialog)
{
    const std::function<void()> raise[] = {
        [] { throwmsg("warning!!\n File is too small!!\npadding necessary", 2); },
        [] { newsbox("Attention, File with orig name already exists will rename to *_old"); },
        [] { ask_yes_no("overwrite(OK) or Cancel?"); },
    };
    for (size_t i = 0; i < std::size(raise); ++i) {
        SCOPED_TRACE(i);
        // Built anew in each round and destroyed at its end, which is what lets the check after
        // the loop expect no parent.
        progress_box progress("Working", "a long job", 100);
        ASSERT_TRUE(progress.shown());
        progress.update(10);
        wxWindow* bar = message_parent();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->IsShown());
        wxWindow* parent = nullptr;
        bool enabled = false;
        when_modal([&](wxDialog* d) {
            ASSERT_NE(d, nullptr);
            // The window it is modal over (transient for), not only its parent.
            parent = d->GetParentForModalDialog();
            enabled = d->IsEnabled();
            // Where press finds no "ok" to push, the box is ended directly; otherwise raise[i]
            // would keep blocking.
            if (!press(d, "ok"))
                d->EndModal(wxID_OK);
        });
        raise[i]();
        EXPECT_EQ(parent, bar);
        EXPECT_TRUE(enabled);
    }
    // With no progress on screen a message has no parent, as before.
    EXPECT_EQ(message_parent(), nullptr);
}
