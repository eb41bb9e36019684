/*
 * Puts up a warning with three buttons and turns the pressed one into the number that ShowModal
 * returns. The constructor makes the controls, lays them out in one grid and binds each button to
 * a handler that does nothing but end the modal loop with its own answer. The dialog keeps no
 * answer and changes no list; acting on the number is left to the code that showed it.
 */
#include "session/dialogs/dom_mac.h"

#include "core/translate.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

const wxWindowID dom_mac::id_alert_text = wxWindow::NewControlId();
const wxWindowID dom_mac::id_altered_text = wxWindow::NewControlId();
const wxWindowID dom_mac::id_proceed_text = wxWindow::NewControlId();
const wxWindowID dom_mac::id_accept_button = wxWindow::NewControlId();
const wxWindowID dom_mac::id_check_button = wxWindow::NewControlId();
const wxWindowID dom_mac::id_minilist_button = wxWindow::NewControlId();

dom_mac::dom_mac(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, "id")
{
    alert_text_ = new wxStaticText(this, id_alert_text, translated("ALERT!!  "));
    alert_text_->SetName("alert_text");
    alert_text_->SetFont(dialog_font(16));
    alert_text_->SetForegroundColour(wxColour(241, 92, 92));
    altered_text_ = new wxStaticText(this, id_altered_text,
                                     translated("External agent altered the domain list!  "));
    altered_text_->SetName("altered_text");
    altered_text_->SetFont(dialog_font(11));
    proceed_text_ = new wxStaticText(this, id_proceed_text, translated("How should we proceed?"));
    proceed_text_->SetName("proceed_text");
    proceed_text_->SetFont(dialog_font(8));

    accept_button_ = new wxButton(
        this, id_accept_button, translated("Just accept changes\nreckless unless you edited the file."));
    accept_button_->SetName("accept_changes");
    check_button_ =
        new wxButton(this, id_check_button, translated("Check all domains thoroughly\nrecommended"));
    check_button_->SetName("check_all");
    minilist_button_ = new wxButton(
        this, id_minilist_button,
        translated("Ignore domain portfolio \nand start on minilist.\ntemporary defense."));
    minilist_button_->SetName("use_minilist");
    for (wxButton* b : {accept_button_, check_button_, minilist_button_})
        b->SetFont(dialog_font(8));
    // Default button and first focus are the same, so a key pressed in haste gives 0, the minimal
    // list, and does not accept the altered one.
    minilist_button_->SetDefault();
    minilist_button_->SetFocus();

    // Three columns: the six controls, in the order of the list below, give a row of texts above a
    // row of buttons.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    for (wxWindow* w : std::initializer_list<wxWindow*>{alert_text_, altered_text_, proceed_text_,
                                                        accept_button_, check_button_,
                                                        minilist_button_})
        grid->Add(w, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    SetSizer(grid);
    grid->Fit(this);
    grid->SetSizeHints(this);

    accept_button_->Bind(wxEVT_BUTTON, &dom_mac::accept_changes, this);
    check_button_->Bind(wxEVT_BUTTON, &dom_mac::check_all, this);
    minilist_button_->Bind(wxEVT_BUTTON, &dom_mac::use_minilist, this);
}

dom_mac::~dom_mac() = default;

// The results 2, 1 and 0 must stay equal to domain_alarm_accept, domain_alarm_check_all and
// domain_alarm_minilist, because show_domain_alarm passes them on unconverted.
void dom_mac::accept_changes(wxCommandEvent&)
{
    EndModal(2);
}

void dom_mac::check_all(wxCommandEvent&)
{
    EndModal(1);
}

void dom_mac::use_minilist(wxCommandEvent&)
{
    EndModal(0);
}
