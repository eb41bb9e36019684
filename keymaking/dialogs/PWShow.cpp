/*
 * Shows a secret in an editable field for a limited time and works on a reference to the caller's
 * string, which must outlive the window. The constructor copies the text into the field, and only
 * the update handler writes back to the caller. Each change to the field restarts a one-shot
 * timer; a button or the timer then ends the modal loop with 1 or 0. The destructor blanks the
 * field, but wiping the string itself stays with the caller.
 */
#include "keymaking/dialogs/PWShow.h"

#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "core/wipe_text.h"
#include "keymaking/key_form.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

const wxWindowID PWShow::ID_BUTTON1 = wxWindow::NewControlId();
const wxWindowID PWShow::ID_STATICTEXT1 = wxWindow::NewControlId();
const wxWindowID PWShow::ID_BUTTON2 = wxWindow::NewControlId();
const wxWindowID PWShow::ID_TEXTCTRL1 = wxWindow::NewControlId();
const wxWindowID PWShow::ID_TIMER1 = wxWindow::NewControlId();

// The heading names 30 seconds as fixed text, so a different default here needs that text changed
// too.
int PWShow::timeout_ms = 30000;

PWShow::PWShow(wxString& text, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, translated("Show Private Key"), pos, size, wxDEFAULT_DIALOG_STYLE, "PWShow"),
      text_(text), timer_(this, ID_TIMER1)
{
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    auto* cancel = new wxButton(this, ID_BUTTON1, translated("Exit and Cancel"), wxDefaultPosition, wxDefaultSize,
                                0, wxDefaultValidator, "ID_BUTTON1");
    cancel->SetFont(dialog_font(7));
    cancel->SetBackgroundColour(wxColour(251, 161, 161));
    grid->Add(cancel, 1, wxALL, 5);
    auto* heading = new wxStaticText(
        this, ID_STATICTEXT1, translated("See secret private key below, you have 30 seconds to edit and update."),
        wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    heading->SetFont(dialog_font(11));
    grid->Add(heading, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* update = new wxButton(this, ID_BUTTON2, translated("Exit and update"), wxDefaultPosition, wxDefaultSize,
                                0, wxDefaultValidator, "ID_BUTTON2");
    update->SetFont(dialog_font(7));
    update->SetBackgroundColour(wxColour(186, 243, 200));
    grid->Add(update, 1, wxALL, 5);
    field_ = new wxTextCtrl(this, ID_TEXTCTRL1, wxEmptyString, wxDefaultPosition, wxSize(754, 67), wxTE_MULTILINE,
                            wxDefaultValidator, "ID_TEXTCTRL1");
    field_->SetFont(dialog_font(7));
    field_->SetForegroundColour(wxColour(120, 11, 11));
    field_->SetBackgroundColour(wxColour(246, 211, 211));
    grid->Add(field_, 1, wxALL | wxEXPAND, 5);
    finish_layout(grid);

    cancel->Bind(wxEVT_BUTTON, &PWShow::OnCancel, this);
    update->Bind(wxEVT_BUTTON, &PWShow::OnExitAndUpdate, this);
    field_->Bind(wxEVT_TEXT, &PWShow::OnRestartTimer, this);
    Bind(wxEVT_TIMER, &PWShow::OnTimeout, this, ID_TIMER1);
    // Escape is tied to no button, so a stray key press doesn't close the window.
    SetEscapeId(wxID_NONE);
    // This start repeats; the SetValue below sends a text event whose handler turns it into a
    // one-shot count. That is why the handlers are bound first.
    timer_.Start(timeout_ms);
    // Setting the text counts as a change: the one-shot count starts here.
    field_->SetValue(text_);
}

PWShow::~PWShow()
{
    // Stopped first, so that no time-out reaches a window being torn down. ChangeValue below sends
    // no text event and so can't start the timer again.
    timer_.Stop();
    // The field held the secret: no copy stays in the window's buffer.
    if (field_)
        field_->ChangeValue(wxString(' ', field_->GetValue().length()));
}

void PWShow::OnExitAndUpdate(wxCommandEvent&)
{
    // Without this the time-out could run while the message is up and end the dialog with 0 after
    // the text was taken.
    timer_.Stop();
    wxString typed = field_->GetValue();
    // The old secret is overwritten before the assignment, which might otherwise leave it behind
    // in released memory.
    wipe_text(text_);
    text_ = joined_lines(typed);
    wipe_text(typed);
    throwmsg(translated("Changes\naccepted!"), 3);
    EndModal(1);
}

void PWShow::OnCancel(wxCommandEvent&)
{
    timer_.Stop();
    EndModal(0);
}

void PWShow::OnRestartTimer(wxCommandEvent&)
{
    // Starting a running timer begins its count anew: an edit after 29 seconds gives another full
    // 30.
    timer_.StartOnce(timeout_ms);
}

void PWShow::OnTimeout(wxTimerEvent&)
{
    timer_.Stop();
    throwmsg(translated("Timeout\nnothing changed!"), 3);
    // EndModal is valid only while the modal loop runs.
    if (IsModal())
        EndModal(0);
}
