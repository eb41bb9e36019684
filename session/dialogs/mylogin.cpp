/*
 * Asks for the login passphrase and ends with 1 or 0, or stays open for another try. OnLogin hands
 * each non-empty entry to attempts_, which lives as long as the dialog and so carries its state
 * from one press to the next. The constructor reads the salt file; if there is no usable salt it
 * sets no_salt_, and OnTimer closes the dialog once it is modal, which the constructor cannot do.
 */
#include "session/dialogs/mylogin.h"

#include "core/translate.h"
#include "keystore/globals.h"
#include "session/passphrase_files.h"
#include "session/session_state.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

const wxWindowID mylogin::id_prompt_text = wxWindow::NewControlId();
const wxWindowID mylogin::id_passphrase_field = wxWindow::NewControlId();
const wxWindowID mylogin::id_login_button = wxWindow::NewControlId();
const wxWindowID mylogin::id_attention_text = wxWindow::NewControlId();
const wxWindowID mylogin::id_salt_field = wxWindow::NewControlId();
const wxWindowID mylogin::id_legacy_box = wxWindow::NewControlId();
const wxWindowID mylogin::id_timer = wxWindow::NewControlId();

mylogin::mylogin(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, translated("lgn"), pos, size,
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP, "id")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    prompt_text_ = new wxStaticText(this, id_prompt_text, translated("Type your Passphrase:"));
    prompt_text_->SetName("prompt_text");
    passphrase_field_ = new wxTextCtrl(this, id_passphrase_field, wxEmptyString, wxDefaultPosition,
                                       wxSize(534, 22), wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    passphrase_field_->SetName("passphrase");
    login_button_ = new wxButton(this, id_login_button, translated("Login"));
    login_button_->SetName("login");
    login_button_->SetBackgroundColour(wxColour(250, 150, 150));
    login_button_->SetDefault();
    attention_text_ = new wxStaticText(
        this, id_attention_text, translated("Attention: NEVER leave Quorvant unattended in logged-in state!"));
    attention_text_->SetName("attention_text");
    attention_text_->SetForegroundColour(wxColour(197, 5, 5));
    attention_text_->SetBackgroundColour(wxColour(250, 212, 212));
    salt_field_ = new wxTextCtrl(this, id_salt_field, translated("Salt: "), wxDefaultPosition,
                                 wxSize(570, 22));
    salt_field_->SetName("salt");
    salt_field_->Disable();
    legacy_box_ = new wxCheckBox(this, id_legacy_box, translated("legacy passphr\ninterpretation"));
    legacy_box_->SetName("legacy");
    for (wxWindow* w : std::initializer_list<wxWindow*>{prompt_text_, passphrase_field_, login_button_,
                                                        attention_text_, salt_field_, legacy_box_})
        column->Add(w, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);
    column->Fit(this);
    column->SetSizeHints(this);
    passphrase_field_->SetFocus();

    login_button_->Bind(wxEVT_BUTTON, &mylogin::OnLogin, this);
    passphrase_field_->Bind(wxEVT_TEXT_ENTER, &mylogin::OnLogin, this);
    // The timer sends its events to this dialog under id_timer. It is a plain pointer, not a child
    // window, so the destructor has to delete it.
    timer_ = new wxTimer(this, id_timer);
    Bind(wxEVT_TIMER, &mylogin::OnTimer, this, id_timer);
    // Ticks every 200 ms. Ticks are delivered by an event loop, so no_salt_, set just below, has
    // its value before OnTimer first reads it.
    timer_->Start(200);

    const salt_reading salt = read_salt_file();
    no_salt_ = salt.no_salt ? 1 : 0;
    salt_field_->ChangeValue(translated("Salt: ") + salt.salt_text);
}

mylogin::~mylogin()
{
    // Stopped before it is deleted, so that no further tick is aimed at a dialog being destroyed.
    timer_->Stop();
    delete timer_;
}

void mylogin::OnTimer(wxTimerEvent&)
{
    // A tick that comes before ShowModal is passed over and the next one tries again. Stopping
    // first keeps a later tick from ending the dialog twice.
    if (no_salt_ && IsModal()) {
        timer_->Stop();
        EndModal(0);
    }
}

void mylogin::OnLogin(wxCommandEvent&)
{
    legacy_ = legacy_box_->GetValue() ? 1 : 0;
    wxString passphrase = passphrase_field_->GetValue();
    // Nothing typed is never the passphrase (the first run refuses an empty
    // one): an Enter on the empty field spends no attempt.
    if (passphrase.empty())
        return;
    // The typed text leaves the window before the attempt begins; the attempt works on the local
    // copy, which is wiped right after it.
    passphrase_field_->ChangeValue(passphrase_filler());
    const login_outcome outcome = attempts_.attempt(passphrase, legacy_ != 0);
    wipe_text(passphrase);
    // The filler must not stay for the next Enter to try as a passphrase.
    if (outcome == login_outcome::stay_open)
        passphrase_field_->ChangeValue(wxString());
    // The dialog may have stopped being modal during the attempt, and EndModal would then be
    // invalid.
    if (!IsModal())
        return;
    // With three tries allowed, the first two wrong entries give stay_open and pass both branches;
    // the third gives refused and the result 0.
    if (outcome == login_outcome::refused)
        EndModal(0);
    else if (outcome == login_outcome::logged_in)
        EndModal(1);
}
