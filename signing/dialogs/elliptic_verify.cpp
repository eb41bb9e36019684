/*
 * Builds the verification window and ties its controls to prove_signature_file and the key
 * handlers. The constructor fills work_key from cur_pubkey; a picked or imported key also goes
 * into work_key and from there through show_key into the fields. A file name arrives by choice,
 * drop or typing and brings its ".ecsg" name along. prove_signature gathers the fields and
 * set_result shows the verdict, which reset_result takes away when an input changes. A handler
 * that calls guard must return at once when it gives false.
 */
#include "signing/dialogs/elliptic_verify.h"
#include "core/files/folder_part.h"
#include "core/files/regular_files.h"

#include "bignum/longnumber.h"
#include "core/ask_user.h"
#include "core/dialogs/dropped_file.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "hashing/globals.h"
#include "session/globals.h"
#include "session/remembered_keys.h"
#include "session/session_state.h"
#include "signing/dialogs/signing_seams.h"
#include "signing/dialogs/unusual_names.h"
#include "signing/key_handlers.h"
#include "signing/prove.h"

#include <sys/stat.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Backgrounds of the result field; the neutral one stands for "no verdict", both before a check
// and after one that stopped early.
const wxColour rejected_colour(255, 120, 120);
const wxColour verified_colour(120, 255, 120);
const wxColour neutral_colour(255, 200, 170);

wxString hex_of(const longnumber& n)
{
    // to_hex runs on a copy, so the caller's number cannot change.
    longnumber c(n);
    wxString out;
    c.to_hex(out, 0);
    return out;
}

wxString chosen_one(const wxString& message, const wxString& folder, const wxString& wildcard)
{
    return ask_file(nullptr, open_question(message, folder, wildcard));
}

// This only warns and clears no field, so the user can still name a signature file kept elsewhere.
void warn_no_signature()
{
    throwmsg(translated("Watch out!\nThe given Signature File\ndoes not exist in the documents "
                        "folder!\nVerification not possible."),
             10);
}

} // namespace

elliptic_verify::elliptic_verify(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size)
    : quorvant_dialog(parent, id, wxEmptyString, pos, size)
{
    // A failed guard builds nothing: the filler session key must not load keys.
    if (!ensure_armed()) {
        SetReturnCode(wxID_CANCEL);
        return;
    }
    // Set only past the guard: while built_ is false the field pointers are null, and methods that
    // use them must not run.
    built_ = true;
    SetBackgroundColour(wxColour(224, 228, 250));
    // Three columns filled row by row in the order of the calls below, ten rows in all. The
    // spacers hold empty cells: leaving one out would shift every later control by a column.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    auto add = [&](wxWindow* w, int flags = wxALIGN_CENTER) { grid->Add(w, 1, wxALL | flags, 5); };
    auto button = [&](const char* label, const char* name, wxSize sz, int points) {
        auto* b = new wxButton(this, wxID_ANY, translated(label), wxDefaultPosition, sz, 0,
                               wxDefaultValidator, name);
        b->SetFont(dialog_font(points));
        add(b);
        return b;
    };
    auto label = [&](const char* text, const char* name, int points, int flags = wxALIGN_CENTER) {
        auto* t = new wxStaticText(this, wxID_ANY, translated(text), wxDefaultPosition,
                                   wxDefaultSize, 0, name);
        t->SetFont(dialog_font(points));
        add(t, flags);
    };
    auto field = [&](const char* name, wxSize sz, int points, long style = 0) {
        auto* f = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, sz, style,
                                 wxDefaultValidator, name);
        f->SetFont(dialog_font(points));
        add(f);
        return f;
    };
    wxButton* cancel = button("Cancel/Exit", "ID_BUTTON5", wxSize(130, 32), 11);
    cancel->SetBackgroundColour(wxColour(238, 153, 153));
    label("Verify ECCS Signature", "ID_STATICTEXT1", 14);
    grid->AddSpacer(1);
    label("File to prove:", "ID_STATICTEXT2", 11, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    // Without wxTE_PROCESS_ENTER the control sends no wxEVT_TEXT_ENTER, and file_entered would not
    // run.
    file_field_ = field("ID_TEXTCTRL1", wxSize(434, 23), 9, wxTE_PROCESS_ENTER);
    wxButton* select = button("Select File to Prove", "ID_BUTTON1", wxDefaultSize, 8);
    label("signature file:", "ID_STATICTEXT11", 11, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    sig_field_ = field("ID_TEXTCTRL9", wxSize(442, 23), 9);
    sig_field_->SetForegroundColour(wxColour(164, 67, 67));
    grid->AddSpacer(1);
    label("Public Key of Signer", "ID_STATICTEXT3", 11, wxALIGN_BOTTOM);
    label("You may paste Ax,Ay and Domain Name from the verification website and  choose ID \nand "
          "Name as you please or else import from keyfile or else select from local storage",
          "ID_STATICTEXT10", 7);
    wxButton* stored = button("Get Stored Pubkey", "ID_BUTTON2", wxDefaultSize, 8);
    label("Key ID:", "ID_STATICTEXT4", 11);
    label("Name of Signer ", "ID_STATICTEXT5", 11);
    label("Key Domain", "ID_STATICTEXT6", 8);
    id_field_ = field("ID_TEXTCTRL2", wxSize(152, 23), 9);
    holder_field_ = field("ID_TEXTCTRL3", wxSize(439, 23), 9);
    key_domain_field_ = field("ID_TEXTCTRL4", wxSize(128, 23), 8);
    label("Publc key components Ax:", "ID_STATICTEXT7", 8, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    ax_field_ = field("ID_TEXTCTRL5", wxSize(443, 23), 8);
    label("System Domain", "ID_STATICTEXT9", 8);
    label("Ay:", "ID_STATICTEXT8", 8, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    ay_field_ = field("ID_TEXTCTRL6", wxSize(443, 23), 8);
    system_domain_field_ = field("ID_TEXTCTRL7", wxSize(117, 23), 7);
    // For display only: it shows cur_domain.name, written by show_key and load_system_domain,
    // while the signer's own domain stays editable in key_domain_field_.
    system_domain_field_->Disable();
    wxButton* import = button("Import Pubkey from file", "ID_BUTTON4", wxSize(172, 34), 8);
    wxButton* prove = button("Prove ECCS Signature", "ID_BUTTON6", wxSize(215, 31), 11);
    prove->SetBackgroundColour(wxColour(199, 230, 245));
    wxButton* domain = button("New System Domain", "ID_BUTTON7", wxDefaultSize, 7);
    wxButton* store = button("Add key to local storage", "ID_BUTTON3", wxSize(168, 32), 8);
    result_field_ = field("ID_TEXTCTRL8", wxSize(425, 36), 12, wxTE_READONLY | wxTE_CENTRE);
    result_field_->SetFont(dialog_font(12, wxFONTWEIGHT_BOLD));
    result_field_->SetForegroundColour(wxColour(97, 14, 14));
    grid->AddSpacer(1);

    cancel->Bind(wxEVT_BUTTON, &elliptic_verify::close_dialog, this);
    file_field_->Bind(wxEVT_TEXT_ENTER, &elliptic_verify::file_entered, this);
    select->Bind(wxEVT_BUTTON, &elliptic_verify::select_file, this);
    stored->Bind(wxEVT_BUTTON, &elliptic_verify::pick_stored_key, this);
    import->Bind(wxEVT_BUTTON, &elliptic_verify::import_key_file, this);
    prove->Bind(wxEVT_BUTTON, &elliptic_verify::prove_signature, this);
    domain->Bind(wxEVT_BUTTON, &elliptic_verify::load_system_domain, this);
    store->Bind(wxEVT_BUTTON, &elliptic_verify::store_key, this);
    // The field must accept files before wxEVT_DROP_FILES can reach file_dropped; only this field
    // takes drops, not the whole dialog.
    file_field_->DragAcceptFiles(true);
    file_field_->Bind(wxEVT_DROP_FILES, &elliptic_verify::file_dropped, this);
    // A verdict holds only for the file, signature and key it was made on:
    // the first keystroke in any of them takes it away.
    for (wxTextCtrl* input : {file_field_, sig_field_, id_field_, holder_field_, key_domain_field_, ax_field_,
                              ay_field_})
        input->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { reset_result(); });
    SetSizerAndFit(grid);

    // Only the placeholder is replaced; a public key that is already current stays. This must come
    // before work_key is filled, since show_key reads work_key and not cur_pubkey.
    if (cur_pubkey.id == translated("Trivial"))
        load_remembered_pubkey();
    work_key.assign(&cur_pubkey);
    show_key();
    reset_result();
}

elliptic_verify::~elliptic_verify() = default;

bool elliptic_verify::guard()
{
    if (ensure_armed())
        return true;
    // EndModal only ends the modal loop; the dialog object still exists while the handler returns.
    EndModal(wxID_CANCEL);
    return false;
}

void elliptic_verify::show_key()
{
    // ChangeValue sends no wxEVT_TEXT, so the binding that drops the verdict does not fire here.
    // Code that calls show_key after a key change therefore calls reset_result itself.
    id_field_->ChangeValue(work_key.id);
    holder_field_->ChangeValue(work_key.name);
    key_domain_field_->ChangeValue(work_key.domname);
    ax_field_->ChangeValue(hex_of(work_key.a.x));
    ay_field_->ChangeValue(hex_of(work_key.a.y));
    system_domain_field_->ChangeValue(cur_domain.name);
}

void elliptic_verify::reset_result()
{
    result_field_->ChangeValue(translated("Not evaluated yet"));
    result_field_->SetBackgroundColour(neutral_colour);
}

void elliptic_verify::set_result(bool verified)
{
    result_field_->ChangeValue(translated(verified ? "Signature Verified" : "Signature rejected"));
    result_field_->SetBackgroundColour(verified ? verified_colour : rejected_colour);
}

void elliptic_verify::close_dialog(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void elliptic_verify::take_file(const wxString& chosen, bool dropped)
{
    wxString name = chosen;
    // A refusal returns before the members and fields below change. The local copy is passed, so
    // the name settled on there is the one used from here on.
    if (!settle_unusual_name(this,
                             translated("Do you really want to verify a signature of\na signature "
                                        "file or a timestamp ?\nThis would be very unusual!"),
                             name))
        return;
    (void)dropped; // a dropped name stays in the field when its shorter twin is missing
    file_name = name;
    // The suffix is appended to the full name: "report.pdf" gives "report.pdf.ecsg".
    // prove_signature later compares the signature field with this member to see whether the user
    // edited it.
    sig_file_name = file_name + translated(".ecsg");
    if (file_name.empty())
        return;
    file_field_->ChangeValue(file_name);
    sig_field_->ChangeValue(sig_file_name);
    reset_result();
    // The folder is remembered only when the signature lies beside the file, so a wrong pick does
    // not move the starting folder of the next selection.
    if (regular_file_exists(sig_file_name))
        last_doc_dir = folder_part(file_name);
    else
        warn_no_signature();
}

void elliptic_verify::select_file(wxCommandEvent&)
{
    if (!guard())
        return;
    const wxString name =
        chosen_one(translated("Select a file to have its signature tested"),
                   last_doc_dir.empty() ? docpath : last_doc_dir, "*");
    if (name.empty())
        return; // Cancel changes nothing
    take_file(name, false);
}

void elliptic_verify::file_dropped(wxDropFilesEvent& event)
{
    const wxString name = single_dropped_file(event);
    if (name.empty())
        return;
    wxBusyCursor cursor;
    file_field_->Clear();
    file_field_->ChangeValue(name);
    // Field and member get the dropped name before take_file runs, because take_file may return
    // without writing either.
    file_name = name;
    take_file(name, true);
}

void elliptic_verify::file_entered(wxCommandEvent&)
{
    const wxString name = file_field_->GetValue();
    // Only the field is written, not sig_file_name, so a later prove_signature takes both names
    // from the fields as they stand.
    sig_field_->ChangeValue(name + translated(".ecsg"));
    reset_result();
    if (regular_file_exists(name + translated(".ecsg")))
        last_doc_dir = folder_part(name);
    else
        warn_no_signature();
    throwmsg(translated("signature file name updated!"), 1);
}

void elliptic_verify::prove_signature(wxCommandEvent&)
{
    if (!guard())
        return;
    // A path typed into the file field runs what a chosen one runs (its
    // ".ecsg" beside it, its folder remembered), unless the user named the
    // signature file too.
    const wxString typed = file_field_->GetValue();
    // Example: after "a.txt" was chosen, typing "b.txt" leaves "a.txt.ecsg" in the signature
    // field, which equals sig_file_name, so take_file runs for "b.txt". After Enter the field
    // already holds "b.txt.ecsg", the comparison fails and the fields are used as they are.
    if (!typed.empty() && typed != file_name && sig_field_->GetValue() == sig_file_name &&
        regular_file_exists(typed))
        take_file(typed, false);
    // Read after take_file, which may have rewritten the file and signature fields.
    prove_input in;
    in.file = file_field_->GetValue();
    in.signature_file = sig_field_->GetValue();
    in.key_domain = key_domain_field_->GetValue();
    in.ax = ax_field_->GetValue();
    in.ay = ay_field_->GetValue();
    // Typing in the Ax and Ay fields does not alter work_key, so this point can differ from the
    // text passed beside it.
    in.work_point = work_key.a;
    // The last verdict must not stand beside this check's messages.
    reset_result();
    // Repaints at once: the check runs inside this handler, and the ordinary repaint would wait
    // until it returns.
    result_field_->Update();
    const prove_report r = prove_signature_file(in);
    // A stopped check leaves the neutral text standing; any other outcome than verified shows as
    // rejected.
    if (r.outcome != prove_outcome::stopped) {
        // Marks this path as handled, so pressing the button again does not send it through
        // take_file.
        file_name = in.file;
        set_result(r.outcome == prove_outcome::verified);
    }
}

void elliptic_verify::pick_stored_key(wxCommandEvent&)
{
    ask_pick_key(this, key_side::public_key, &work_key);
    // Runs after the picker closes, so an expired session is caught before the key is adopted.
    if (!guard())
        return;
    // Runs whatever the picker's outcome, so key text typed into the fields gives way to work_key.
    show_key();
    adopt_picked_key(work_key);
    reset_result();
}

void elliptic_verify::import_key_file(wxCommandEvent&)
{
    if (!guard())
        return;
    const wxString name = chosen_one(translated("Choose a public key-file to use just now."),
                                     key_tray_dir, "*.pell");
    if (name.empty())
        return; // a cancel says nothing
    // The "::" is needed: inside the class the plain name finds the member handler, which takes an
    // event. On failure the fields and the verdict stay.
    if (::import_key_file(work_key, name)) {
        show_key();
        reset_result();
    }
}

void elliptic_verify::store_key(wxCommandEvent&)
{
    // The texts come from the fields, not from work_key, so pasted or edited values are what gets
    // passed on for storing.
    if (!guard())
        return;
    ::store_key(work_key, id_field_->GetValue(), holder_field_->GetValue(),
                key_domain_field_->GetValue(), ax_field_->GetValue(), ay_field_->GetValue());
}

void elliptic_verify::load_system_domain(wxCommandEvent&)
{
    if (!guard())
        return;
    const wxString name = chosen_one(translated("Choose an ellipcurve domain-file to load"),
                                     key_tray_dir, "*.elps");
    // Only a successful load touches the dialog; the verdict then goes, as it was reached before
    // the new domain was loaded.
    if (::load_system_domain(name)) {
        system_domain_field_->ChangeValue(cur_domain.name);
        reset_result();
    }
}

int open_verify_dialog(wxWindow* parent)
{
    // ensure_armed is handed over uncalled. The constructor runs the guard itself as well, so a
    // dialog built directly is guarded too.
    return open_armed<elliptic_verify>(ensure_armed, wxID_CANCEL, parent);
}
