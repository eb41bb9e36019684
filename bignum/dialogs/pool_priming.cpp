/*
 * Puts a file-picking window in front of the asker chain, for one kind of question only.
 * install_pool_dialogs adds pool_asker as the top layer; its choose_files recognises a priming
 * question by its message, shows the dialog and returns the chosen path. Other questions pass on
 * to asker_layer. An empty list means no file was chosen.
 */
#include "bignum/dialogs/pool_priming.h"
#include "core/ask_user.h"
#include "core/dialogs/wx_asker.h"
#include "core/dialogs/dialog_base.h"
#include "core/translate.h"

#include <wx/button.h>
#include <wx/filepicker.h>
#include <wx/stattext.h>

pool_file_dialog::pool_file_dialog(wxWindow* parent, int attempt)
    : quorvant_dialog(parent, wxID_ANY, translated("Prime the Random Pool"), wxDefaultPosition,
                       wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    SetName("pool_file_dialog");
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(this, wxID_ANY, priming_file_prompt(attempt));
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

    // An empty field ends with 0, like Cancel, so a result of 1 implies that a path was entered.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(path().empty() ? 0 : 1); });
    // The button has no stock id, so wxWidgets would not close the dialog for it without this
    // handler.
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(0); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(0); });
}

wxString pool_file_dialog::path() const
{
    return picker_->GetPath();
}

namespace {

// The pool's file question answered in pool_file_dialog.
class pool_asker : public asker_layer {
public:
    std::vector<wxString> choose_files(wxWindow* parent, const file_question& q) override
    {
        // Attempt 0 means the question is not about priming; a save question gets 0 without its
        // message being examined.
        const int attempt = q.save ? 0 : priming_file_attempt(q.message);
        if (attempt == 0)
            return asker_layer::choose_files(parent, q);
        if (!wx_asker::windows_allowed())
            return {};
        pool_file_dialog dlg(parent, attempt);
        if (dlg.ShowModal() != 1 || dlg.path().empty())
            return {};
        return {dlg.path()};
    }
};

} // namespace

void install_pool_dialogs()
{
    // Static because the asker must outlive this call once it is installed.
    static pool_asker asker;
    asker.install_on_top();
    set_priming_asks(true);
}
