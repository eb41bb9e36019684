/*
 * Builds the window for checking a detached signature and turns its fields into one verification
 * run. Both a document picked with the button and one typed into the field go through
 * take_document, which stores the path and looks for the signature beside it. OnVerify then hands
 * the texts of the key, document and signature fields to gpg_verify_document and paints the
 * verdict. taken_ and found_ remember what the dialog filled in itself, so that OnVerify can tell
 * it from what the user typed. The handlers that take a new document, signature or signer reset
 * the status, so an old verdict does not stand beside a new choice.
 */
#include "gnupg/dialogs/gpg_verify.h"
#include "core/ask_user.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "gnupg/dialogs/gpg_add_pub.h"
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_doc_steps.h"
#include "hashing/globals.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

gpg_verify::gpg_verify(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : gpg_dialog(parent, id, wxString(), pos, size, wxDEFAULT_DIALOG_STYLE)
{
    SetName("gpg_verify");
    // Three columns: controls fill the grid row by row in the order they are added, and
    // AddSpacer(0) holds an empty cell. Dropping or adding one shifts every control after it.
    auto* grid = new wxFlexGridSizer(3, dialog_border, dialog_border);
    grid->AddGrowableCol(1);
    auto* exit = named_button(this, translated("Exit"), "exit", 11);
    exit->SetBackgroundColour(wxColour(253, 208, 208));
    grid->Add(exit);
    grid->Add(named_text(this, translated("GnuPG verify detached signature"), "heading", 14));
    grid->AddSpacer(0);
    grid->Add(named_text(this, translated("Document File:"), "document_label", 8), 0, wxALIGN_CENTER_VERTICAL);
    document_ = named_field(this, "document", 8, 0, wxSize(460, -1));
    grid->Add(document_, 1, wxEXPAND);
    auto* open = named_button(this, translated("Select Signed\nDocument"), "select_document", 8);
    grid->Add(open);
    grid->Add(named_text(this, translated("Signature File:"), "signature_label", 8), 0, wxALIGN_CENTER_VERTICAL);
    signature_ = named_field(this, "signature", 8, 0, wxSize(460, -1));
    grid->Add(signature_, 1, wxEXPAND);
    auto* pick_sig = named_button(this, translated("Select\nSignature File"), "select_signature", 8);
    grid->Add(pick_sig);
    grid->AddSpacer(0);
    // A good result ties the document to this key, not the key to a person, so the warning sits
    // right above the key fields.
    grid->Add(gpg_trust_warning(this,
                                translated("Public Key of presumed Signer.\nDo not fetch from Keyserver! \nExplicitly "
                                           "imported from Source !YOU! evaluated as trustworthy."),
                                "warning"),
              0, wxEXPAND);
    grid->AddSpacer(0);
    keyid_ = named_field(this, "keyid", 8, 0, wxSize(150, -1));
    keyid_->SetForegroundColour(*wxBLACK);
    keyid_->SetBackgroundColour(wxColour(221, 244, 220));
    grid->Add(keyid_);
    keyline_ = named_field(this, "keyline", 8, 0, wxSize(460, -1));
    keyline_->SetBackgroundColour(wxColour(209, 248, 210));
    grid->Add(keyline_, 1, wxEXPAND);
    auto* signer = named_button(this, translated("Select\nsigner key"), "select_signer", 8);
    grid->Add(signer);
    grid->AddSpacer(0);
    auto* verify = named_button(this, translated("Do Verify Signature"), "verify", 11);
    verify->SetBackgroundColour(wxColour(197, 198, 252));
    grid->Add(verify);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    status_ = named_field(this, "status", 8, wxTE_MULTILINE, wxSize(460, 120));
    status_->ChangeValue(translated("Undetermined"));
    status_->SetBackgroundColour(neutral_colour);
    grid->Add(status_, 1, wxEXPAND);
    finish_layout(grid);

    open->Bind(wxEVT_BUTTON, &gpg_verify::OnOpenDocument, this);
    pick_sig->Bind(wxEVT_BUTTON, &gpg_verify::OnSelectSignature, this);
    signer->Bind(wxEVT_BUTTON, &gpg_verify::OnChooseSigner, this);
    verify->Bind(wxEVT_BUTTON, &gpg_verify::OnVerify, this);
    exit->Bind(wxEVT_BUTTON, &gpg_verify::OnClose, this);
    start_gpg_frame();

    // ShowModal has not started yet, so the constructor cannot end the dialog here. It only sets
    // closing, which also makes OnClose answer 0 instead of 1, and leaves the key fields empty.
    if (!gpg_public_keys_found()) {
        closing = true;
        return;
    }
    show_selected_key();
}

void gpg_verify::show_selected_key()
{
    show_gpg_public_key(keyid_, keyline_);
}

// ChangeValue replaces the text without sending a text event. The result is true in every case.
bool gpg_verify::ResetStatus()
{
    status_->SetBackgroundColour(neutral_colour);
    status_->ChangeValue(translated("New Job\nValidity of Signature not determined yet."));
    return true;
}

void gpg_verify::OnOpenDocument(wxCommandEvent&)
{
    wxString path = choose_gpg_file(translated("Open a file for gpg verifying"),
                                    gpg_start_folder(last_doc_dir, docpath), wxString(), wxString(), translated("*"), wxFD_OPEN);
    if (path.empty())
        return; // a cancel says nothing
    // wxFD_OPEN by itself does not demand an existing file, and take_document does not check
    // either, so the path is tested here.
    if (!gpg_file_exists(path)) {
        throwmsg(translated("file does not exist!\nDo Nothing."), 3);
        return;
    }
    take_document(path);
}

// The caller has already made sure that the file exists. The folder is remembered before the
// question, so even a declined document moves the starting folder of the next selector; the
// fields, taken_ and found_ stay as they were.
bool gpg_verify::take_document(const wxString& path)
{
    last_doc_dir = folder_part(path);
    if (gpg_unusual_document(path)) {
        // Only "No" stops: a closed question goes on with the file.
        if (ask_yes_no_or_closed(this, translated("Do you really want to verify\na signature file or timestamp ?\nThis would be very unusual!")) ==
            yes_no_answer::no)
            return false;
    }
    document_->ChangeValue(path);
    taken_ = path;
    gpg_note note;
    wxString sig = gpg_signature_beside(path, note);
    show_note(note);
    // Without a signature beside the document the field keeps its former text.
    if (!sig.empty())
        signature_->ChangeValue(sig);
    // Read back from the field instead of copied from sig, so found_ equals what the field shows
    // even when nothing was found. OnVerify relies on that: an unchanged field counts as not named
    // by the user.
    found_ = signature_->GetValue();
    ResetStatus();
    return true;
}

void gpg_verify::OnSelectSignature(wxCommandEvent&)
{
    wxString path = choose_gpg_file(translated("Select a signature file"), gpg_start_folder(last_doc_dir, docpath),
                                    wxString(), wxString(), translated("sig file (*.sig)|*.sig|all files(*.*)|*.*"),
                                    wxFD_OPEN);
    if (path.empty())
        return;
    if (!gpg_file_exists(path)) {
        throwmsg(translated("Signature file does not exist"), 2);
        return;
    }
    // found_ is left alone on purpose of the comparison in OnVerify: a signature that differs from
    // it counts as the user's own choice and is not replaced there.
    signature_->ChangeValue(path);
    last_doc_dir = folder_part(path);
    ResetStatus();
}

void gpg_verify::OnVerify(wxCommandEvent&)
{
    // A document typed into the field is taken as a chosen one is (its
    // signature from beside it), unless the user named the signature too.
    const wxString typed = document_->GetValue(), signature = signature_->GetValue();
    // Example: a.txt was taken and a.txt.sig found; the user types b.txt and leaves the signature
    // alone. typed differs from taken_ and signature equals found_, so take_document looks for
    // b.txt.sig. Had the user entered other.sig, the pair would be used as typed. A missing
    // document skips this step and is refused by gpg_verify_document with a note.
    if (!typed.empty() && typed != taken_ && gpg_file_exists(typed) && (signature.empty() || signature == found_) &&
        !take_document(typed))
        return;
    // The fields are read again because take_document may just have changed the signature.
    gpg_verify_result r = gpg_verify_document(keyid_->GetValue(), document_->GetValue(),
                                              signature_->GetValue());
    // Refused means that nothing was run, so there is no verdict to paint and the status keeps its
    // text and colour.
    if (r.outcome == gpg_verify_outcome::refused) {
        show_note(r.note);
        return;
    }
    status_->SetBackgroundColour(r.outcome == gpg_verify_outcome::good ? good_colour : bad_colour);
    status_->ChangeValue(r.text);
}

void gpg_verify::OnChooseSigner(wxCommandEvent&)
{
    // Without a new choice both the key fields and the verdict stay valid and are left alone.
    if (!choose_gpg_public_key(this))
        return;
    show_selected_key();
    ResetStatus();
}

void gpg_verify::OnClose(wxCommandEvent&)
{
    end_gpg_dialog(this, closing ? 0 : 1);
}

