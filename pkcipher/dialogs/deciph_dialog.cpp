/*
 * Collects a cipher file and a private key and starts the decipherment, with state as the record
 * shared with the free functions that do the work. A file that is selected, dropped or typed goes
 * through take_file, which reads the header and then either tries to autoload the key or tells the
 * user to pick one by hand. The key in use is the global cur_privkey, and the key fields only
 * mirror it. The controls exist only if ensure_armed succeeded in the constructor, so methods that
 * touch them need built() to be true.
 */
#include "pkcipher/dialogs/deciph_dialog.h"

#include "core/ask_user.h"
#include "core/files/folder_part.h"
#include "core/dialogs/dropped_file.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "pkcipher/decipher_block_modes.h"
#include "pkcipher/decipher_driver.h"
#include "pkcipher/dialogs/pk_dialogs.h"
#include "pkcipher/encipher_steps.h"
#include "pkcipher/key_autoload.h"
#include "pkcipher/pk_questions.h"
#include "session/globals.h"
#include "session/session_state.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

} // namespace

deciph_dialog::deciph_dialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, "id")
{
    state.parent = this;
    // The free functions are handed the state and not the dialog, so this callback is how they can
    // ask for it to close. It captures this and must not be called once the dialog is gone.
    state.request_close = [this] { close_soon(); };
    install_pkcipher_dialogs();
    // On failure the constructor ends early: the control pointers stay null, built_ stays false
    // and no handler is bound.
    if (!ensure_armed()) {
        // Nothing is built or read; the dialog closes as soon as it shows.
        close_soon();
        return;
    }
    built_ = true;

    auto* grid = new wxFlexGridSizer(3, 0, 0);
    const int centred = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
    auto add = [&](wxWindow* w, int align) { grid->Add(w, 1, wxALL | align, 5); };
    auto button = [&](const char* name, const char* label, int points, wxColour colour, wxSize sz = wxDefaultSize) {
        auto* b = new wxButton(this, wxID_ANY, translated(label), wxDefaultPosition, sz, 0, wxDefaultValidator, name);
        b->SetFont(dialog_font(points));
        // A default-constructed wxColour is not Ok, so buttons given one, such as "Select File",
        // keep the system colour.
        if (colour.IsOk())
            b->SetBackgroundColour(colour);
        return b;
    };
    auto label = [&](const char* name, const char* text, int points, wxSize sz = wxDefaultSize, long style = 0) {
        auto* t = new wxStaticText(this, wxID_ANY, translated(text), wxDefaultPosition, sz, style, name);
        t->SetFont(dialog_font(points));
        return t;
    };
    auto field = [&](const char* name, const char* text, wxSize sz, int points, bool enabled) {
        auto* f = new wxTextCtrl(this, wxID_ANY, translated(text), wxDefaultPosition, sz, 0, wxDefaultValidator, name);
        f->SetFont(dialog_font(points));
        f->Enable(enabled);
        return f;
    };

    exit_button = button("ID_BUTTON3", "Close/Exit", 11, wxColour(245, 171, 171));
    title_label = label("ID_STATICTEXT1", "Decipher DivovovAziveZido", 14, wxSize(348, 25), wxALIGN_CENTRE_HORIZONTAL);
    file_label = label("ID_STATICTEXT2", "File to\ndecipher", 8);
    file_field = field("ID_TEXTCTRL1", "", wxSize(653, 23), 7, true);
    select_file_button = button("ID_BUTTON1", "Select File", 8, wxColour());
    key_label = label("ID_STATICTEXT3", "Select Private Key", 11);
    select_key_button = button("ID_BUTTON2", "Select\nprivKey\nfrom Store", 8, wxColour());
    key_id_label = label("ID_STATICTEXT5", "Key ID", 8);
    fullname_label = label("ID_STATICTEXT6", "Full Name", 8);
    domain_label = label("ID_STATICTEXT4", "Domain Name", 8);
    // These three are disabled: the user cannot type a key here, and show_current_key fills them.
    key_id_field = field("ID_TEXTCTRL2", "", wxSize(131, 26), 8, false);
    fullname_field = field("ID_TEXTCTRL3", "", wxSize(445, 26), 8, false);
    domain_field = field("ID_TEXTCTRL4", "domnam", wxSize(136, 23), 7, false);
    enforce_box = new wxCheckBox(this, wxID_ANY, translated("enforce decipher only\nno automatic splicing"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    enforce_box->SetFont(dialog_font(7));
    decipher_button = button("ID_BUTTON4", "Do Decipher", 11, wxColour(156, 179, 242), wxSize(212, 44));

    // The order of the Add calls is the layout: eighteen cells, spacers included, make six rows of
    // three. Leaving one out would shift each later control by a cell.
    add(exit_button, centred);
    add(title_label, centred);
    grid->Add(74, 20, 1, wxALL | centred, 5);
    add(file_label, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    add(file_field, centred);
    add(select_file_button, centred);
    grid->Add(20, 27, 1, wxALL | centred, 5);
    add(key_label, wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL);
    add(select_key_button, wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL);
    add(key_id_label, centred);
    add(fullname_label, centred);
    add(domain_label, centred);
    add(key_id_field, centred);
    add(fullname_field, centred);
    add(domain_field, centred);
    add(enforce_box, wxALIGN_BOTTOM | wxALIGN_LEFT);
    add(decipher_button, centred);
    grid->AddStretchSpacer(1);
    SetSizer(grid);
    grid->Fit(this);
    grid->SetSizeHints(this);

    exit_button->Bind(wxEVT_BUTTON, &deciph_dialog::exit, this);
    select_file_button->Bind(wxEVT_BUTTON, &deciph_dialog::select_file, this);
    select_key_button->Bind(wxEVT_BUTTON, &deciph_dialog::select_private_key, this);
    decipher_button->Bind(wxEVT_BUTTON, &deciph_dialog::do_decipher, this);
    // The text field is the drop target, not the whole dialog, so both the switch and the handler
    // belong to it.
    file_field->DragAcceptFiles(true);
    file_field->Bind(wxEVT_DROP_FILES, &deciph_dialog::drop_file, this);
}

deciph_dialog::~deciph_dialog() = default;

void deciph_dialog::close_soon()
{
    // A close request from inside the constructor or a handler: after the
    // current event, so that the modal run is up to receive it.
    CallAfter([this] { Close(false); });
}

void deciph_dialog::exit(wxCommandEvent&)
{
    Close(false);
}

void deciph_dialog::show_current_key()
{
    key_id_field->ChangeValue(cur_privkey.id);
    fullname_field->ChangeValue(cur_privkey.name);
    domain_field->ChangeValue(cur_privkey.domname);
}

void deciph_dialog::key_autoload()
{
    // The result not_stored leaves the fields as they were; after any other result they are
    // redrawn from cur_privkey.
    if (autoload_key(state) != autoload_result::not_stored)
        show_current_key();
}

void deciph_dialog::select_file(wxCommandEvent&)
{
    if (!guard(state))
        return;
    file_question q;
    q.message = translated("Choose a file to decipher");
    q.folder = last_cipher_dir.empty() ? cryptpath : last_cipher_dir;
    q.wildcard = "*";
    const wxString path = ask_file(nullptr, q);
    if (path.empty())
        return; // a cancel says nothing
    last_cipher_dir = folder_part(path);
    take_file(path, true);
}

void deciph_dialog::take_file(const wxString& path, bool pick_key)
{
    // The path is recorded in state, field and taken_ before the header is read, so all three name
    // this file even when it has no plain header. taken_ holds the absolute form because
    // do_decipher compares a typed path with it.
    state.cipher_file = path;
    file_field->ChangeValue(path);
    taken_ = absolute_path(path);
    if (read_cipher_header(state.cipher_file)) {
        key_autoload();
        return;
    }
    newsbox(translated("No plaintext header, NADA Capped?,\n Hint: Must select key manually."));
    // The picker ignores its event argument, so an empty one will do. It checks the guard again by
    // itself before it opens.
    if (pick_key) {
        wxCommandEvent none;
        select_private_key(none);
    }
}

void deciph_dialog::drop_file(wxDropFilesEvent& event)
{
    take_dropped_file(event, [this](const wxString& path) {
        file_field->Clear();
        // With false, a drop without a plain header ends after the message, and the user opens the
        // key picker with its button.
        take_file(path, false);
    });
}

void deciph_dialog::select_private_key(wxCommandEvent&)
{
    if (!guard(state))
        return;
    // No target is passed here, unlike in the encipher dialog; the outcome is read back from
    // cur_privkey, and its id becomes the default key name.
    ask_pick_key(this, key_side::private_key);
    show_current_key();
    default_privkey_name = cur_privkey.id;
}

void deciph_dialog::do_decipher(wxCommandEvent&)
{
    // A path typed into the field runs the steps a chosen one runs: its
    // header read and the key it names loaded before the decipherment.
    const wxString typed = typed_document(file_field->GetValue(), taken_);
    // With /a/x already taken and still in the field, this block is skipped: the header is not
    // read again, and a key picked by hand since then is not put through the autoload. If
    // typed_document returns /a/y instead, that file is taken first and replaces the field's text,
    // which is read afresh below.
    if (!typed.empty() && typed != taken_) {
        if (!guard(state))
            return;
        last_cipher_dir = folder_part(typed);
        take_file(typed, true);
    }
    ::do_decipher(state, file_field->GetValue(), enforce_box->GetValue());
}

bool deciph_dialog::read_cipher_header(wxString file)
{
    // The leading :: is needed, because inside the class the bare name finds this member, which
    // hides the free function.
    return ::read_cipher_header(state, file);
}

bool deciph_dialog::load_private_key(wxString id)
{
    return ::load_private_key(state, id);
}

// The path comes from the field as it stands now, not from state.cipher_file; decipher_decapped is
// given its path by the caller instead.
void deciph_dialog::decipher_plain()
{
    ::decipher_plain(state, file_field->GetValue(), enforce_box->GetValue());
}

void deciph_dialog::decipher_decapped(wxString path)
{
    ::decipher_decapped(state, path, enforce_box->GetValue());
}

int open_decipher_dialog(wxWindow* parent)
{
    // ShowModal is called even when the constructor stopped early: the close queued by close_soon
    // is then delivered inside the modal loop and ends it.
    deciph_dialog dialog(parent, wxID_ANY);
    return dialog.ShowModal();
}
