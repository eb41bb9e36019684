/*
 * Makes detached signatures with a private key picked from GnuPG's list. The constructor loads
 * that list and shows the current key; choosing a file fills the document and signature fields,
 * and signing reads its input back from the fields. The selected key is shared state: the key
 * manager dialog changes it, and show_selected_key copies it into the window. The signing and file
 * rules lie in helpers, which return a note to show and an outcome to act on.
 */
#include "gnupg/dialogs/gnupg_sign.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "gnupg/dialogs/gpg_manag_priv.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_doc_steps.h"
#include "gnupg/gpg_keylist.h"
#include "gnupg/gpg_state.h"
#include "hashing/globals.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

gnupg_sign::gnupg_sign(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : gpg_dialog(parent, id, wxString(), pos, size, wxDEFAULT_DIALOG_STYLE)
{
    SetName("gnupg_sign");
    auto* grid = new wxFlexGridSizer(3, dialog_border, dialog_border);
    grid->AddGrowableCol(1);
    auto* exit = named_button(this, translated("Exit/Cancel"), "exit", 11);
    exit->SetBackgroundColour(wxColour(253, 229, 229));
    grid->Add(exit);
    grid->Add(named_text(this, translated("Create GnuPG detached signature"), "heading", 13));
    grid->AddSpacer(0);
    grid->Add(named_text(this, translated("use key:"), "key_label", 8), 0, wxALIGN_CENTER_VERTICAL);
    keyid_ = named_field(this, "keyid", 8);
    grid->Add(keyid_, 1, wxEXPAND);
    auto* other = named_button(this, translated("Select other \nkey"), "other_key", 8);
    grid->Add(other);
    grid->Add(named_text(this, translated("Keyinfo"), "keyinfo_label", 8), 0, wxALIGN_CENTER_VERTICAL);
    keyinfo_ = named_field(this, "keyinfo", 8, wxTE_MULTILINE, wxSize(420, 50));
    grid->Add(keyinfo_, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(named_text(this, translated("File to sign:"), "document_label", 8), 0, wxALIGN_CENTER_VERTICAL);
    document_ = named_field(this, "document", 8, 0, wxSize(420, -1));
    grid->Add(document_, 1, wxEXPAND);
    auto* select = named_button(this, translated("Select File"), "select_file", 8);
    grid->Add(select);
    grid->Add(named_text(this, translated("Signature File:"), "signature_label", 8), 0, wxALIGN_CENTER_VERTICAL);
    signature_ = named_field(this, "signature", 8, 0, wxSize(420, -1));
    // The user cannot edit this name; the program can still set it while the field is disabled.
    signature_->Disable();
    grid->Add(signature_, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    auto* sign = named_button(this, translated("Do Sign"), "sign", 11);
    sign->SetBackgroundColour(wxColour(189, 213, 247));
    grid->Add(sign);
    finish_layout(grid);

    select->Bind(wxEVT_BUTTON, &gnupg_sign::OnSelectFile, this);
    sign->Bind(wxEVT_BUTTON, &gnupg_sign::OnSign, this);
    other->Bind(wxEVT_BUTTON, &gnupg_sign::OnOtherKey, this);
    exit->Bind(wxEVT_BUTTON, &gnupg_sign::OnClose, this);
    start_gpg_frame();

    // A dialog cannot end itself before ShowModal runs, so a missing key only sets closing here.
    // The fields then stay empty, and OnClose returns 0 instead of 1.
    if (get_privkeylist() < 1) {
        throwmsg(translated("Error, got empty keylist!\ncannot sign, aborting"), 5);
        closing = true;
        return;
    }
    show_selected_key();
}

void gnupg_sign::show_selected_key()
{
    wxString id, line;
    // sel_priv_index picks the entry in both lists, so IDs and lines must stay in the same order.
    // ChangeValue, unlike SetValue, sends no text event.
    gpg_key_fields(priv_keyids, priv_keylines, sel_priv_index, id, line);
    keyid_->ChangeValue(id);
    keyinfo_->ChangeValue(line);
}

void gnupg_sign::OnSelectFile(wxCommandEvent&)
{
    const wxString path = choose_gpg_file(translated("Open a file for signing"), gpg_start_folder(last_doc_dir, docpath),
                                          wxString(), wxString(), translated("*"), wxFD_OPEN);
    gpg_sign_choice c = gpg_sign_choose(path);
    // Shown before the check of taken, so that a refused path still gets its message. On refusal
    // the fields and last_doc_dir keep their earlier values.
    show_note(c.note);
    if (!c.taken)
        return;
    document_->ChangeValue(c.document);
    last_doc_dir = c.folder;
    signature_->ChangeValue(c.signature);
}

void gnupg_sign::OnSign(wxCommandEvent&)
{
    gpg_sign_result r = gpg_sign_document(keyid_->GetValue(), document_->GetValue());
    // An empty name means there is nothing new to show, so the name from the file choice stays,
    // such as report.txt.sig for report.txt.
    if (!r.signature.empty())
        signature_->ChangeValue(r.signature);
    show_note(r.note);
    // Only this outcome switches GnuPG off and ends the dialog; after the others it stays open for
    // another try or another file.
    if (r.outcome == gpg_sign_outcome::failed) {
        gpg_disable();
        end_gpg_dialog(this, 0);
    }
}

void gnupg_sign::OnOtherKey(wxCommandEvent&)
{
    int result = 0;
    {
        // The inner block destroys the key dialog before this window is refreshed. With a result
        // other than 1 the fields are left alone.
        gpg_manag_priv dlg(this);
        result = dlg.ShowModal();
    }
    if (result == 1)
        show_selected_key();
}

void gnupg_sign::OnClose(wxCommandEvent&)
{
    end_gpg_dialog(this, closing ? 0 : 1);
}

