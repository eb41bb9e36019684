/*
 * Builds and runs the window that gathers a document, an output name, two keys and the algorithm
 * choices, and hands them to sign_n_encipher as one request. Choosing, dropping or typing a
 * document all end in take_file, which keeps the text fields, taken_ and proposal_ in step. The
 * signing key is the shared cur_privkey, while the recipient is held in recipient_key and copied
 * to cur_pubkey once picked. The file, key and signing handlers raise busy while they work, so
 * that the idle limit does not close the window under them, and end the dialog with 0 when
 * ensure_armed fails.
 */
#include "pkcipher/dialogs/enciph_n_authent.h"
#include "core/files/folder_part.h"
#include "core/files/regular_files.h"

#include "core/ask_user.h"
#include "core/dialogs/dropped_file.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "pkcipher/dialogs/pk_dialogs.h"
#include "pkcipher/encipher_steps.h"
#include "pkcipher/pk_questions.h"
#include "pkcipher/sign_encipher.h"
#include "session/globals.h"
#include "session/remembered_keys.h"
#include "session/session_state.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// A key's domain: cur_domain for its name, else the list's entry.
bool known_domain(const wxString& name, ellipdomain& out)
{
    // The current domain is tried first, so its values win over a list entry of the same name. A
    // name found in neither place gives false.
    if (name == cur_domain.name) {
        out.assign(cur_domain);
        return true;
    }
    return domain_list.get_by_name(out, name) >= 0;
}

} // namespace

int& sign_encipher_idle_period()
{
    // The static is returned by reference, so a caller can assign a new period. The constructor
    // reads it once, so a change reaches only dialogs built afterwards.
    static int period = 6000;
    return period;
}

enciph_n_authent::enciph_n_authent(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
{
    // A constructor cannot return a failure, so the guard's result is kept for the opener. The
    // controls are built either way; only the loading of keys depends on it.
    armed_at_start_ = ensure_armed();
    idle_ticks = 0;
    // Held at 1 until the last line of the constructor, so an idle tick cannot end a half-built
    // dialog.
    busy = 1;
    install_pkcipher_dialogs();
    // The window must exist before the controls below, which take it as their parent.
    Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "id");
    SetBackgroundColour(wxColour(235, 236, 252));

    // The controls made by these helpers are children of the dialog, so wxWidgets destroys them
    // with it and the member pointers must not be deleted.
    auto button = [&](const char* label, const char* name, int points) {
        auto* b = new wxButton(this, wxID_ANY, translated(label), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, name);
        b->SetFont(dialog_font(points));
        return b;
    };
    auto label = [&](const char* text, const char* name, int points) {
        auto* t = new wxStaticText(this, wxID_ANY, translated(text), wxDefaultPosition, wxDefaultSize, 0,
                                   name);
        t->SetFont(dialog_font(points));
        return t;
    };
    auto field = [&](const char* name, wxSize size) {
        auto* f = new wxTextCtrl(this, wxID_ANY, "-", wxDefaultPosition, size, 0, wxDefaultValidator, name);
        f->SetFont(dialog_font(7));
        return f;
    };
    auto check = [&](const char* text, const char* name) {
        auto* c = new wxCheckBox(this, wxID_ANY, translated(text), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, name);
        c->SetFont(dialog_font(8));
        return c;
    };

    exit_button = button("Exit/Cancel", "ID_BUTTON1", 11);
    exit_button->SetBackgroundColour(wxColour(254, 199, 199));
    title_label = label("Encipher and Authenticate", "ID_STATICTEXT1", 14);
    title_label->SetForegroundColour(wxColour(20, 99, 187));
    file_label = label("File to encipher\nand authenticate:", "ID_STATICTEXT2", 8);
    file_field = field("ID_TEXTCTRL1", wxSize(420, 23));
    select_file_button = button("select file", "ID_BUTTON2", 8);
    output_label = label("output filename:", "ID_STATICTEXT5", 8);
    output_field = field("ID_TEXTCTRL4", wxSize(420, 23));
    proposal_ = output_field->GetValue(); // the field's first text is no name the user gave
    output_folder_button = button("change output folder", "ID_BUTTON7", 8);
    recipient_label = label("Pubkey of recipient:", "ID_STATICTEXT3", 8);
    recipient_field = field("ID_TEXTCTRL2", wxSize(420, 23));
    recipient_field->SetBackgroundColour(wxColour(171, 251, 198));
    select_recipient_button = button("sel. key of recipient", "ID_BUTTON3", 8);
    select_recipient_button->SetBackgroundColour(wxColour(207, 247, 217));
    signer_label = label("Privkey of signer:", "ID_STATICTEXT4", 8);
    signer_field = field("ID_TEXTCTRL3", wxSize(420, 23));
    signer_field->SetBackgroundColour(wxColour(250, 191, 191));
    select_signer_button = button("sel. signing key", "ID_BUTTON4", 8);
    select_signer_button->SetBackgroundColour(wxColour(249, 204, 204));
    deterministic_checkbox = check("deterministic signature", "ID_CHECKBOX2");
    // In a wx label a single ampersand marks the shortcut letter, so it is doubled to show one.
    sign_encipher_button = button("Do Sign && Enciph", "ID_BUTTON5", 11);
    sign_encipher_button->SetBackgroundColour(wxColour(36, 194, 240));
    nada_checkbox = check("NADA-Capped?", "ID_NADACHECKBOX");
    hash_label = label("signing hash", "ID_STATICTEXT10", 8);
    cipher_label = label("Select Base Cipher Algorithm ", "ID_STATICTEXT11", 8);
    nada_help_button = button("What is a NADA Cap?", "ID_BUTTON6", 8);
    nada_help_button->SetBackgroundColour(wxColour(215, 229, 244));
    hash_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                               wxDefaultValidator, "ID_CHOICE2");
    hash_choice->SetFont(dialog_font(8));
    cipher_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                 wxDefaultValidator, "ID_CHOICE1");
    cipher_choice->SetFont(dialog_font(8));

    // The grid has three columns and fills row by row, so the order of the calls below is the
    // layout. The two spacers fill cells without a control; leaving one out would shift what
    // follows by a column.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    auto add = [&](wxWindow* w) { grid->Add(w, 1, wxALL, 5); };
    add(exit_button);
    add(title_label);
    grid->Add(35, 17, 1, wxALL, 5);
    add(file_label);
    add(file_field);
    add(select_file_button);
    add(output_label);
    add(output_field);
    add(output_folder_button);
    add(recipient_label);
    add(recipient_field);
    add(select_recipient_button);
    add(signer_label);
    add(signer_field);
    add(select_signer_button);
    add(deterministic_checkbox);
    add(sign_encipher_button);
    add(nada_checkbox);
    add(hash_label);
    add(cipher_label);
    add(nada_help_button);
    add(hash_choice);
    add(cipher_choice);
    grid->Add(30, 15, 1, wxALL, 5);
    SetSizer(grid);
    grid->Fit(this);
    grid->SetSizeHints(this);

    // Both lists are filled in table order, so a selection's index is also the entry's index in
    // its table. do_sign_n_enciph passes these indexes on unchanged.
    for (const sign_encipher_hash& e : sign_encipher_hashes)
        hash_choice->Append(translated(e.label));
    for (const sign_encipher_cipher& e : sign_encipher_ciphers)
        cipher_choice->Append(translated(e.label));

    // With the default period, 41 ticks of 6000 ms make 246 seconds, about four minutes.
    start_idle_limit(sign_encipher_idle_period(), 40, [] { disarm(); });

    exit_button->Bind(wxEVT_BUTTON, &enciph_n_authent::exit, this);
    select_file_button->Bind(wxEVT_BUTTON, &enciph_n_authent::select_file, this);
    output_folder_button->Bind(wxEVT_BUTTON, &enciph_n_authent::select_output_folder, this);
    select_recipient_button->Bind(wxEVT_BUTTON, &enciph_n_authent::select_recipient_key, this);
    select_signer_button->Bind(wxEVT_BUTTON, &enciph_n_authent::select_signing_key, this);
    sign_encipher_button->Bind(wxEVT_BUTTON, &enciph_n_authent::do_sign_n_enciph, this);
    nada_help_button->Bind(wxEVT_BUTTON, &enciph_n_authent::explain_nada, this);
    cipher_choice->Bind(wxEVT_CHOICE, &enciph_n_authent::cipher_chosen, this);
    file_field->DragAcceptFiles(true);
    file_field->Bind(wxEVT_DROP_FILES, &enciph_n_authent::drop_file, this);

    // After a failed guard the session is disarmed: no key store is read.
    if (armed_at_start_) {
        // A remembered key that is gone opens on the first stored one, as signing does.
        if (cur_privkey.id == translated(startup_key_label))
            load_remembered_privkey();
        // The default is loaded before the copy is taken, so recipient_key starts out as whatever
        // cur_pubkey holds after the load.
        load_default_recipient();
        recipient_key.assign(&cur_pubkey);
    }
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    signer_field->ChangeValue(cur_privkey.id + ", " + cur_privkey.name);
    recipient_field->ChangeValue(recipient_key.id + ", " + recipient_key.name);

    // A negative preset leaves the list without a selection; GetSelection then gives wxNOT_FOUND,
    // which is -1, and the request carries that value.
    const int hash_entry = sign_encipher_hash_preset(default_hash_index);
    if (hash_entry >= 0)
        hash_choice->SetSelection(hash_entry);
    const int cipher_entry = sign_encipher_cipher_preset(default_cipher_index);
    if (cipher_entry >= 0)
        cipher_choice->SetSelection(cipher_entry);
    busy = 0;
}

void enciph_n_authent::exit(wxCommandEvent&)
{
    end_with(0);
}

void enciph_n_authent::cipher_chosen(wxCommandEvent&) {}

void enciph_n_authent::select_file(wxCommandEvent&)
{
    // The guard comes before busy is raised, so the early return has no flag to take back.
    if (!ensure_armed()) {
        end_with(0);
        return;
    }
    busy = 1;
    file_question q;
    q.message = translated("Select a file to sign&encipher");
    // Opens where the last document was taken from, or in cryptpath as long as no such folder is
    // remembered.
    q.folder = last_cipher_dir.empty() ? cryptpath : last_cipher_dir;
    q.wildcard = "*";
    const wxString path = ask_file(nullptr, q);
    // A cancelled chooser changes nothing.
    if (!path.empty())
        take_file(path);
    busy = 0;
}

// Sets the document field, the remembered folder and the output name together. An output name
// already in the field is overwritten, so a caller that wants to keep one must save it first.
void enciph_n_authent::take_file(const wxString& path)
{
    file_field->ChangeValue(path);
    last_cipher_dir = folder_part(path);
    // Remembered so that do_sign_n_enciph can tell a path typed later from the one already taken.
    taken_ = path;
    proposal_ = proposed_cipher_name(path);
    output_field->ChangeValue(proposal_);
}

void enciph_n_authent::select_output_folder(wxCommandEvent&)
{
    const wxString output = output_field->GetValue();
    const wxString chosen = ask_folder(nullptr, translated("Select other output directory"), output_folder_part(output));
    if (chosen.empty())
        return; // a cancel says nothing
    // proposal_ is not updated here. An output moved to another folder therefore differs from it,
    // counts as the user's own name and survives when a document path is typed afterwards.
    output_field->ChangeValue(output_in_folder(output, chosen));
}

void enciph_n_authent::drop_file(wxDropFilesEvent& event)
{
    // A dropped document goes through take_file as a chosen one does, so the output name and the
    // remembered folder follow it too.
    take_dropped_file(event, [this](const wxString& path) {
        file_field->Clear();
        take_file(path);
    });
}

void enciph_n_authent::select_recipient_key(wxCommandEvent&)
{
    busy = 1;
    // The picker gets recipient_key as its target, so the domain test below looks at the record as
    // it stands after the pick.
    ask_pick_key(this, key_side::public_key, &recipient_key);
    if (!ensure_armed()) {
        busy = 0;
        end_with(0);
        return;
    }
    ellipdomain domain;
    if (!known_domain(recipient_key.domname, domain)) {
        throwmsg(translated("unknown cipher ellipse: ") + "\"" + recipient_key.domname + "\"" +
                     translated(" cannot sign!"),
                 10);
        busy = 0;
        return;
    }
    recipient_field->ChangeValue(recipient_key.id + ",  " + recipient_key.name);
    // Reached only once the key's domain is known. The pick becomes the shared current public key
    // as well as this dialog's copy.
    cur_pubkey.assign(&recipient_key);
    busy = 0;
}

void enciph_n_authent::select_signing_key(wxCommandEvent&)
{
    if (!ensure_armed()) {
        end_with(0);
        return;
    }
    busy = 1;
    // No target record is passed here; the key examined and shown afterwards is the shared
    // cur_privkey.
    ask_pick_key(this, key_side::private_key);
    ellipdomain domain;
    if (!known_domain(cur_privkey.domname, domain)) {
        throwmsg(translated("unknown signature ellipse: ") + "\"" + cur_privkey.domname + "\"" +
                     translated(" cannot sign!"),
                 10);
        busy = 0;
        return;
    }
    signer_field->ChangeValue(cur_privkey.id + ",  " + cur_privkey.name);
    // Recomputes the public point from the secret scalar, replacing the one in the record. kmult
    // multiplies in place, so the point must first be set to the base point d0: with d = 3 it ends
    // as 3 times d0. This needs the domain found above.
    cur_privkey.a.assign(domain.d0);
    ellpoint::kmult(cur_privkey.a, cur_privkey.d, domain, 1);
    busy = 0;
}

void enciph_n_authent::explain_nada(wxCommandEvent&)
{
    const wxString q = "\"";
    const wxString text =
        translated(" \nNADA stands for No Access Data Available\n") +
        translated("A NADA Cap conceals all formatting info \nand renders the cipher \nindistinguishable "
                   "from noise in toto.\n\n") +
        translated("The adversary cannot extract ANY information.\n") +
        translated("In fact he doesn't even know \nif it is a cipher at all. NADA!!\n") +
        translated("If you leave " + q + "intrinsic" + q +
                   " as NADA key, the \nNADA-cap key is calculated from public key info.\n") +
        translated("On " + q + "intrinsic" + q + " the recipient must guess, \nwhat key the file was enciphered for.\n") +
        translated("If using other NADA keywords, you need \nto transmit the NADA key via alternate means.\n");
    throwmsg(text, 100);
}

void enciph_n_authent::do_sign_n_enciph(wxCommandEvent&)
{
    if (!ensure_armed()) {
        end_with(0);
        return;
    }
    busy = 1;
    // A document path typed into the field is taken as a chosen one is,
    // the output name the user typed kept.
    const wxString typed = typed_document(file_field->GetLineText(0), taken_);
    // An empty result means there is no newly typed document to take, and the fields are used as
    // they stand.
    if (!typed.empty()) {
        const wxString output = output_field->GetLineText(0);
        // The output counts as the user's own only if it is neither empty nor the last proposal.
        // With the proposal still in the field, the name follows the new document; with another
        // name there, that name is put back. This must be settled before take_file, which
        // overwrites both the field and proposal_.
        const bool named = !output.empty() && output != proposal_;
        take_file(typed);
        if (named)
            output_field->ChangeValue(output);
    }
    deterministic = deterministic_checkbox->GetValue() ? 1 : 0;
    sign_encipher_request request;
    // The fields are read only now, after a typed path has been taken, so that the output matches
    // the document. GetLineText(0) gives the first line only.
    request.document = file_field->GetLineText(0);
    request.output = output_field->GetLineText(0);
    request.hash_entry = hash_choice->GetSelection();
    request.cipher_entry = cipher_choice->GetSelection();
    request.deterministic = deterministic != 0;
    request.capped = nada_checkbox->GetValue();
    // The recipient comes from recipient_key and not from the text in recipient_field, so editing
    // that field does not change whom the file is enciphered for.
    sign_n_encipher(this, request, recipient_key);
    busy = 0;
}

int open_sign_encipher_dialog(wxWindow* parent)
{
    return open_armed<enciph_n_authent>(ensure_armed, 0, parent, -1);
}
