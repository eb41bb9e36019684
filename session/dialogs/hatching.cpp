/*
 * Takes the first passphrase twice and leaves the key work to hatch. The constructor builds the
 * controls and then has a salt made, keeping in salt_files_ok_ whether its files were written.
 * OnHatch copies both entries, calls hatch with that flag and a callback that clears the typed
 * text, and turns the outcome into 0, 1 or an open dialog. One press is handled at a time, guarded
 * by hatching_now_.
 */
#include "session/dialogs/hatching.h"

#include "core/translate.h"
#include "session/first_run.h"
#include "session/session_state.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

const wxWindowID hatching::id_heading_text = wxWindow::NewControlId();
const wxWindowID hatching::id_advice_text = wxWindow::NewControlId();
const wxWindowID hatching::id_passphrase_label = wxWindow::NewControlId();
const wxWindowID hatching::id_passphrase_field = wxWindow::NewControlId();
const wxWindowID hatching::id_repeat_label = wxWindow::NewControlId();
const wxWindowID hatching::id_repeat_field = wxWindow::NewControlId();
const wxWindowID hatching::id_salt_label = wxWindow::NewControlId();
const wxWindowID hatching::id_salt_field = wxWindow::NewControlId();
const wxWindowID hatching::id_hatch_button = wxWindow::NewControlId();

hatching::hatching(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, "id")
{
    SetBackgroundColour(wxColour(222, 177, 177));
    heading_text_ = new wxStaticText(this, id_heading_text, translated("Select a passphrase"),
                                     wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT3");
    heading_text_->SetFont(dialog_font(13, wxFONTWEIGHT_BOLD));
    advice_text_ = new wxStaticText(this, id_advice_text,
                                    translated("Make it long, less than 14 chars is reckless!"),
                                    wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT4");
    advice_text_->SetFont(dialog_font(11));
    advice_text_->SetForegroundColour(wxColour(141, 15, 15));
    passphrase_label_ = new wxStaticText(this, id_passphrase_label,
                                         translated("Carefully select a fairly \nstrong login-Passphrase:"),
                                         wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    passphrase_label_->SetFont(dialog_font(10));
    passphrase_field_ = new wxTextCtrl(this, id_passphrase_field, wxEmptyString, wxDefaultPosition,
                                       wxSize(467, 22), wxTE_PASSWORD, wxDefaultValidator, "ID_TEXTCTRL1");
    passphrase_field_->SetFont(dialog_font(8));
    repeat_label_ = new wxStaticText(this, id_repeat_label, translated("Type again:"), wxDefaultPosition,
                                     wxDefaultSize, 0, "ID_STATICTEXT2");
    repeat_label_->SetFont(dialog_font(9));
    // Without wxTE_PROCESS_ENTER this field would send no wxEVT_TEXT_ENTER, and the second binding
    // below would have no effect.
    repeat_field_ = new wxTextCtrl(this, id_repeat_field, wxEmptyString, wxDefaultPosition, wxSize(467, 22),
                                   wxTE_PASSWORD | wxTE_PROCESS_ENTER, wxDefaultValidator, "ID_TEXTCTRL2");
    repeat_field_->SetFont(dialog_font(8));
    salt_label_ = new wxStaticText(this, id_salt_label, translated("Salt in hex notation:"), wxDefaultPosition,
                                   wxDefaultSize, 0, "ID_STATICTEXT5");
    salt_label_->SetFont(dialog_font(10));
    salt_field_ = new wxTextCtrl(this, id_salt_field, wxEmptyString, wxDefaultPosition, wxSize(466, 22), 0,
                                 wxDefaultValidator, "ID_SALT_INI");
    salt_field_->SetFont(dialog_font(8));
    hatch_button_ = new wxButton(this, id_hatch_button, translated("Hatch and imprint"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON1");
    hatch_button_->SetFont(dialog_font(10));
    hatch_button_->SetBackgroundColour(wxColour(174, 245, 182));

    // Two columns: the nine controls and an empty spacer fill five rows, so the order of the Add
    // calls decides which label stands beside which field.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->Add(heading_text_, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(advice_text_, 1, wxALL | wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL, 5);
    grid->Add(passphrase_label_, 1, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(passphrase_field_, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(repeat_label_, 1, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(repeat_field_, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(salt_label_, 1, wxALL | wxALIGN_RIGHT, 5);
    grid->Add(salt_field_, 1, wxALL, 5);
    grid->Add(hatch_button_, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    grid->AddSpacer(0);
    SetSizer(grid);
    grid->Fit(this);
    grid->SetSizeHints(this);
    passphrase_field_->SetFocus();

    hatch_button_->Bind(wxEVT_BUTTON, &hatching::OnHatch, this);
    repeat_field_->Bind(wxEVT_TEXT_ENTER, &hatching::OnHatch, this);

    // Building the dialog already has a lasting effect: login_salt is replaced and its files are
    // written before anything is typed, so construct it for a real first run. A failed write is
    // not reported here; the flag makes hatch report it after the button is pressed.
    wxString salt_hex;
    salt_files_ok_ = make_first_run_salt(salt_hex);
    // For display: OnHatch does not read this field back, and the key is made from login_salt.
    salt_field_->ChangeValue(salt_hex);
}

hatching::~hatching() = default;

void hatching::OnHatch(wxCommandEvent&)
{
    // The messages shown during a first run let events through: a second
    // press then would start another first run, with the fields already
    // holding the filler, inside this one.
    if (hatching_now_)
        return;
    hatching_now_ = true;
    // Clears the flag on every way out of the handler, including the early return for a dialog
    // that is no longer modal.
    struct reset {
        bool& flag;
        ~reset() { flag = false; }
    } done{hatching_now_};
    // Both entries are copied first, since the callback overwrites the fields while hatch is still
    // working with the passphrase.
    wxString passphrase = passphrase_field_->GetValue();
    wxString repeat = repeat_field_->GetValue();
    // hatch runs the callback once the entries match and the word is not reserved, so after a
    // mismatch the user still finds the typed text and can correct it. The callback spares
    // passphrase, which hatch reads by reference until the key is derived.
    const hatch_outcome outcome = hatch(passphrase, repeat, salt_files_ok_, [&] {
        wipe_text(repeat);
        passphrase_field_->ChangeValue(passphrase_filler());
        repeat_field_->ChangeValue(passphrase_filler());
    });
    // Both copies are wiped here as well, because hatch can return before it has run the callback;
    // wiping repeat a second time does no harm.
    wipe_text(passphrase);
    wipe_text(repeat);
    // EndModal is valid only while the dialog is modal, and the messages shown inside hatch may
    // have let it be closed meanwhile. With stay_open neither branch below applies and the dialog
    // waits for another try.
    if (!IsModal())
        return;
    if (outcome == hatch_outcome::ended_0)
        EndModal(0);
    else if (outcome == hatch_outcome::ended_1)
        EndModal(1);
}
