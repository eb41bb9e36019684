/*
 * Asks one question modally and hands the answer back through two pointers owned by the caller.
 * The buttons, Enter, the close box and the timer lead to one of two endings: accept, which writes
 * both answers, or give_up, which empties the key text. Both stop the timer first, then write
 * through the pointers, then wipe the field, and end the modal run last.
 */
#include "pkcipher/dialogs/Cap_Questn.h"

#include "core/messages.h"
#include "core/translate.h"
#include "pkcipher/pk_questions.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

const int cell = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;

} // namespace

// The position and size arguments are ignored, since the sizer fits the dialog to its content. A
// null key_text gives an empty field, and the box starts unticked whatever *legacy_kdf holds.
Cap_Questn::Cap_Questn(wxWindow* parent, const wxString& prompt, wxString* key_text_, bool* legacy_kdf_,
                       wxWindowID id, const wxPoint&, const wxSize&)
    : quorvant_dialog(parent, id, prompt, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "id"),
      timeout_timer(this), key_text(key_text_), legacy_kdf(legacy_kdf_)
{
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    abort_button = new wxButton(this, wxID_ANY, translated("Abort"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_BUTTON1");
    abort_button->SetFont(dialog_font(9));
    abort_button->SetBackgroundColour(wxColour(247, 112, 112));
    hint_label = new wxStaticText(this, wxID_ANY,
                                  translated("Replace \"intrinsic\" by Password for extrinsic Capping"),
                                  wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    hint_label->SetFont(dialog_font(9));
    cap_button = new wxButton(this, wxID_ANY, translated("Do Capped crypt"), wxDefaultPosition, wxDefaultSize,
                              0, wxDefaultValidator, "ID_BUTTON2");
    cap_button->SetFont(dialog_font(9));
    cap_button->SetBackgroundColour(wxColour(137, 228, 252));
    // The cap key may be a password: it is not shown as typed.
    key_field = new wxTextCtrl(this, wxID_ANY, key_text ? *key_text : wxString(), wxDefaultPosition,
                               wxSize(314, 20), wxTE_PROCESS_ENTER | wxTE_PASSWORD, wxDefaultValidator,
                               "ID_TEXTCTRL1");
    key_field->SetFont(dialog_font(9));
    key_field->SetBackgroundColour(wxColour(247, 169, 143));
    legacy_box = new wxCheckBox(this, wxID_ANY, translated("use legacy KDF"), wxDefaultPosition, wxDefaultSize,
                                0, wxDefaultValidator, "ID_CHECKBOX1");
    legacy_box->SetFont(dialog_font(7));
    legacy_box->SetValue(false);

    // Nine cells in rows of three, filled in Add order. The spacers put the field in the middle of
    // the second row and the box at the right end of the third.
    grid->Add(abort_button, 1, cell, 5);
    grid->Add(hint_label, 1, cell, 5);
    grid->Add(cap_button, 1, cell, 5);
    grid->Add(-1, -1, 1, cell, 5);
    grid->Add(key_field, 1, cell, 5);
    grid->Add(-1, -1, 1, cell, 5);
    grid->Add(-1, -1, 1, cell, 5);
    grid->Add(-1, -1, 1, cell, 5);
    grid->Add(legacy_box, 1, cell, 5);
    SetSizer(grid);
    grid->Fit(this);
    grid->SetSizeHints(this);

    cap_button->Bind(wxEVT_BUTTON, &Cap_Questn::accept, this);
    // Enter raises this event only because the field was made with wxTE_PROCESS_ENTER.
    key_field->Bind(wxEVT_TEXT_ENTER, &Cap_Questn::accept, this);
    abort_button->Bind(wxEVT_BUTTON, &Cap_Questn::abort, this);
    // The close box is an Abort: the caller never goes on with a preset key.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        wxCommandEvent e;
        abort(e);
    });
    Bind(wxEVT_TIMER, &Cap_Questn::on_timer, this);
    tick_count = 0;
    key_field->SetFocus();
    timeout_timer.Start(cap_question_period(), wxTIMER_ONE_SHOT);
}

Cap_Questn::~Cap_Questn()
{
    // The child controls are destroyed by the base class after this body has run, so the field
    // still exists and can be wiped here.
    timeout_timer.Stop();
    wipe_field();
}

void Cap_Questn::wipe_field()
{
    if (!key_field)
        return;
    // The text is replaced at its own length before it is emptied: a 9-character password first
    // becomes nine x's. ChangeValue sends no text event, so no handler sees the steps.
    const size_t n = key_field->GetValue().length();
    if (n)
        key_field->ChangeValue(wxString(wxUniChar('x'), n));
    key_field->ChangeValue(wxString());
}

void Cap_Questn::accept(wxCommandEvent&)
{
    // EndModal is valid only during a modal run. Outside one, nothing is written to the caller and
    // the timer keeps running.
    if (!IsModal())
        return;
    timeout_timer.Stop();
    if (key_text)
        *key_text = key_field->GetValue();
    if (legacy_kdf)
        *legacy_kdf = legacy_box->GetValue();
    wipe_field();
    EndModal(1);
}

void Cap_Questn::give_up()
{
    timeout_timer.Stop();
    if (key_text)
        key_text->clear();
    wipe_field();
    if (IsModal())
        EndModal(0);
}

void Cap_Questn::abort(wxCommandEvent&)
{
    give_up();
}

void Cap_Questn::on_timer(wxTimerEvent&)
{
    // The timer is one-shot, so each expiry has to start the next. Counts 0, 1 and 2 do so; the
    // fourth expiry finds 3 and gives up, which at 30 s a tick is after 120 s.
    if (tick_count <= 2) {
        timeout_timer.Start(cap_question_period(), wxTIMER_ONE_SHOT);
        ++tick_count;
        return;
    }
    give_up();
    throwmsg(translated("timeout\ncancelling dialog!"), 2);
}
