/*
 * Shows a message that can close itself: the constructor builds the window and starts a one-shot
 * timer, and whichever of button and timer comes first ends the modal run.
 */
#include "core/dialogs/thrower.h"
#include "core/dialogs/dialog_base.h"
#include "core/translate.h"

#include <wx/button.h>
#include <wx/stattext.h>

thrower::thrower(wxWindow* parent, const wxString& text, int seconds)
    : quorvant_dialog(parent, wxID_ANY, translated("Message"), wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP),
      timer_(this)
{
    SetName("thrower");
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(this, wxID_ANY, text);
    label->SetName("text");
    box->Add(label, 1, wxEXPAND | wxBOTTOM, dialog_border);
    auto* ok = new wxButton(this, wxID_OK, translated("Ok"));
    ok->SetName("ok");
    ok->SetDefault();
    box->Add(ok, 0, wxALIGN_CENTER);
    finish_layout(box);

    // Without Skip the toolkit's own wxID_OK handling does not run, so the result is 1.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { timer_.Stop(); EndModal(1); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        timer_.Stop();
        if (IsModal())
            EndModal(0);
    });
    // A request for 45 becomes 31, hence 31,000 ms; zero or less starts no timer.
    if (seconds > 31)
        seconds = 31;
    if (seconds > 0) {
        timeout_ms_ = seconds * 1000;
        timer_.StartOnce(timeout_ms_);
    }
}
