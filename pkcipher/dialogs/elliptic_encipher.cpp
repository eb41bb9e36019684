/*
 * Gathers what a public-key encipherment needs and passes it as one encipher_request to
 * elliptic_encipher_file. Two strands meet in do_encipher: the file, which take_file records
 * together with a proposed output name, and the recipient's key, which comes from the default, the
 * store or a key file and is kept in recipient_key. A key that is picked or imported is also
 * assigned to the global cur_pubkey, from which the next dialog fills its recipient. The handlers
 * that open a selector or picker check ensure_armed first and close the dialog if it fails.
 */
#include "pkcipher/dialogs/elliptic_encipher.h"

#include "core/ask_user.h"
#include "core/files/regular_files.h"
#include "core/dialogs/dropped_file.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "filecipher/modes/stream_common.h"
#include "pkcipher/dialogs/pk_dialogs.h"
#include "pkcipher/ell_encipher.h"
#include "pkcipher/encipher_steps.h"
#include "pkcipher/pk_questions.h"
#include "session/globals.h"
#include "session/session_state.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace {

const int centred = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
const int right = wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;

// The position in this list is the cipher_index sent with the request: choosing the AES line sends
// 3. Reordering the labels would change which cipher a choice stands for. The array needs a string
// for each of its encipher_cipher_count slots, as the constructor passes every slot to translated.
const char* const choice_labels[encipher_cipher_count] = {
    "Tolvas_l    (CBC, Bl:1kb 2pth)", "Tolvas_lb  (CBC, Bl:1kb 2pth)", "Tolvas_lc  (CBC, Bl:1kb 3pth)",
    "AES  (CBC,Bl:16b, key:32b)",     "Threefish(CTR, 128 byte)",      "F_cnt_lb (CTR, 2kb, 2pth)",
    "F_cnt_lc (CTR, 2kb, 3 pth)",     "F_cnt_ld (CTR, 2kb, 4 pth)",    "flightx(CTR,2kb,marg. sec!)",
    "chimera(CTR,2kb,4paranoia)",
};

wxButton* button(wxWindow* parent, const char* name, const wxString& label, int points,
                 const wxSize& size = wxDefaultSize)
{
    auto* b = new wxButton(parent, wxID_ANY, label, wxDefaultPosition, size, 0, wxDefaultValidator, name);
    b->SetFont(dialog_font(points));
    return b;
}

wxTextCtrl* text(wxWindow* parent, const char* name, const wxString& value, const wxSize& size, int points)
{
    auto* t = new wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, size, 0, wxDefaultValidator, name);
    t->SetFont(dialog_font(points));
    return t;
}

wxStaticText* label(wxWindow* parent, const char* name, const wxString& value, int points,
                    const wxSize& size = wxDefaultSize)
{
    auto* l = new wxStaticText(parent, wxID_ANY, value, wxDefaultPosition, size, 0, name);
    l->SetFont(dialog_font(points));
    return l;
}

// Gives the text shown for the key's coordinates. do_encipher reads that text back from the
// fields, so its form matters beyond display.
wxString hex_text(longnumber& v)
{
    wxString s;
    v.to_hex(s, 0);
    return s;
}

} // namespace

elliptic_encipher::elliptic_encipher(wxWindow* parent)
    : quorvant_dialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                       "wxID_ANY")
{
    install_pkcipher_dialogs();
    // The result is kept rather than acted on at once: the controls are built either way, and it
    // decides at the end whether the default recipient is loaded.
    const bool armed = ensure_armed();

    auto* grid = new wxFlexGridSizer(3, 0, 0);
    exit_button = button(this, "ID_BUTTON4", translated("Exit/Cancel"), 11);
    exit_button->SetBackgroundColour(wxColour(232, 163, 163));
    auto* title = label(this, "ID_STATICTEXT1", translated("Elliptic Encipher"), 15, wxSize(232, 36));
    // Cells fill from left to right in Add order, three to a row, for nine rows in all. The -1 by
    // -1 spacers hold the empty cells, so removing one would shift everything after it.
    grid->Add(exit_button, 1, centred, 5);
    grid->Add(title, 1, centred, 5);
    grid->Add(-1, -1, 1, centred, 5);

    file_field = text(this, "ID_TEXTCTRL1", wxString(), wxSize(565, 23), 7);
    select_file_button = button(this, "ID_BUTTON1", translated("Select File"), 8);
    grid->Add(label(this, "ID_STATICTEXT2", translated("File to enciph:"), 8), 1, right, 5);
    grid->Add(file_field, 1, centred, 5);
    grid->Add(select_file_button, 1, centred, 5);

    select_recipient_button = button(this, "ID_BUTTON2", translated("Load_Ext_Key\n from store"), 8);
    grid->Add(-1, -1, 1, centred, 5);
    grid->Add(label(this, "ID_STATICTEXT3", translated("Public Key of Recipient"), 11), 1,
              wxALL | wxALIGN_BOTTOM, 5);
    grid->Add(select_recipient_button, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    key_id_field = text(this, "ID_TEXTCTRL2", translated("key_id"), wxSize(235, 23), 8);
    key_id_field->SetBackgroundColour(wxColour(191, 248, 203));
    domain_field = text(this, "ID_TEXTCTRL7", translated("Domnam"), wxSize(88, 20), 7);
    // The domain name is for display only, while the id, name, Ax and Ay fields stay editable.
    domain_field->Disable();
    grid->Add(label(this, "ID_STATICTEXT8", translated("Key ID:"), 8), 1, right, 5);
    grid->Add(key_id_field, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(domain_field, 1, centred, 5);

    fullname_field = text(this, "ID_TEXTCTRL3", translated("fullnam"), wxSize(430, 23), 8);
    fullname_field->SetBackgroundColour(wxColour(177, 249, 187));
    import_key_button = button(this, "ID_BUTTON3", translated("Load_Ext_Key\nfrom File"), 8);
    grid->Add(label(this, "ID_STATICTEXT9", translated("Full Name:"), 8), 1, right, 5);
    grid->Add(fullname_field, 1, wxALL, 5);
    grid->Add(import_key_button, 1, centred, 5);

    ax_field = text(this, "ID_TEXTCTRL4", wxString(), wxSize(567, 23), 7);
    ax_field->SetBackgroundColour(wxColour(187, 242, 194));
    nada_checkbox = new wxCheckBox(this, wxID_ANY, translated("Apply NADA Cap"), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "ID_NADABOX");
    nada_checkbox->SetFont(dialog_font(8));
    nada_checkbox->SetValue(false);
    grid->Add(label(this, "ID_STATICTEXT4", translated("Ax:"), 8), 1, wxALL | wxALIGN_BOTTOM | wxALIGN_RIGHT, 5);
    grid->Add(ax_field, 1, wxALL | wxALIGN_BOTTOM, 5);
    grid->Add(nada_checkbox, 1, centred, 5);

    ay_field = text(this, "ID_TEXTCTRL5", wxString(), wxSize(569, 23), 7);
    ay_field->SetBackgroundColour(wxColour(203, 246, 209));
    nada_help_button = button(this, "ID_BUTTON6", translated("What is a \nNADA Cap?"), 7);
    nada_help_button->SetBackgroundColour(wxColour(255, 255, 255));
    grid->Add(label(this, "ID_STATICTEXT5", translated("Ay:"), 8), 1, right, 5);
    grid->Add(ay_field, 1, wxALL, 5);
    grid->Add(nada_help_button, 1, centred, 5);

    // The caption is remembered as the first proposal, so an output field nobody has touched does
    // not count as named by the user.
    proposal_ = cipher_name_caption();
    output_field = text(this, "ID_TEXTCTRL6", proposal_, wxSize(572, 23), 7);
    output_field->SetBackgroundColour(wxColour(255, 207, 248));
    grid->Add(label(this, "ID_STATICTEXT7", translated("Cipherfile\nName"), 8), 1, right, 5);
    grid->Add(output_field, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(label(this, "ID_STATICTEXT6", translated("Select Base Cipher"), 8), 1,
              wxALL | wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL, 5);

    encipher_button = button(this, "ID_BUTTON5", translated("Do Encipher"), 11, wxSize(224, 34));
    encipher_button->SetBackgroundColour(wxColour(81, 181, 238));
    cipher_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(180, 29), 0, nullptr, 0,
                                 wxDefaultValidator, "ID_CHOICE1");
    cipher_choice->SetFont(dialog_font(8));
    for (int i = 0; i < encipher_cipher_count; ++i) {
        cipher_choice->Append(translated(choice_labels[i]));
        // An entry can be selected only once it has been appended, hence the test inside the loop.
        // This is a starting value that the constructor's last line replaces with the preset.
        if (i == 5)
            cipher_choice->SetSelection(5);
    }
    grid->Add(-1, -1, 1, centred, 5);
    grid->Add(encipher_button, 1, centred, 5);
    grid->Add(cipher_choice, 1, wxALL, 5);

    SetSizer(grid);
    grid->Fit(this);
    grid->SetSizeHints(this);

    exit_button->Bind(wxEVT_BUTTON, &elliptic_encipher::exit, this);
    select_file_button->Bind(wxEVT_BUTTON, &elliptic_encipher::select_file, this);
    select_recipient_button->Bind(wxEVT_BUTTON, &elliptic_encipher::select_recipient_key, this);
    import_key_button->Bind(wxEVT_BUTTON, &elliptic_encipher::import_key_file, this);
    nada_help_button->Bind(wxEVT_BUTTON, &elliptic_encipher::explain_nada, this);
    encipher_button->Bind(wxEVT_BUTTON, &elliptic_encipher::do_encipher, this);
    file_field->DragAcceptFiles(true);
    file_field->Bind(wxEVT_DROP_FILES, &elliptic_encipher::drop_file, this);

    // A session that could not be re-armed gets no key read from the store.
    if (armed)
        load_default_recipient();
    // This comes after the default recipient is loaded, so that a change to cur_pubkey made there
    // reaches the dialog. When the session is not armed, the dialog shows whatever cur_pubkey
    // already held.
    recipient_key.assign(&cur_pubkey);
    show_key();
    cipher_choice->SetSelection(encipher_preset_entry(default_cipher_index));
}

elliptic_encipher::~elliptic_encipher() = default;

// Redraws the five key fields from recipient_key. Call it after each change to that key, because
// do_encipher sends the displayed domain, Ax and Ay along with the key itself.
void elliptic_encipher::show_key()
{
    key_id_field->ChangeValue(recipient_key.id);
    fullname_field->ChangeValue(recipient_key.name);
    domain_field->ChangeValue(recipient_key.domname);
    ax_field->ChangeValue(hex_text(recipient_key.a.x));
    ay_field->ChangeValue(hex_text(recipient_key.a.y));
}

// Makes path the current plain file and proposes an output name for it. The output field is
// overwritten without a check, so a caller that wants to keep the user's name must save it first.
// select_file passes plain_file itself as path, so plain_file must not be cleared or altered here
// before path has been read for the last time.
void elliptic_encipher::take_file(const wxString& path)
{
    file_field->Clear();
    file_field->ChangeValue(path);
    plain_file = path;
    last_cipher_dir = folder_without_separator(path);
    // proposal_ and the field are set to the same text, and their later difference is how
    // do_encipher recognises a name typed by the user.
    proposal_ = proposed_cipher_name(path);
    output_field->ChangeValue(proposal_);
}

void elliptic_encipher::exit(wxCommandEvent&)
{
    Close();
}

void elliptic_encipher::select_file(wxCommandEvent&)
{
    if (!ensure_armed()) {
        Close();
        return;
    }
    file_question q;
    q.message = translated("Choose a file to encipher");
    q.folder = last_cipher_dir.empty() ? cryptpath : last_cipher_dir;
    q.wildcard = "*";
    plain_file = ask_file(nullptr, q);
    if (plain_file.empty())
        return; // a cancel says nothing
    take_file(plain_file);
}

void elliptic_encipher::drop_file(wxDropFilesEvent& event)
{
    take_dropped_file(event, [this](const wxString& path) { take_file(path); });
}

void elliptic_encipher::import_key_file(wxCommandEvent&)
{
    if (!ensure_armed()) {
        Close();
        return;
    }
    file_question q;
    q.message = translated("Choose a file to open");
    q.folder = key_tray_dir;
    q.default_ext = translated("pell");
    q.wildcard = translated("*.pell");
    const wxString path = ask_file(nullptr, q);
    // The import is given recipient_key and recipient_domain to work on. Only the result loaded
    // passes the key on to the fields and to cur_pubkey; this handler leaves default_pubkey_name
    // alone, unlike a pick from the store.
    if (import_recipient_pell(path, recipient_key, recipient_domain) == pell_import::loaded) {
        show_key();
        cur_pubkey.assign(&recipient_key);
    }
}

void elliptic_encipher::select_recipient_key(wxCommandEvent&)
{
    if (!ensure_armed()) {
        Close();
        return;
    }
    // The picker gets recipient_key as its target, and everything below works from what that holds
    // when the picker returns.
    ask_pick_key(this, key_side::public_key, &recipient_key);
    key_id_field->ChangeValue(recipient_key.id);
    fullname_field->ChangeValue(recipient_key.name);
    domain_field->ChangeValue(recipient_key.domname);
    // This only warns, for 5 seconds. A key with an unknown domain is still shown and still
    // becomes the current and default recipient.
    if (!domain_list.contains(recipient_key.domname))
        throwmsg(translated("key domain not known\nwon't be able to encipher!"), 5);
    ax_field->ChangeValue(hex_text(recipient_key.a.x));
    ay_field->ChangeValue(hex_text(recipient_key.a.y));
    cur_pubkey.assign(&recipient_key);
    default_pubkey_name = recipient_key.id;
}

void elliptic_encipher::explain_nada(wxCommandEvent&)
{
    // The second argument is the display time in seconds, long here because the text is an
    // explanation to be read.
    throwmsg(nada_explanation(), 100);
}

void elliptic_encipher::do_encipher(wxCommandEvent&)
{
    // A path typed into the field is taken as a chosen one would be: its
    // folder remembered and, unless the user named the cipher file, a fresh
    // name proposed beside it.
    const wxString typed = typed_document(file_field->GetValue(), plain_file);
    if (!typed.empty()) {
        const wxString output = output_field->GetValue();
        // This must be decided before take_file, which replaces both proposal_ and the field. If
        // the user wrote out.bin, it differs from proposal_, so named is true and out.bin is put
        // back afterwards. If the field still holds the old proposal or is empty, the fresh
        // proposal stays.
        const bool named = !output.empty() && output != proposal_;
        take_file(typed);
        if (named)
            output_field->ChangeValue(output);
    }
    // The request is filled only now, so that it sees the values take_file may just have changed.
    encipher_request rq;
    rq.plain_path = file_field->GetValue();
    rq.output_path = output_field->GetValue();
    // GetSelection gives the zero-based entry, or wxNOT_FOUND (-1) when nothing is selected.
    rq.cipher_index = cipher_choice->GetSelection();
    rq.domain_name = domain_field->GetValue();
    rq.ax = ax_field->GetValue();
    rq.ay = ay_field->GetValue();
    rq.nada_cap = nada_checkbox->GetValue();
    // Only a pointer to the member is handed over, so the request must not outlive this dialog.
    rq.recipient = &recipient_key;
    rq.parent = this;
    // Only not_armed closes the dialog. After any other result it stays open with its fields,
    // ready for another file or a second try.
    if (elliptic_encipher_file(rq, plain_file, recipient_domain) == encipher_result::not_armed)
        Close();
}

int open_elliptic_encipher(wxWindow* parent)
{
    // The dialog lives on the stack, so it and the key and domain it holds are destroyed when this
    // function returns.
    elliptic_encipher dialog(parent);
    return dialog.ShowModal();
}
