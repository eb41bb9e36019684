/*
 * Collects a document, a cipher name and a recipient's key ID and passes the three fields to
 * gpg_encipher_document. The key comes from the shared public key selection, shown at the start
 * and again after the chooser has run. take_document serves chosen and typed documents alike and
 * records what it filled in, which lets OnEncipher spot a newly typed one. The base class supplies
 * the timer that ends the dialog when there is no public key.
 */
#include "gnupg/dialogs/gpg_enc_dialog.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/globals.h"
#include "gnupg/dialogs/gpg_add_pub.h"
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_doc_steps.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

gpg_enc_dialog::gpg_enc_dialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : gpg_dialog(parent, id, wxString(), pos, size, wxDEFAULT_DIALOG_STYLE)
{
    SetName("gpg_enc_dialog");
    auto* grid = new wxFlexGridSizer(3, dialog_border, dialog_border);
    grid->AddGrowableCol(1);
    auto* exit = named_button(this, translated("Exit"), "ID_BUTTON1", 11);
    exit->SetBackgroundColour(wxColour(253, 208, 208));
    grid->Add(exit);
    grid->Add(named_text(this, translated("GnuPG Encipher File"), "ID_STATICTEXT1", 14));
    grid->AddSpacer(0);
    grid->Add(named_text(this, translated("Document File:"), "ID_STATICTEXT3", 7), 0, wxALIGN_CENTER_VERTICAL);
    document_ = named_field(this, "ID_TEXTCTRL2", 7, 0, wxSize(460, -1));
    grid->Add(document_, 1, wxEXPAND);
    auto* select = named_button(this, translated("Select Plainfile"), "ID_BUTTON5", 7);
    grid->Add(select);
    grid->Add(named_text(this, translated("Name of Cipher:"), "ID_STATICTEXT2", 7), 0, wxALIGN_CENTER_VERTICAL);
    cipher_ = named_field(this, "ID_TEXTCTRL1", 7, 0, wxSize(460, -1));
    grid->Add(cipher_, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    grid->Add(gpg_trust_warning(this,
                                translated("Public Key of presumed Recipient.\nDo not fetch from Keyserver! \nExplicitly "
                                           "imported from Source !YOU! evaluated as trustworthy."),
                                "ID_STATICTEXT4"),
              0, wxEXPAND);
    grid->AddSpacer(0);
    // Both key fields can be edited, but only the ID goes to gpg_encipher_document: an ID typed
    // here is used whatever keyline_ shows.
    keyid_ = named_field(this, "ID_TEXTCTRL4", 7, 0, wxSize(150, -1));
    grid->Add(keyid_);
    keyline_ = named_field(this, "ID_TEXTCTRL5", 7, 0, wxSize(460, -1));
    keyline_->SetForegroundColour(wxColour(210, 8, 8));
    grid->Add(keyline_, 1, wxEXPAND);
    auto* recipient = named_button(this, translated("Select\nrecipient key"), "ID_BUTTON6", 7);
    grid->Add(recipient);
    grid->AddSpacer(0);
    auto* encipher = named_button(this, translated("Make GnuPG Cipher"), "ID_BUTTON3", 11);
    encipher->SetBackgroundColour(wxColour(197, 198, 252));
    grid->Add(encipher);
    finish_layout(grid);

    exit->Bind(wxEVT_BUTTON, &gpg_enc_dialog::OnExit, this);
    select->Bind(wxEVT_BUTTON, &gpg_enc_dialog::OnSelectFile, this);
    recipient->Bind(wxEVT_BUTTON, &gpg_enc_dialog::OnChooseRecipient, this);
    encipher->Bind(wxEVT_BUTTON, &gpg_enc_dialog::OnEncipher, this);
    start_gpg_frame();

    // This has to follow start_gpg_frame, which clears closing. The key fields stay empty, and the
    // next tick ends the dialog with 0.
    if (!gpg_public_keys_found()) {
        closing = true;
        return;
    }
    show_selected_key();
}

void gpg_enc_dialog::show_selected_key()
{
    show_gpg_public_key(keyid_, keyline_);
}

void gpg_enc_dialog::OnSelectFile(wxCommandEvent&)
{
    const wxString path = choose_gpg_file(translated("Select a file to encipher"), gpg_start_folder(last_cipher_dir, cryptpath),
                                          wxString(), wxString(), translated("all files(*.*)|*.*"), wxFD_OPEN);
    take_document(path);
}

bool gpg_enc_dialog::take_document(const wxString& path)
{
    gpg_encipher_choice c = gpg_encipher_choose(path);
    // When nothing is taken, the fields and the remembered pair stay as they were. A document
    // taken with a note keeps its new names in the fields, though the result is false in both
    // cases.
    if (c.taken) {
        document_->ChangeValue(c.document);
        cipher_->ChangeValue(c.cipher);
        last_cipher_dir = c.folder;
        taken_ = c.document;
        proposed_ = c.cipher;
    }
    show_note(c.note);
    return c.taken && c.note.text.empty();
}

void gpg_enc_dialog::OnChooseRecipient(wxCommandEvent&)
{
    if (!choose_gpg_public_key(this))
        return;
    // This also replaces an ID typed by hand with that of the selected key.
    show_selected_key();
}

void gpg_enc_dialog::OnEncipher(wxCommandEvent&)
{
    // A document typed into the field is taken as a chosen one is, unless
    // the user named the cipher too; a note on taking it stops here.
    const wxString typed = document_->GetValue(), cipher = cipher_->GetValue();
    // If the proposed cipher name is untouched, typing another existing document fetches a new
    // proposal, so the name meant for the earlier document is not used for this one. A cipher name
    // the user changed is kept.
    if (!typed.empty() && typed != taken_ && gpg_file_exists(typed) && (cipher.empty() || cipher == proposed_) &&
        !take_document(typed))
        return;
    // The fields are read afresh, since take_document may have changed them; typed and cipher
    // still hold the older text.
    gpg_encipher_result r = gpg_encipher_document(keyid_->GetValue(), document_->GetValue(),
                                                  cipher_->GetValue());
    show_note(r.note);
}

void gpg_enc_dialog::OnExit(wxCommandEvent&)
{
    end_gpg_dialog(this, 1);
}

