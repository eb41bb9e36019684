/*
 * Builds the window that lists the private keys and runs its delete and import buttons. A handler
 * first asks start() whether it may go on, then does its work on the stored list and passes
 * finish() whether something changed. The list box is filled once, at the end of the constructor.
 */
#include "keystore/dialogs/Del_imp_priv.h"

#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "core/wipe_text.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "keystore/key_pickers.h"
#include "keystore/private_import.h"
#include "keystore/private_list_edit.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

Del_imp_priv::Del_imp_priv(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    // When the session is not armed, the constructor returns before Create, so no window and no
    // controls exist.
    armed_ = armed_by(key_dialogs_armed, wxID_CANCEL);
    if (!armed_)
        return;
    idle_ticks = 0;
    nostop = 0;
    Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE);
    SetBackgroundColour(wxColour(250, 207, 207));
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    auto* exit_button = new wxButton(this, wxID_ANY, translated("Exit"), wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "Exit");
    exit_button->SetBackgroundColour(wxColour(250, 195, 195));
    grid->Add(exit_button, 1, wxALL, 5);
    auto* caption = new wxStaticText(this, wxID_ANY, translated("Choose Private\nelliptic key to delete"));
    caption->SetForegroundColour(wxColour(206, 12, 12));
    grid->Add(caption, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM, 5);
    // Fills the left cell of the second row. The grid has two columns, so without this spacer the
    // notice would move under "Exit" and everything after it would shift by one cell.
    grid->AddSpacer(1);
    grid->Add(new wxStaticText(this, wxID_ANY,
                               translated("Closing after 2 minutes of inactivity for security reasons!")),
              1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    auto* del = new wxButton(this, wxID_ANY, translated("Delete Key"), wxDefaultPosition, wxSize(85, 30), 0,
                             wxDefaultValidator, "Delete Key");
    grid->Add(del, 1, wxALL, 5);
    list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(347, 397), 0, nullptr, wxLB_SINGLE | wxLB_ALWAYS_SB,
                          wxDefaultValidator, "key_list");
    list_->SetForegroundColour(wxColour(155, 17, 17));
    grid->Add(list_, 1, wxALL | wxALIGN_BOTTOM, 5);
    grid->AddSpacer(1);
    auto* import = new wxButton(this, wxID_ANY, translated("Import private elliptic key from file"), wxDefaultPosition,
                                wxSize(273, 27), 0, wxDefaultValidator, "Import private elliptic key from file");
    import->SetBackgroundColour(wxColour(252, 209, 209));
    grid->Add(import, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM, 5);
    finish_layout(grid);
    del->Bind(wxEVT_BUTTON, &Del_imp_priv::delete_key, this);
    import->Bind(wxEVT_BUTTON, &Del_imp_priv::import_privkey, this);
    bind_common(exit_button);
    // Comes last because the rows need the list box made above.
    fill(private_manager_rows());
}

void Del_imp_priv::delete_key(wxCommandEvent&)
{
    wxString id;
    // The selection is read only after start() has agreed. Without a selected key nothing is
    // deleted and finish() is not called.
    if (!start() || !selected_id(id))
        return;
    // Only the result 1 counts as a change; any other is passed on as false.
    finish(delete_private_key(id) == 1);
}

void Del_imp_priv::import_privkey(wxCommandEvent&)
{
    if (!start())
        return;
    const wxString path = choose_private_import_file();
    if (path.empty()) { // a cancel says nothing
        // This way out does not go through finish(), so nostop is set back here.
        nostop = 0;
        return;
    }
    wxString passphrase = ask_export_passphrase(this);
    const bool imported = import_private_export(path, passphrase) == 1;
    // The result is held in imported so that the passphrase can be wiped before finish() is
    // called.
    wipe_text(passphrase);
    finish(imported);
}
