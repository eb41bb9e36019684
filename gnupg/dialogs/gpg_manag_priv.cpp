/*
 * Shows GnuPG's private keys and runs one action at a time on them. The list box mirrors
 * priv_keylines line for line, so a row number is also the index into the global key arrays, and
 * the box must be refilled when those arrays change. Delete, export and leaving with a row
 * selected pass it to gpg_take_row first; import and making a key need no row.
 */
#include "gnupg/dialogs/gpg_manag_priv.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "gnupg/dialogs/gpg_new_key_dialog.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_key_steps.h"
#include "gnupg/gpg_keycmds.h"
#include "gnupg/gpg_keylist.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

gpg_manag_priv::gpg_manag_priv(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, wxString(), pos, size, wxDEFAULT_DIALOG_STYLE)
{
    SetName("gpg_manag_priv");
    auto* grid = new wxFlexGridSizer(2, dialog_border, dialog_border);
    auto* exit = named_button(this, translated("Exit"), "ID_BUTTON1", 11);
    exit->SetBackgroundColour(wxColour(253, 173, 133));
    auto* heading = named_text(this, translated("Manage GnuPG private Keys\nSelect key and action."),
                               "ID_STATICTEXT1", 13);
    auto* export_button = named_button(this, translated("Export\nprivate key"), "ID_BUTTON5", 8);
    list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(515, 186), 0, nullptr, wxLB_SINGLE);
    list_->SetName("ID_LISTBOX1");
    list_->SetFont(dialog_font(8));
    auto* for_signing = named_button(this, translated("Select for\nsigning"), "ID_BUTTON4", 8);
    auto* del = named_button(this, translated("Delete private\nkey"), "ID_BUTTON3", 8);
    auto* import = named_button(this, translated("Import\n key"), "ID_BUTTON6", 8);
    auto* make = named_button(this, translated("Make new"), "ID_BUTTON2", 8);
    // The order here is the layout, two columns row by row: Exit sits beside the heading, Export
    // beside the list. The casts give the braces one element type.
    for (wxWindow* w : {(wxWindow*)exit, (wxWindow*)heading, (wxWindow*)export_button, (wxWindow*)list_,
                        (wxWindow*)for_signing, (wxWindow*)del, (wxWindow*)import, (wxWindow*)make})
        grid->Add(w, 0, wxEXPAND);
    finish_layout(grid);
    list_->SetFocus();

    // Exit takes the selected row just as a double click does; the close box leaves without taking
    // it.
    exit->Bind(wxEVT_BUTTON, &gpg_manag_priv::OnSelect, this);
    list_->Bind(wxEVT_LISTBOX_DCLICK, &gpg_manag_priv::OnSelect, this);
    for_signing->Bind(wxEVT_BUTTON, &gpg_manag_priv::OnSelectForSigning, this);
    del->Bind(wxEVT_BUTTON, &gpg_manag_priv::OnDelete, this);
    import->Bind(wxEVT_BUTTON, &gpg_manag_priv::OnImport, this);
    export_button->Bind(wxEVT_BUTTON, &gpg_manag_priv::OnExport, this);
    make->Bind(wxEVT_BUTTON, &gpg_manag_priv::OnMakeNew, this);
    apply_gpg_frame_rules(this);

    // The modal loop has not begun yet, so there is nothing to end here; closing_ leaves that to
    // ShowModal.
    if (get_privkeylist() < 1) {
        throwmsg(translated("No private Key present!\nPlease Create one using GnuPG directly first.\nAborting!"), 3);
        closing_ = true;
        return;
    }
    fill_key_list(list_, priv_keylines);
}

int gpg_manag_priv::ShowModal()
{
    // Nothing to manage: the opener gets the cancel id and the user sees
    // only the message.
    if (closing_)
        return wxID_CANCEL;
    return quorvant_dialog::ShowModal();
}

void gpg_manag_priv::take_selection()
{
    int row = list_->GetSelection();
    // With no row selected the published key is left alone, and the dialog still ends with 1, so 1
    // does not prove that a key was picked.
    if (row != wxNOT_FOUND)
        gpg_take_row(gpg_side::priv, row);
    end_gpg_dialog(this, 1);
}

void gpg_manag_priv::OnSelect(wxCommandEvent&)
{
    take_selection();
}

void gpg_manag_priv::OnSelectForSigning(wxCommandEvent&)
{
    take_selection();
}

void gpg_manag_priv::refill(bool select_last)
{
    fill_key_list(list_, priv_keylines);
    // Rows count from 0: with 4 lines the last is 3. SetSelection only highlights the row; an
    // action still has to take it.
    if (!priv_keylines.IsEmpty())
        list_->SetSelection(select_last ? int(priv_keylines.GetCount()) - 1 : 0);
}

void gpg_manag_priv::OnDelete(wxCommandEvent&)
{
    int row = list_->GetSelection();
    if (row == wxNOT_FOUND || !gpg_take_row(gpg_side::priv, row)) {
        throwmsg(translated("No key selected!"), 1);
        return;
    }
    // If there are fewer fingerprints than rows, say 2 of them and row 2, this gives an empty
    // string instead of reading past the end.
    wxString fpr = size_t(row) < priv_fprs.GetCount() ? priv_fprs[size_t(row)] : wxString();
    if (!gpg_delete_privkey(fpr))
        return;
    // The keys are read anew before the refill, or the deleted one would still be listed. Row 0 is
    // selected because the old row may no longer exist.
    if (get_privkeylist() > 0)
        refill(false);
    else
        newsbox(translated("error in Delete Key,\n should not occur?!?"));
}

void gpg_manag_priv::OnImport(wxCommandEvent&)
{
    wxString path = choose_gpg_file(translated("Select a private key file"), key_tray_dir, wxString(),
                                    translated("asc|"), translated("asc file (*.asc)|*.asc|all files(*.*)|*.*"),
                                    wxFD_OPEN);
    gpg_note note;
    bool ok = gpg_import_key_file(gpg_side::priv, path, note);
    show_note(note);
    if (ok)
        refill(true);
}

void gpg_manag_priv::OnExport(wxCommandEvent&)
{
    int row = list_->GetSelection();
    // This must come before the export, which uses the sel_priv_keyid that taking the row
    // publishes.
    if (row == wxNOT_FOUND || !gpg_take_row(gpg_side::priv, row)) {
        throwmsg(translated("No key selected!"), 1);
        return;
    }
    wxString path = choose_gpg_file(translated("select output filename"), key_tray_dir,
                                    gpg_export_proposal(priv_keylines[size_t(row)]), translated("asc"),
                                    translated("asc files (*.asc)|*.asc|All files (*.*)|*.*)"), wxFD_SAVE);
    if (path.empty())
        return;
    gpg_note note;
    gpg_export_key_file(gpg_side::priv, path, sel_priv_keyid, note);
    show_note(note);
}

void gpg_manag_priv::OnMakeNew(wxCommandEvent&)
{
    int made = 0;
    {
        // The inner block destroys the dialog, and so clears its passphrase fields, before the
        // keys are read again.
        gpg_new_keyDialog dlg(this);
        made = dlg.ShowModal();
    }
    // Only 1 stands for a new key: Cancel and a failed attempt give 0, the close box wxID_CANCEL.
    if (made != 1)
        return;
    if (get_privkeylist() > 0)
        refill(false);
    else
        newsbox(translated("error in Make Key,\n should not occur?!?"));
}
