/*
 * Lays out the passphrase cipher dialog and turns its buttons into calls of the ciph functions.
 * The constructor builds a three-column grid, binds the handlers and draws a first salt. The
 * enciphering and deciphering handlers copy the controls into a request, run it and wipe the
 * request's passphrase, while the field keeps its text for the next operation. The salt exists as
 * a number, as hex text and in its field; preview and enciphering reload the first two from the
 * field. The folder last used is kept outside the dialog, in last_cipher_dir.
 */
#include "filecipher/dialogs/advancd_symm.h"

#include "core/files/folder_part.h"
#include "core/ask_user.h"
#include "core/dialogs/dropped_file.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "filecipher/formats/ciph_file.h"
#include "filecipher/globals.h"
#include "filecipher/modes/stream_common.h"

#include <algorithm>
#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

// wxNewId hands these out during static initialisation, so they are distinct within the program
// but not compile-time constants: Bind can use them, a case label cannot.
const long advancd_symm::ID_BUTTON1 = wxNewId();
const long advancd_symm::ID_STATICTEXT1 = wxNewId();
const long advancd_symm::ID_STATICTEXT2 = wxNewId();
const long advancd_symm::ID_TEXTCTRL1 = wxNewId();
const long advancd_symm::ID_BUTTON3 = wxNewId();
const long advancd_symm::ID_STATICTEXT7 = wxNewId();
const long advancd_symm::ID_TEXTCTRL4 = wxNewId();
const long advancd_symm::ID_LEGACY_BOX = wxNewId();
const long advancd_symm::ID_STATICTEXT8 = wxNewId();
const long advancd_symm::ID_TEXTCTRL5 = wxNewId();
const long advancd_symm::ID_BUTTON7 = wxNewId();
const long advancd_symm::ID_STATICTEXT3 = wxNewId();
const long advancd_symm::ID_TEXTCTRL2 = wxNewId();
const long advancd_symm::ID_BUTTON4 = wxNewId();
const long advancd_symm::ID_STATICTEXT4 = wxNewId();
const long advancd_symm::ID_SPINCTRL1 = wxNewId();
const long advancd_symm::ID_STATICTEXT5 = wxNewId();
const long advancd_symm::ID_CHOICE1 = wxNewId();
const long advancd_symm::ID_STATICTEXT6 = wxNewId();
const long advancd_symm::ID_PLSC = wxNewId();
const long advancd_symm::ID_BUTTON2 = wxNewId();
const long advancd_symm::ID_TEXTCTRL3 = wxNewId();
const long advancd_symm::ID_BUTTON5 = wxNewId();
const long advancd_symm::ID_STATICTEXT9 = wxNewId();
const long advancd_symm::ID_BUTTON6 = wxNewId();

int default_cipher_choice(int default_index)
{
    // Position is the settings' index and value is the row in the cipher list, so 2 selects row 16
    // and 8 selects row 17. The upper bound of 8 below belongs to these nine entries and must
    // change with them.
    static const int choice_of[] = {0, 11, 16, 14, 12, 13, 5, 9, 17};
    return default_index >= 0 && default_index <= 8 ? choice_of[default_index] : 12;
}

namespace {

// The sizes given are minimums: GTK 3 themes need more room than they say.
void at_least(wxWindow* w, int width, int height)
{
    // The larger value wins on each axis separately: a best size of 80 by 30 with 98 by 23 asked
    // for gives 98 by 30.
    const wxSize best = w->GetBestSize();
    w->SetMinSize(wxSize(std::max(best.x, width), std::max(best.y, height)));
}

wxString last_four(const wxString& path)
{
    // A path shorter than four characters comes back whole, and so cannot equal a four-letter
    // ending.
    return path.length() >= 4 ? path.Right(4) : path;
}

} // namespace

advancd_symm::advancd_symm(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
{
    // The window is created in a second step after the base constructor, and must exist before any
    // control is made with it as parent.
    Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "wxID_ANY");
    salt.set_secret(false);
    // Three columns and as many rows as needed. Cells fill from left to right in the order of the
    // add calls, so a control added or left out shifts everything after it; the plain spacers hold
    // cells that would otherwise be empty.
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    auto add = [grid](wxWindow* w) { grid->Add(w, 1, wxALL, 5); };
    auto text = [this](long id, const char* label, const char* name) {
        return new wxStaticText(this, id, translated(label), wxDefaultPosition, wxDefaultSize, 0, name);
    };
    auto button = [this](long id, const char* label, const char* name, wxSize size = wxDefaultSize) {
        auto* b = new wxButton(this, id, translated(label), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, name);
        // Buttons made without a size pass wxDefaultSize, which is -1 by -1, so their best size is
        // kept.
        at_least(b, size.x, size.y);
        return b;
    };

    // Row 1
    add(button(ID_BUTTON1, "Abort/Exit", "ID_BUTTON1"));
    add(text(ID_STATICTEXT1, "Advanced(Salt+Stretch) symmetric en/deciphering", "ID_STATICTEXT1"));
    grid->Add(30, 15, 1, wxALL, 5);
    // Row 2
    add(text(ID_STATICTEXT2, "File to\noperate on:", "ID_STATICTEXT2"));
    file_field = new wxTextCtrl(this, ID_TEXTCTRL1, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_TEXTCTRL1");
    at_least(file_field, 524, 22);
    add(file_field);
    add(button(ID_BUTTON3, "Select File", "ID_BUTTON3"));
    // Row 3
    add(text(ID_STATICTEXT7, "Password here:", "ID_STATICTEXT7"));
    // wxTE_PROCESS_ENTER makes the field send wxEVT_TEXT_ENTER. Without it, pressing Enter after
    // the passphrase would not reach OnDoSymmetric.
    passphrase_field = new wxTextCtrl(this, ID_TEXTCTRL4, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_PASSWORD | wxTE_PROCESS_ENTER, wxDefaultValidator, "ID_TEXTCTRL4");
    at_least(passphrase_field, 520, 21);
    add(passphrase_field);
    legacy_box = new wxCheckBox(this, ID_LEGACY_BOX, translated("legacy passwd\n KDF"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "ID_LEGACY_BOX");
    legacy_box->SetValue(false);
    add(legacy_box);
    // Row 4
    add(text(ID_STATICTEXT8, "enhanced key\nmade by stretching\nand salting:", "ID_STATICTEXT8"));
    key_field = new wxTextCtrl(this, ID_TEXTCTRL5, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL, wxDefaultValidator, "ID_TEXTCTRL5");
    at_least(key_field, 526, 136);
    add(key_field);
    add(button(ID_BUTTON7, "preview\nKDF result", "ID_BUTTON7"));
    // Row 5
    add(text(ID_STATICTEXT3, "Salt:", "ID_STATICTEXT3"));
    salt_field = new wxTextCtrl(this, ID_TEXTCTRL2, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_READONLY, wxDefaultValidator, "ID_TEXTCTRL2");
    at_least(salt_field, 523, 22);
    add(salt_field);
    add(button(ID_BUTTON4, "New/other salt", "ID_BUTTON4", wxSize(98, 23)));
    // Row 6
    add(text(ID_STATICTEXT4, "stretch\nfactor:", "ID_STATICTEXT4"));
    stretch_spin = new wxSpinCtrl(this, ID_SPINCTRL1, "40", wxDefaultPosition, wxDefaultSize, 0, 0, 800, 40,
                                  "ID_SPINCTRL1");
    at_least(stretch_spin, 67, 27);
    stretch_spin->SetValue("40");
    add(stretch_spin);
    grid->Add(20, 13, 1, wxALL, 5);
    // Row 7
    add(text(ID_STATICTEXT5, "cipher\nalgortihm", "ID_STATICTEXT5"));
    cipher_choice = new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                 wxDefaultValidator, "ID_CHOICE1");
    at_least(cipher_choice, 187, 29);
    // Entries are appended in table order, so the selected index is also the table row that
    // OnEncipher puts in its request. Sorting or filtering the list would break that.
    for (int i = 0; i < ciph_row_count; ++i) {
        cipher_choice->Append(translated(ciph_row_at(i)->choice));
        // Only a provisional selection: the end of the constructor replaces it with the default
        // from the settings.
        if (i == 12)
            cipher_choice->SetSelection(i);
    }
    add(cipher_choice);
    // This label fills the third cell of row 7 and domain_field the third cell of row 8, which
    // puts the label directly above its field.
    add(text(ID_STATICTEXT6, "stretch elliptic\ndomain name", "ID_STATICTEXT6"));
    // Row 8
    plsc_box = new wxCheckBox(this, ID_PLSC, translated("Payload size \ncamouflage"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "ID_PLSC");
    plsc_box->SetValue(true);
    add(plsc_box);
    add(button(ID_BUTTON2, "Do symmetric", "ID_BUTTON2", wxSize(209, 33)));
    domain_field = new wxTextCtrl(this, ID_TEXTCTRL3, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY, wxDefaultValidator, "ID_TEXTCTRL3");
    at_least(domain_field, 108, 21);
    add(domain_field);
    // Row 9
    add(button(ID_BUTTON5, "Force\nENcipher", "ID_BUTTON5"));
    add(text(ID_STATICTEXT9,
             "<- Use these lower buttons to override  EN/DE-cipher action based on filname extension ->",
             "ID_STATICTEXT9"));
    add(button(ID_BUTTON6, "Force\nDEcipher", "ID_BUTTON6"));

    SetSizer(grid);
    grid->Fit(this);
    grid->SetSizeHints(this);

    Bind(wxEVT_BUTTON, &advancd_symm::OnAbort, this, ID_BUTTON1);
    Bind(wxEVT_BUTTON, &advancd_symm::OnSelectFile, this, ID_BUTTON3);
    Bind(wxEVT_TEXT_ENTER, &advancd_symm::OnDoSymmetric, this, ID_TEXTCTRL4);
    Bind(wxEVT_BUTTON, &advancd_symm::OnPreviewKdf, this, ID_BUTTON7);
    Bind(wxEVT_BUTTON, &advancd_symm::OnNewSalt, this, ID_BUTTON4);
    Bind(wxEVT_BUTTON, &advancd_symm::OnDoSymmetric, this, ID_BUTTON2);
    Bind(wxEVT_BUTTON, &advancd_symm::OnEncipher, this, ID_BUTTON5);
    Bind(wxEVT_BUTTON, &advancd_symm::OnDecipher, this, ID_BUTTON6);
    file_field->DragAcceptFiles(true);
    // Bound on the field itself, so that a file dropped there is taken by this dialog's handler.
    file_field->Bind(wxEVT_DROP_FILES, &advancd_symm::OnDropFiles, this);

    domain_field->SetValue(stretch_domain.name);
    // OnNewSalt ignores its event, so an empty one will do. It writes to salt_field and can
    // therefore run only after the controls have been made.
    wxCommandEvent none;
    OnNewSalt(none);
    key_length = int(ciph_key_length);
    // This has to follow the loop that fills the list, since an index can be selected only once
    // its entry exists.
    cipher_choice->SetSelection(default_cipher_choice(default_cipher_index));
}

advancd_symm::~advancd_symm()
{
    // Covers a dialog destroyed without passing through EndModal.
    if (passphrase_field)
        passphrase_field->ChangeValue(wxString());
}

void advancd_symm::EndModal(int result)
{
    // The passphrase lives in the field only while the dialog is open.
    passphrase_field->ChangeValue(wxString());
    // The fingerprint shown here is derived from the passphrase, so it goes too, before the base
    // class ends the dialog.
    key_field->ChangeValue(wxString());
    quorvant_dialog::EndModal(result);
}

void advancd_symm::OnAbort(wxCommandEvent&)
{
    EndModal(0);
}

// Sets the number, the hex text and the field together. The field matters most: OnPreviewKdf and
// OnEncipher read the salt back from it, so a new salt that did not reach it would not be used.
void advancd_symm::OnNewSalt(wxCommandEvent&)
{
    salt.makerandom(32);
    salt.setsize(1);
    salt_hex.clear();
    salt.to_hex(salt_hex, 0);
    salt_field->ChangeValue(salt_hex);
}

void advancd_symm::OnSelectFile(wxCommandEvent&)
{
    // Starts in cryptpath until a folder has been remembered, and from then on in the folder of
    // the last file chosen, dropped or typed.
    const wxString start = last_cipher_dir.empty() ? cryptpath : last_cipher_dir;
    file_question q =
        open_question(translated("Choose a file to operate on"), start, translated("plainfiles (*.*)|*|ciphers(*.ciph)|*.ciph"));
    q.default_ext = translated("*|ciph");
    const wxString path = ask_file(nullptr, q);
    if (path.empty())
        return; // a cancel says nothing
    // The path is only stored here. OnDoSymmetric checks that the file exists when the operation
    // is started.
    file_field->ChangeValue(path);
    last_cipher_dir = folder_part(path);
}

void advancd_symm::OnDropFiles(wxDropFilesEvent& event)
{
    const wxString path = single_dropped_file(event);
    if (path.empty())
        return;
    // These three objects work by their lifetime: the busy cursor, the disabled windows and the
    // notice last until the handler returns.
    wxBusyCursor busy;
    wxWindowDisabler disabled;
    wxBusyInfo info(translated("Adding file, wait please..."));
    file_field->Clear();
    file_field->ChangeValue(path);
    last_cipher_dir = folder_part(path);
}

void advancd_symm::OnPreviewKdf(wxCommandEvent&)
{
    wxString passphrase = passphrase_field->GetValue();
    // Reloads salt and salt_hex from the field, as OnEncipher does, so that the preview uses the
    // same salt, stretch and KDF choice as an encipherment started with these controls.
    salt_hex = salt_field->GetValue();
    salt.from_hex(salt_hex);
    salt.setsize(1);
    wxString fingerprint;
    const bool ok = ciph_key_fingerprint(passphrase, salt_hex, stretch_spin->GetValue(), legacy_box->GetValue(),
                                         fingerprint);
    // Wiped before ok is looked at, so the local copy is cleared after a failure as well. On
    // failure key_field keeps its earlier text.
    wipe_text(passphrase);
    if (ok)
        key_field->ChangeValue(translated("key fingerprint (SHA-256): ") + fingerprint);
}

void advancd_symm::OnDoSymmetric(wxCommandEvent& event)
{
    const wxString path = file_field->GetValue();
    // Only this route makes the check: the two Force buttons are bound straight to OnEncipher and
    // OnDecipher.
    if (!regular_file_exists(path)) {
        throwmsg(translated("file to encipher does not exist!\nDo Nothing."), 3);
        return;
    }
    last_cipher_dir = folder_part(path); // a typed path is remembered as a chosen one
    // Just the last four characters decide, with no separator required and case counting. If the
    // word is left untranslated, both "notes.ciph" and "notes_ciph" are deciphered, while
    // "notes.CIPH" is enciphered.
    if (last_four(path) == translated("ciph"))
        OnDecipher(event);
    else
        OnEncipher(event);
}

void advancd_symm::OnEncipher(wxCommandEvent& event)
{
    ciph_encipher_request request;
    request.path = file_field->GetValue();
    request.passphrase = passphrase_field->GetValue();
    salt_hex = salt_field->GetValue();
    salt.from_hex(salt_hex);
    salt.setsize(1);
    request.salt_hex = salt_hex;
    request.stretch = stretch_spin->GetValue();
    // The list index serves directly as the table row, and is compared with ciph_salt_renewal_row
    // below.
    request.row = cipher_choice->GetSelection();
    request.legacy = legacy_box->GetValue();
    request.camouflage = plsc_box->GetValue();
    request.parent = this;
    const ciph_outcome outcome = ciph_encipher(request);
    wipe_text(request.passphrase);
    // From that row on, each outcome other than stopped brings a fresh salt. The passphrase stays
    // in its field, so otherwise the next file would start from the same passphrase, salt and
    // stretch. Lower rows keep the salt until the user asks for a new one.
    if (outcome != ciph_outcome::stopped && request.row >= ciph_salt_renewal_row)
        OnNewSalt(event);
}

void advancd_symm::OnDecipher(wxCommandEvent&)
{
    // The request carries just the path, the passphrase and the KDF choice; the salt, stretch and
    // cipher controls are not consulted.
    ciph_decipher_request request;
    request.path = file_field->GetValue();
    request.passphrase = passphrase_field->GetValue();
    request.legacy = legacy_box->GetValue();
    // ciph_decipher gets the dialog's own salt number, while salt_hex and the field are left alone
    // here. Whatever it does to that number does not carry over into a later encipherment, because
    // OnEncipher loads it again from the field.
    ciph_decipher(request, &salt);
    wipe_text(request.passphrase);
}
