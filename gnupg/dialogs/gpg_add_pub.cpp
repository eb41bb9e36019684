/*
 * Shows GnuPG's public keys in a list and runs the actions on them. Rows of the list box match
 * pub_keylines by position, so the box is filled again after an import or a deletion. Delete, sign
 * and export first call take_row, which turns the highlighted row into the shared selection, and
 * then work on sel_pub_keyid. Imports need no selection; they highlight the last row when they
 * succeed.
 */
#include "gnupg/dialogs/gpg_add_pub.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_key_steps.h"
#include "gnupg/gpg_keycmds.h"
#include "gnupg/gpg_keylist.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The window ID passed in is ignored; the dialog gets wxID_ANY.
gpg_add_pub::gpg_add_pub(wxWindow* parent, wxWindowID, const wxPoint& pos, const wxSize& size)
    : gpg_dialog(parent, wxID_ANY, wxString(), pos, size, wxDEFAULT_DIALOG_STYLE)
{
    SetName("gpg_add_pub");
    auto* grid = new wxFlexGridSizer(2, dialog_border, dialog_border);
    auto* use = named_button(this, translated("Exit\nUse sel. key"), "ID_BUTTON1", 10);
    use->SetBackgroundColour(wxColour(240, 162, 133));
    use->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    auto* heading = named_text(this, translated("Select Key or Import GnuPG public key into GnuPG"),
                               "ID_STATICTEXT1", 12);
    auto* export_button = named_button(this, translated("Export selected\npublic key"), "ID_BUTTON5", 8);
    list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(635, 218), 0, nullptr, wxLB_SINGLE);
    list_->SetName("ID_LISTBOX1");
    list_->SetFont(dialog_font(7));
    auto* del = named_button(this, translated("Delete\nselected key"), "ID_BUTTON4", 8);
    auto* from_file = named_button(this, translated("Load key\nfrom file"), "ID_BUTTON2", 8);
    auto* from_text = named_button(this, translated("Load from \ntext field"), "ID_BUTTON3", 8);
    paste_ = named_field(this, "ID_TEXTCTRL2", 6, wxTE_MULTILINE, wxSize(634, 127));
    auto* sign = named_button(this, translated("Sign selected key"), "ID_BUTTON6", 0);
    auto* hint = named_text(this, translated("Insert armored asc above"), "ID_STATICTEXT3", 8);
    // The casts give the braced list one common element type, which the loop needs. The grid has
    // two columns, so the order here sets the layout: ten controls make five rows, with use and
    // heading in the first, export_button and list_ in the second, sign and hint in the last.
    for (wxWindow* w : {(wxWindow*)use, (wxWindow*)heading, (wxWindow*)export_button, (wxWindow*)list_,
                        (wxWindow*)del, (wxWindow*)from_file, (wxWindow*)from_text, (wxWindow*)paste_,
                        (wxWindow*)sign, (wxWindow*)hint})
        grid->Add(w, 0, wxEXPAND);
    finish_layout(grid);

    use->Bind(wxEVT_BUTTON, &gpg_add_pub::OnUseSelected, this);
    list_->Bind(wxEVT_LISTBOX_DCLICK, &gpg_add_pub::OnUseSelected, this);
    export_button->Bind(wxEVT_BUTTON, &gpg_add_pub::OnExport, this);
    del->Bind(wxEVT_BUTTON, &gpg_add_pub::OnDelete, this);
    from_file->Bind(wxEVT_BUTTON, &gpg_add_pub::OnImportFile, this);
    from_text->Bind(wxEVT_BUTTON, &gpg_add_pub::OnImportPasted, this);
    sign->Bind(wxEVT_BUTTON, &gpg_add_pub::OnSignKey, this);
    start_gpg_frame();

    // With no key the list stays empty and closing is set, as the dialog is not yet modal and
    // cannot be ended from its constructor.
    if (get_pubkeylist() < 1) {
        throwmsg(translated("No public key present!\nPlease create a first one using GnuPG directly.\nAborting!"), 3);
        closing = true;
        return;
    }
    fill_key_list(list_, pub_keylines);
}

bool gpg_add_pub::take_row()
{
    int row = list_->GetSelection();
    // The test for wxNOT_FOUND comes first, so that gpg_take_row is not handed a row that does not
    // exist. After a true result sel_pub_index and sel_pub_keyid belong to the highlighted row.
    if (row == wxNOT_FOUND || !gpg_take_row(gpg_side::pub, row)) {
        throwmsg(translated("No key selected!"), 1);
        return false;
    }
    return true;
}

void gpg_add_pub::OnUseSelected(wxCommandEvent&)
{
    int row = list_->GetSelection();
    // Leaving without a highlighted row is allowed: no message appears, the earlier selection
    // stays in force and the result is still 1. That is why take_row is not used here.
    if (row != wxNOT_FOUND)
        gpg_take_row(gpg_side::pub, row);
    end_gpg_dialog(this, 1);
}

void gpg_add_pub::OnImportPasted(wxCommandEvent&)
{
    gpg_note note;
    bool ok = gpg_import_pasted(paste_->GetValue(), note);
    show_note(note);
    // The rows come from pub_keylines as the import left it; after a failure the box and its
    // highlight stay untouched.
    if (ok) {
        fill_key_list(list_, pub_keylines);
        // Rows count from 0, so with five keys row 4 is highlighted. This only marks the row:
        // sel_pub_keyid changes when a later action takes it.
        if (!pub_keylines.IsEmpty())
            list_->SetSelection(int(pub_keylines.GetCount()) - 1);
    }
}

void gpg_add_pub::OnDelete(wxCommandEvent&)
{
    if (!take_row())
        return;
    // On false nothing is reloaded, so the rows still match pub_keylines.
    if (!gpg_delete_pubkey(sel_pub_keyid))
        return;
    // The list is read again because a deletion shifts the rows behind it: with row 1 gone, the
    // old row 2 becomes row 1. Filling the box from the new lines keeps its positions valid for
    // gpg_take_row.
    if (get_pubkeylist() > 0)
        fill_key_list(list_, pub_keylines);
    else
        newsbox(translated("error in Delete Key,\n should not occur?!?"));
}

void gpg_add_pub::OnSignKey(wxCommandEvent&)
{
    // This must come before the signing, which uses sel_pub_keyid and not the highlighted row
    // itself.
    if (!take_row())
        return;
    if (gpg_sign_pubkey(sel_pub_keyid))
        throwmsg(translated("Public key signed"), 1);
    else
        throwmsg(translated("Probably Done..."), 2);
}

void gpg_add_pub::OnImportFile(wxCommandEvent&)
{
    wxString path = choose_gpg_file(translated("Select a public key file"), key_tray_dir, wxString(),
                                    translated("asc|"), translated("asc file (*.asc)|*.asc|all files(*.*)|*.*"),
                                    wxFD_OPEN);
    gpg_note note;
    // The path is passed on without a check for an empty one, so ok alone decides whether the list
    // is refilled.
    bool ok = gpg_import_key_file(gpg_side::pub, path, note);
    show_note(note);
    if (ok) {
        fill_key_list(list_, pub_keylines);
        if (!pub_keylines.IsEmpty())
            list_->SetSelection(int(pub_keylines.GetCount()) - 1);
    }
}

void gpg_add_pub::OnExport(wxCommandEvent&)
{
    if (!take_row())
        return;
    // take_row has just set this index, so it fits pub_keylines, whose line serves to propose a
    // file name.
    int row = sel_pub_index;
    wxString path = choose_gpg_file(translated("select output filename"), key_tray_dir,
                                    gpg_export_proposal(pub_keylines[size_t(row)]), translated("asc"),
                                    translated("asc files (*.asc)|*.asc|All files (*.*)|*.*)"), wxFD_SAVE);
    // Without a file name nothing is exported and no note is shown.
    if (path.empty())
        return;
    gpg_note note;
    gpg_export_key_file(gpg_side::pub, path, sel_pub_keyid, note);
    show_note(note);
}
