/*
 * Takes a cipher that the user picks or types, proposes a plaintext name for it and has
 * gpg_decipher_document do the work. Both ways in meet in take_cipher, which fills the two fields
 * and remembers in taken_ and proposed_ what it put there. OnDecipher compares the fields with
 * that memory to tell the user's own text from the dialog's. The dialog stays open after a run, so
 * the next cipher starts from the state the last one left.
 */
#include "gnupg/dialogs/gpg_dec_dialog.h"
#include "core/ask_user.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/globals.h"
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "gnupg/gpg_doc_steps.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

gpg_dec_dialog::gpg_dec_dialog(wxWindow* parent, wxWindowID, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, wxID_ANY, wxString(), pos, size, wxDEFAULT_DIALOG_STYLE, "wxID_ANY")
{
    // Three columns are filled row by row: the spacers hold the cells without a control, so
    // leaving one out would shift the controls after it.
    auto* grid = new wxFlexGridSizer(3, dialog_border, dialog_border);
    grid->AddGrowableCol(1);
    auto* exit = named_button(this, translated("Exit/Cancel"), "ID_BUTTON3", 11);
    exit->SetBackgroundColour(wxColour(253, 229, 229));
    grid->Add(exit);
    grid->Add(named_text(this, translated("Decode GnuPG Cipher"), "ID_STATICTEXT1", 13));
    grid->AddSpacer(0);
    grid->Add(named_text(this, translated("Cipher File:"), "ID_STATICTEXT4", 7), 0, wxALIGN_CENTER_VERTICAL);
    cipher_ = named_field(this, "ID_TEXTCTRL3", 7, 0, wxSize(460, -1));
    grid->Add(cipher_, 1, wxEXPAND);
    auto* select = named_button(this, translated("Select Cipher"), "ID_BUTTON2", 7);
    grid->Add(select);
    grid->Add(named_text(this, translated("Plaintext Filename"), "ID_STATICTEXT5", 7), 0, wxALIGN_CENTER_VERTICAL);
    plain_ = named_field(this, "ID_TEXTCTRL6", 7, 0, wxSize(460, -1));
    grid->Add(plain_, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    auto* decipher = named_button(this, translated("Do Decipher"), "ID_BUTTON4", 11);
    decipher->SetBackgroundColour(wxColour(189, 213, 247));
    grid->Add(decipher);
    finish_layout(grid);

    exit->Bind(wxEVT_BUTTON, &gpg_dec_dialog::OnExit, this);
    select->Bind(wxEVT_BUTTON, &gpg_dec_dialog::OnSelectCipher, this);
    decipher->Bind(wxEVT_BUTTON, &gpg_dec_dialog::OnDecipher, this);
    apply_gpg_frame_rules(this);
}

void gpg_dec_dialog::OnSelectCipher(wxCommandEvent&)
{
    const wxString path = choose_gpg_file(translated("Open a file to decipher"), gpg_start_folder(last_cipher_dir, cryptpath),
                                          wxString(), translated("gpg|"), translated("gpg cipher (*.gpg)|*.gpg|all files(*)|*"),
                                          wxFD_OPEN);
    take_cipher(path);
}

bool gpg_dec_dialog::take_cipher(const wxString& path)
{
    gpg_decipher_choice c = gpg_decipher_choose(path);
    show_note(c.note);
    // A refused path leaves the fields, last_cipher_dir, taken_ and proposed_ as they were. A path
    // can also be taken with a note: the fields are then filled, yet the result is false, so
    // OnDecipher stops there.
    if (!c.taken)
        return false;
    cipher_->ChangeValue(c.cipher);
    plain_->ChangeValue(c.plain);
    last_cipher_dir = c.folder;
    taken_ = c.cipher;
    proposed_ = c.plain;
    return c.note.text.empty();
}

void gpg_dec_dialog::OnDecipher(wxCommandEvent&)
{
    // A cipher typed into the field is taken as a chosen one is, unless the
    // user named the plaintext too; a note on taking it stops here.
    const wxString typed = cipher_->GetValue(), named = plain_->GetValue();
    // Say a.gpg was taken and "a" proposed: if the user types an existing b.gpg and leaves "a"
    // alone, b.gpg is taken and gets its own proposal. Had "a" been changed to "c", both fields
    // would stand as typed.
    if (!typed.empty() && typed != taken_ && gpg_file_exists(typed) && (named.empty() || named == proposed_) &&
        !take_cipher(typed))
        return;
    // The fields are read again because take_cipher may just have rewritten them.
    wxString cipher = cipher_->GetValue(), plain = plain_->GetValue();
    bool replaces = false;
    gpg_note refusal = gpg_decipher_check(cipher, plain, replaces);
    if (!refusal.text.empty()) {
        show_note(refusal);
        return;
    }
    if (replaces) {
        // Replacing takes a risk: "No" is the default button.
        if (!ask_yes_no(this, translated("The plaintext file exists already:\n") + plain + translated("\nReplace it?"),
                        true))
            return;
    }
    show_note(gpg_decipher_document(cipher, plain).note);
}

void gpg_dec_dialog::OnExit(wxCommandEvent&)
{
    end_gpg_dialog(this, 0);
}
