/*
 * Collects the old passphrase, the new one twice, a salt and a stretch factor, and passes them to
 * change_passphrase, whose outcome decides whether the dialog stays open or ends with 1 or 0. The
 * salt field is disabled for typing and filled by code: first with the login salt in force, later
 * with a fresh one on request. Nothing is changed until OnChange reads the fields. The passphrase
 * fields are overwritten before the handlers end the dialog and once more on destruction.
 */
#include "session/dialogs/changPasphr.h"

#include "core/translate.h"
#include "session/globals.h"
#include "session/passphrase_change.h"
#include "session/session_state.h"

#include <cmath>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

const wxWindowID changPasphr::ID_BUTTON1 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_STATICTEXT1 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_TEXTCTRL1 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_STATICTEXT2 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_TEXTCTRL2 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_STATICTEXT3 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_TEXTCTRL3 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_BUTTON2 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_BUTTON3 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_STATICTEXT5 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_TEXTCTRL5 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_STATICTEXT4 = wxWindow::NewControlId();
const wxWindowID changPasphr::ID_SPINCTRL1 = wxWindow::NewControlId();

namespace {

// Callers pass the untranslated text, which is translated here; name is the internal window name
// and is not displayed.
wxStaticText* label(wxWindow* parent, wxWindowID id, const char* text, const char* name, int points)
{
    auto* l = new wxStaticText(parent, id, translated(text), wxDefaultPosition, wxDefaultSize, 0, name);
    l->SetFont(dialog_font(points));
    return l;
}

// The style decides whether typing is masked and whether Enter raises an event, so each caller
// must ask for both as needed.
wxTextCtrl* field(wxWindow* parent, wxWindowID id, const char* name, int width, long style)
{
    auto* t = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, 22), style,
                             wxDefaultValidator, name);
    t->SetFont(dialog_font(7));
    return t;
}

} // namespace

changPasphr::changPasphr(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog()
{
    ensure_armed(); // the menu command has just run it; it passes here
    // The base was default-constructed, so no window exists until this call. It must come after
    // ensure_armed and before the first child control, which needs a created parent.
    Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "id");
    SetBackgroundColour(wxColour(221, 183, 183));

    cancel_button_ = new wxButton(this, ID_BUTTON1, translated("Cancel/exit"), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON1");
    cancel_button_->SetBackgroundColour(wxColour(249, 200, 200));
    cancel_button_->SetFont(dialog_font(11));
    old_label_ = label(this, ID_STATICTEXT1, "Type old Passphrase:", "ID_STATICTEXT1", 8);
    old_field_ = field(this, ID_TEXTCTRL1, "ID_TEXTCTRL1", 420, wxTE_PASSWORD);
    new_label_ = label(this, ID_STATICTEXT2, "New Passphrase:", "ID_STATICTEXT2", 8);
    new_field_ = field(this, ID_TEXTCTRL2, "ID_TEXTCTRL2", 419, wxTE_PASSWORD);
    repeat_label_ = label(this, ID_STATICTEXT3, "Type Again:", "ID_STATICTEXT3", 8);
    // Only this field asks for Enter events, so Enter submits from the repeat field but not from
    // the two above it.
    repeat_field_ = field(this, ID_TEXTCTRL3, "ID_TEXTCTRL3", 425, wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    change_button_ = new wxButton(this, ID_BUTTON2, translated("Do Change"), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON2");
    change_button_->SetBackgroundColour(wxColour(121, 245, 165));
    change_button_->SetFont(dialog_font(8));
    salt_button_ = new wxButton(this, ID_BUTTON3, translated("Change Salt"), wxDefaultPosition, wxDefaultSize,
                                0, wxDefaultValidator, "ID_BUTTON3");
    salt_button_->SetFont(dialog_font(8));
    salt_label_ = label(this, ID_STATICTEXT5, "Salt:", "ID_STATICTEXT5", 8);
    salt_field_ = field(this, ID_TEXTCTRL5, "ID_TEXTCTRL5", 470, 0);
    // Disabling stops the user's typing only; ChangeValue and GetValue still work on the field.
    salt_field_->Disable();
    factor_label_ = label(this, ID_STATICTEXT4, "Stretch factor:", "ID_STATICTEXT4", 9);
    factor_spin_ = new wxSpinCtrl(this, ID_SPINCTRL1, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                  1, 100, 1, "ID_SPINCTRL1");

    // Cells fill left to right in two columns, so the spacer after the cancel button is what puts
    // each label to the left of its own field.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    const int centred = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
    const int right = wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
    grid->Add(cancel_button_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->AddSpacer(0);
    grid->Add(old_label_, 1, centred, 5);
    grid->Add(old_field_, 1, centred, 5);
    grid->Add(new_label_, 1, right, 5);
    grid->Add(new_field_, 1, centred, 5);
    grid->Add(repeat_label_, 1, right, 5);
    grid->Add(repeat_field_, 1, centred, 5);
    grid->Add(change_button_, 1, centred, 5);
    grid->Add(salt_button_, 1, centred, 5);
    grid->Add(salt_label_, 1, right, 5);
    grid->Add(salt_field_, 1, wxALL | wxALIGN_LEFT | wxALIGN_TOP, 5);
    grid->Add(factor_label_, 1, right, 5);
    grid->Add(factor_spin_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    SetSizer(grid);
    grid->Fit(this);
    grid->SetSizeHints(this);
    old_field_->SetFocus();

    cancel_button_->Bind(wxEVT_BUTTON, &changPasphr::OnCancel, this);
    change_button_->Bind(wxEVT_BUTTON, &changPasphr::OnChange, this);
    repeat_field_->Bind(wxEVT_TEXT_ENTER, &changPasphr::OnChange, this);
    salt_button_->Bind(wxEVT_BUTTON, &changPasphr::OnNewSalt, this);

    wxString salt_hex;
    // Showing the current salt means that a change made without pressing the salt button passes
    // that same salt on.
    login_salt.to_hex(salt_hex, 0);
    salt_field_->ChangeValue(salt_hex);
    // The spin control holds 1 to 100: a larger factor in force shows as 100.
    factor_spin_->SetValue(stretchfactor > 100 ? 100 : stretchfactor);
}

// Covers endings that bypass the handlers, such as the close box. The fields still exist here,
// because child windows are deleted later, by the base class. After a handler's own wipe this
// finds them empty and does no harm.
changPasphr::~changPasphr()
{
    wipe_fields();
}

void changPasphr::wipe_fields()
{
    for (wxTextCtrl* f : {old_field_, new_field_, repeat_field_}) {
        // The filler replaces the old text before the field is emptied. The order matters: filler
        // written last would remain as if it had been typed. ChangeValue, unlike SetValue, sends
        // no text event.
        f->ChangeValue(passphrase_filler());
        f->ChangeValue(wxEmptyString);
    }
}

// Reached from the change button and from Enter in the repeat field.
void changPasphr::OnChange(wxCommandEvent&)
{
    wxString new_passphrase = new_field_->GetValue();
    wxString repeat = repeat_field_->GetValue();
    wxString old_passphrase = old_field_->GetValue();
    const wxString salt_text = salt_field_->GetValue();
    const int factor = factor_spin_->GetValue();
    // No entry is checked here, not even that the two new passphrases match; the outcome is all
    // this handler acts on.
    const change_outcome outcome = change_passphrase(old_passphrase, new_passphrase, repeat, salt_text, factor);
    // The local copies are wiped before the outcome is tested, so the early return below cannot
    // skip it.
    wipe_text(new_passphrase);
    wipe_text(repeat);
    wipe_text(old_passphrase);
    // With stay_open the fields keep their text for another try. EndModal is valid only while the
    // dialog runs modally, hence the second test.
    if (outcome == change_outcome::stay_open || !IsModal())
        return;
    wipe_fields();
    // Every outcome left other than ended_1 gives 0, the same code as Cancel, so the opener cannot
    // tell those apart by the result.
    EndModal(outcome == change_outcome::ended_1 ? 1 : 0);
}

// Replaces only the displayed text, and each press discards the one before. The salt in force
// stays as it is, so cancelling afterwards drops the new one.
void changPasphr::OnNewSalt(wxCommandEvent&)
{
    salt_field_->ChangeValue(fresh_salt_text());
}

void changPasphr::OnCancel(wxCommandEvent&)
{
    wipe_fields();
    EndModal(0);
}
