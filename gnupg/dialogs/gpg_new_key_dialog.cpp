/*
 * Collects the details of a new key, has them checked and asks gpg_make_requested_key to make it.
 * OnMake works in three stages: the passphrases are compared, a gpg_key_request is built and
 * tested, then the key is made. Each return from OnMake first wipes the local strings that held a
 * passphrase. A mismatch or a refusal keeps the dialog open for another try, while an attempt to
 * make the key ends it, whatever the outcome.
 */
#include "gnupg/dialogs/gpg_new_key_dialog.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "gnupg/gpg_key_steps.h"
#include "gnupg/gpg_runner.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

gpg_new_keyDialog::gpg_new_keyDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size)
    : quorvant_dialog(parent, id, wxString(), pos, size, wxDEFAULT_DIALOG_STYLE)
{
    SetName("gpg_new_keyDialog");
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* cancel = named_button(this, translated("Cancel/Exit"), "cancel", 0);
    box->Add(cancel, 0, wxBOTTOM, dialog_border);
    box->Add(named_text(this, translated("GnuPG make new key"), "heading", 12), 0, wxBOTTOM, dialog_border);
    auto labelled = [&](const wxString& label, wxWindow* control) {
        box->Add(new wxStaticText(this, wxID_ANY, label), 0);
        box->Add(control, 0, wxEXPAND | wxBOTTOM, 4);
    };
    name_ = named_field(this, "name", 0);
    labelled(translated("Your Name:"), name_);
    comment_ = named_field(this, "comment", 0);
    labelled(translated("Add comment:"), comment_);
    email_ = named_field(this, "email", 0);
    labelled(translated("Your email:"), email_);
    wxArrayString algos;
    algos.Add(translated("RSA"));
    algos.Add(translated("DSA"));
    algo_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, algos);
    algo_->SetName("algorithm");
    algo_->SetSelection(0);
    labelled(translated("asymm.Algorithm:"), algo_);
    wxArrayString lengths;
    for (const char* l : {"1024", "2048", "3072", "4096"})
        lengths.Add(translated(l));
    length_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, lengths);
    length_->SetName("keylength");
    // Row 2 is "3072". OnMake passes on row numbers, not texts, so reordering algos or lengths
    // would change what a choice means to gpg_key_request_from.
    length_->SetSelection(2);
    labelled(translated("Keylength:"), length_);
    years_ = new wxSlider(this, wxID_ANY, 5, 1, 20, wxDefaultPosition, wxSize(300, -1),
                          wxSL_HORIZONTAL | wxSL_LABELS | wxSL_AUTOTICKS);
    years_->SetName("validity");
    labelled(translated("validity[years]:"), years_);
    pass1_ = named_field(this, "passphrase", 0, wxTE_PASSWORD);
    labelled(translated("Passphrase:"), pass1_);
    pass2_ = named_field(this, "passphrase_again", 0, wxTE_PASSWORD);
    labelled(translated("Passphrase again:"), pass2_);
    auto* make = named_button(this, translated("Go'n make\nkey"), "make", 0);
    box->Add(make, 0, wxTOP, dialog_border);
    finish_layout(box);

    make->Bind(wxEVT_BUTTON, &gpg_new_keyDialog::OnMake, this);
    cancel->Bind(wxEVT_BUTTON, &gpg_new_keyDialog::OnCancel, this);
    apply_gpg_frame_rules(this);
}

gpg_new_keyDialog::~gpg_new_keyDialog()
{
    // The controls still exist here, as the base destructor destroys child windows later. Cancel
    // and the close box do not clear these fields themselves and rely on this.
    pass1_->ChangeValue(wxString());
    pass2_->ChangeValue(wxString());
}

void gpg_new_keyDialog::OnMake(wxCommandEvent&)
{
    wxString p1 = pass1_->GetValue(), p2 = pass2_->GetValue();
    if (p1 != p2) {
        wipe_text(p1);
        wipe_text(p2);
        throwmsg(translated("Passphrases don't match!\n enter anew."), 2);
        pass1_->ChangeValue(wxString());
        pass2_->ChangeValue(wxString());
        return;
    }
    wipe_text(p2);
    gpg_key_request r = gpg_key_request_from(name_->GetValue(), comment_->GetValue(),
                                             email_->GetValue(), algo_->GetSelection(),
                                             length_->GetSelection(), years_->GetValue(), p1);
    // The request carries the passphrase from here on, and r.passphrase is wiped separately on
    // both ways out below.
    wipe_text(p1);
    gpg_note refusal = gpg_key_request_refusal(r);
    if (!refusal.text.empty()) {
        // The two passphrase fields stay filled, so the user can correct the refused entry and try
        // again.
        wipe_text(r.passphrase);
        show_note(refusal);
        return;
    }
    bool made = gpg_make_requested_key(r);
    // This wipe has to wait until gpg_make_requested_key has returned, since that call works from
    // the request.
    wipe_text(r.passphrase);
    pass1_->ChangeValue(wxString());
    pass2_->ChangeValue(wxString());
    // A failed attempt ends the dialog too; its 0 tells the opener to leave the key list as it is.
    end_gpg_dialog(this, made ? 1 : 0);
}

void gpg_new_keyDialog::OnCancel(wxCommandEvent&)
{
    end_gpg_dialog(this, 0);
}
