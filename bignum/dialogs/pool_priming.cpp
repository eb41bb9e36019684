#include "bignum/dialogs/pool_priming.h"
#include "core/dialogs/ask_input.h"
#include "core/dialogs/dialog_base.h"
#include "core/globals.h"
#include "core/gui_mode.h"
#include "core/translate.h"

#include <wx/button.h>
#include <wx/filepicker.h>
#include <wx/stattext.h>

namespace {

bool windows_allowed()
{
    return gui_mode && on_gui_thread();
}

wxString attempt_note(int attempt)
{
    return wxString::Format(translated("(attempt %d of %d)"), attempt, randpool::priming_attempts);
}

} // namespace

pool_file_dialog::pool_file_dialog(wxWindow* parent, int attempt)
    : quorvant_dialog(parent, wxID_ANY, translated("Prime the Random Pool"), wxDefaultPosition,
                       wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    SetName("pool_file_dialog");
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(
        this, wxID_ANY,
        translated("Choose a file with irregular content ") + attempt_note(attempt));
    label->SetName("prompt");
    box->Add(label, 0, wxBOTTOM, dialog_border);
    picker_ = new wxFilePickerCtrl(this, wxID_ANY, wxString(), translated("Choose a file"),
                                   wxFileSelectorDefaultWildcardStr, wxDefaultPosition,
                                   wxSize(420, -1),
                                   wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL);
    picker_->SetName("file");
    box->Add(picker_, 0, wxEXPAND | wxBOTTOM, dialog_border);
    auto* ok = new wxButton(this, wxID_ANY, translated("OK"));
    ok->SetName("ok");
    auto* cancel = new wxButton(this, wxID_ANY, translated("Cancel"));
    cancel->SetName("cancel");
    box->Add(ok_cancel_row(ok, cancel), 0, wxALIGN_CENTER);
    finish_layout(box);

    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(path().empty() ? 0 : 1); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(0); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(0); });
}

wxString pool_file_dialog::path() const
{
    return picker_->GetPath();
}

wxString pool_priming_dialogs::pick_file(int attempt)
{
    if (!windows_allowed())
        return wxString();
    pool_file_dialog dlg(parent_, attempt);
    if (dlg.ShowModal() != 1)
        return wxString();
    return dlg.path();
}

bool pool_priming_dialogs::type_text(int attempt, wxString& text)
{
    if (!windows_allowed())
        return false;
    text.clear();
    // The characters feed the pool: they are not echoed.
    AskInput ask(parent_,
                 translated("Type some random characters, as many as you like ") +
                     attempt_note(attempt),
                 &text, wxID_ANY, wxDefaultPosition, wxDefaultSize, true);
    return ask.ShowModal() == 1;
}

void install_pool_dialogs()
{
    static pool_priming_dialogs dialogs;
    set_priming_questions(&dialogs);
}
