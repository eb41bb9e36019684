/*
 * Shows a one-line text field and mixes what was typed into the random pool. The constructor lays
 * out the controls, binds the events and primes the pool if it still needs it, so priming has been
 * dealt with before a handler can run. The remix button and Enter both lead to OnRemix, which
 * reseeds and then closes; OnExit only closes.
 */
#include "session/dialogs/Seedial.h"

#include "bignum/globals.h"
#include "bignum/randpool.h"
#include "core/translate.h"
#include "filecipher/globals.h"
#include "keystore/globals.h"
#include "session/reseed.h"
#include "session/session_state.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// NewControlId hands out ids at program start that do not clash with one another. The numbers may
// change from build to build, so refer to the constants and never store the values.
const wxWindowID Seedial::id_exit_button = wxWindow::NewControlId();
const wxWindowID Seedial::id_heading_text = wxWindow::NewControlId();
const wxWindowID Seedial::id_hint_text = wxWindow::NewControlId();
const wxWindowID Seedial::id_remix_button = wxWindow::NewControlId();
const wxWindowID Seedial::id_sentence_field = wxWindow::NewControlId();

// The controls are children of this window and wxWidgets deletes them with it; the member pointers
// own nothing.
Seedial::Seedial(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, "id")
{
    // Two columns fill row by row, so the order of the Add calls fixes the layout.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    exit_button_ = new wxButton(this, id_exit_button, translated("Cancel/Exit"), wxDefaultPosition,
                                wxSize(111, 30));
    exit_button_->SetName("exit");
    exit_button_->SetBackgroundColour(wxColour(246, 154, 154));
    heading_text_ = new wxStaticText(this, id_heading_text,
                                     translated("Develop/rejuvenate Random Generator with long Pass-sentence"));
    heading_text_->SetName("heading_text");
    hint_text_ = new wxStaticText(this, id_hint_text, translated("No need to memorize, just type ;-)"));
    hint_text_->SetName("hint_text");
    remix_button_ = new wxButton(this, id_remix_button, translated("Develop and exit"), wxDefaultPosition,
                                 wxSize(110, 34));
    remix_button_->SetName("remix");
    remix_button_->SetBackgroundColour(wxColour(245, 204, 243));
    // Without wxTE_PROCESS_ENTER the field would not send the wxEVT_TEXT_ENTER event bound below.
    sentence_field_ = new wxTextCtrl(this, id_sentence_field,
                                     translated("Type something irregular into this field"),
                                     wxDefaultPosition, wxSize(604, 23), wxTE_PROCESS_ENTER);
    sentence_field_->SetName("sentence");
    grid->Add(exit_button_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(heading_text_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The empty cell keeps the hint under the heading; without it every later control would move
    // one cell forward.
    grid->AddSpacer(0);
    grid->Add(hint_text_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(remix_button_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(sentence_field_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    SetSizer(grid);
    grid->Fit(this);
    grid->SetSizeHints(this);

    exit_button_->Bind(wxEVT_BUTTON, &Seedial::OnExit, this);
    remix_button_->Bind(wxEVT_BUTTON, &Seedial::OnRemix, this);
    sentence_field_->Bind(wxEVT_TEXT_ENTER, &Seedial::OnRemix, this);

    // The pool file is written only under a real session key, never the placeholder.
    if (random_pool.needs_priming())
        random_pool.prime(secrets_dir + "/" + translated(pool_file_name), logged_in ? &session_key : nullptr);
}

Seedial::~Seedial() = default;

void Seedial::OnRemix(wxCommandEvent&)
{
    wxString sentence = sentence_field_->GetValue();
    // The reseed must come before the wipe, which destroys the text it reads.
    reseed_from_text(sentence);
    wipe_text(sentence);
    Close();
}

void Seedial::OnExit(wxCommandEvent&)
{
    Close();
}
