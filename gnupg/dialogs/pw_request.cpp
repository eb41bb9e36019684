/*
 * Runs the passphrase prompt and writes the answer into a string owned by the caller. Submit,
 * Enter and the last timer tick all end in submit(), which stops the timer, copies the field,
 * overwrites it and only then ends the modal loop. The close box goes its own way and leaves the
 * caller's string untouched, so the caller has to look at the result code before using the string.
 */
#include "gnupg/dialogs/pw_request.h"
#include "core/dialogs/dialog_base.h"
#include "core/translate.h"
#include "gnupg/gpg_runner.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// passphrase_ is a reference, so the caller's string must outlive the dialog. timer_(this) makes
// the dialog the owner that receives the timer events.
pw_request::pw_request(wxWindow* parent, const wxString& prompt, wxString& passphrase,
                       wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, wxString(), pos, size, wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP),
      passphrase_(passphrase), timer_(this)
{
    SetName("pw_request");
    const wxFont small = dialog_font(8);
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, gpg_passphrase_caption());
    heading->SetFont(dialog_font(11));
    heading->SetName("heading");
    box->Add(heading, 0, wxBOTTOM, dialog_border);
    // Two lines: the request and, in words, whose key it is for.
    prompt_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(613, -1),
                             wxTE_MULTILINE | wxTE_READONLY);
    prompt_->SetMinSize(wxSize(613, 44));
    prompt_->SetFont(small);
    prompt_->SetName("prompt");
    box->Add(prompt_, 0, wxEXPAND | wxBOTTOM, dialog_border);
    // wxTE_PROCESS_ENTER is what makes the field send wxEVT_TEXT_ENTER; without it the Enter
    // binding below would not fire.
    field_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(614, -1),
                            wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    field_->SetMinSize(wxSize(614, 22));
    field_->SetBackgroundColour(wxColour(253, 208, 208));
    field_->SetFont(small);
    field_->SetName("passphrase");
    box->Add(field_, 0, wxEXPAND | wxBOTTOM, dialog_border);
    auto* submit_button = new wxButton(this, wxID_ANY, translated("Submit"));
    submit_button->SetBackgroundColour(wxColour(195, 253, 200));
    submit_button->SetFont(small);
    submit_button->SetName("submit");
    box->Add(submit_button, 0, wxALIGN_LEFT);
    finish_layout(box);

    field_->Bind(wxEVT_TEXT_ENTER, &pw_request::OnSubmit, this);
    submit_button->Bind(wxEVT_BUTTON, &pw_request::OnSubmit, this);
    Bind(wxEVT_TIMER, &pw_request::OnTimer, this);
    // Escape does nothing here; only the close box leaves without a submit.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
        // Skip passes the other keys on; without it the hook would swallow the typing meant for
        // the field.
        if (e.GetKeyCode() != WXK_ESCAPE)
            e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        timer_.Stop();
        if (IsModal())
            EndModal(wxID_CANCEL);
    });
    timer_.Start(timer_ms);
    prompt_->ChangeValue(prompt);
    ticks_ = 0;
    field_->SetFocus();
}

pw_request::~pw_request()
{
    timer_.Stop();
}

// Start on a running timer restarts it with the new interval. ticks_ is not reset, so ticks
// already counted still count.
void pw_request::set_timer_interval(int ms)
{
    timer_.Start(ms);
}

// The order matters: the text must be copied before the field is overwritten, and the timer
// stopped first so that no later tick submits the filler. Outside a modal loop the copy still
// happens and only EndModal is left out.
void pw_request::submit(const wxString& filler, int result)
{
    timer_.Stop();
    passphrase_ = field_->GetValue();
    // The passphrase does not stay in the window once it has been taken.
    field_->ChangeValue(wxString(wxUniChar('x'), field_->GetValue().length()));
    field_->ChangeValue(filler);
    if (IsModal())
        EndModal(result);
}

void pw_request::OnSubmit(wxCommandEvent&)
{
    submit(translated("gjncvort nq dbc jmyf for bob"), 1);
}

void pw_request::OnTimer(wxTimerEvent&)
{
    // With 30000 ms, the first tick raises ticks_ from 0 to 1, the second from 1 to 2, and the
    // third finds 2 and submits, after 90 seconds. Typing does not restart the count.
    if (ticks_ <= 1) {
        ++ticks_;
        return;
    }
    submit(translated("gjncvort nq dbc jmyf for alice"), 0);
}
