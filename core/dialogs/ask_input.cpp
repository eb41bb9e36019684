/*
 * Asks for one line of text under a time limit. Accepting, cancelling and running out of time each
 * stop the timer, settle the caller's string and then end the modal run. The answer is written
 * through the pointer given to the constructor, so that string must outlive the dialog.
 */
#include "core/dialogs/ask_input.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

AskInput::AskInput(wxWindow* parent, const wxString& prompt, wxString* answer, wxWindowID id,
                   const wxPoint& pos, const wxSize& size, bool hide_typed)
    : quorvant_dialog(parent, id, translated("Answer in 90 seconds"), pos, size,
                       wxDEFAULT_DIALOG_STYLE),
      answer_(answer), timer_(this), hide_typed_(hide_typed)
{
    SetName("AskInput");
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(this, wxID_ANY, prompt);
    label->SetName("prompt");
    box->Add(label, 0, wxBOTTOM, dialog_border);
    long style = wxTE_PROCESS_ENTER | (hide_typed ? wxTE_PASSWORD : 0);
    field_ = new wxTextCtrl(this, wxID_ANY, answer_ ? *answer_ : wxString(), wxDefaultPosition,
                            wxSize(320, -1), style);
    field_->SetName("answer");
    box->Add(field_, 0, wxEXPAND | wxBOTTOM, dialog_border);
    auto* ok = new wxButton(this, wxID_ANY, translated("OK"));
    ok->SetName("ok");
    auto* cancel_button = new wxButton(this, wxID_ANY, translated("Cancel"));
    cancel_button->SetName("cancel");
    box->Add(ok_cancel_row(ok, cancel_button), 0, wxALIGN_CENTER);
    finish_layout(box);
    field_->SetFocus();

    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { accept(); });
    field_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { accept(); });
    cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
    // Takes the place of the toolkit's close handling, so the close box gives 0 like Cancel and
    // not wxID_CANCEL.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { cancel(); });
    Bind(wxEVT_TIMER, &AskInput::on_timer, this);
    timer_.Start(timer_ms);
}

AskInput::~AskInput()
{
    timer_.Stop();
}

void AskInput::set_timer_interval(int ms)
{
    // Starts the running period afresh, but expired_ keeps the expiries already counted.
    timer_.Start(ms);
}

void AskInput::accept()
{
    timer_.Stop();
    if (answer_)
        *answer_ = field_->GetValue();
    if (hide_typed_) {
        // A password does not stay in the window once it has been read.
        field_->ChangeValue(wxString(wxUniChar('x'), field_->GetValue().length()));
        field_->ChangeValue(wxString());
    }
    EndModal(1);
}

void AskInput::cancel()
{
    timer_.Stop();
    // This also drops the text the caller passed in as the starting value.
    if (answer_)
        answer_->clear();
    if (hide_typed_)
        field_->ChangeValue(wxString());
    if (IsModal())
        EndModal(0);
}

void AskInput::on_timer(wxTimerEvent&)
{
    // With expiries at 3, the counts 1 and 2 return here and the third goes on: 3 x 30,000 ms is
    // the 90 seconds of the title.
    if (++expired_ < expiries)
        return;
    // Stopped before the message below, which can run an event loop of its own in which further
    // ticks would arrive.
    timer_.Stop();
    if (answer_)
        answer_->clear();
    if (hide_typed_)
        field_->ChangeValue(wxString());
    throwmsg(translated("timeout\ncancelling dialog!"), 2);
    // Asked only after the message has gone, as EndModal is valid only during a modal run.
    if (IsModal())
        EndModal(0);
}
