/*
 * Runs the dialog that signs one file or a batch with the session's current private key. The
 * constructor settles key, hash and domain, then starts a precalculation for that domain, whose
 * result a later single signature can use. Picking another key resolves sign_domain again and
 * restarts the precalculation when the domain differs. create_signature hands both on to
 * signing/sign_file, while a batch is signed without the precalculation. The key lives in the
 * global cur_privkey, which the timestamp dialog uses too, and last_doc_dir carries the last
 * folder between the dialogs. A running precalculation has to be stopped before the dialog is
 * gone.
 */
#include "signing/dialogs/sign_ellip.h"
#include "core/files/folder_part.h"
#include "core/files/regular_files.h"

#include "core/ask_user.h"
#include "core/dialogs/dropped_file.h"
#include "core/dialogs/ask_input.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "hashing/globals.h"
#include "session/globals.h"
#include "session/remembered_keys.h"
#include "session/session_state.h"
#include "signing/dialogs/signing_seams.h"
#include "signing/sign_file.h"

#include <sys/stat.h>
#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

wxString start_folder()
{
    // Before any file was taken there is no last folder, so the file questions open in docpath.
    return last_doc_dir.empty() ? docpath : last_doc_dir;
}

// A deterministic signature's word: empty when the question was cancelled.
wxString ask_word()
{
    wxString word;
    AskInput ask(nullptr, translated("Give short determinate word"), &word);
    // A result other than 1 discards whatever the box left in word. An empty answer and a cancel
    // therefore look the same to the callers, who then pass a null word.
    if (ask.ShowModal() != 1)
        word.clear();
    return word;
}

} // namespace

// On a failed guard built_ stays false, no control exists and the field pointers stay null, so the
// dialog must not be shown or used; the handlers rely on the controls being there.
sign_ellip::sign_ellip(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, wxEmptyString, pos, size,
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    if (!ensure_armed()) {
        SetReturnCode(0);
        return;
    }
    busy = true;
    built_ = true;
    SetBackgroundColour(wxColour(248, 226, 226));
    // Three columns, filled row by row in the order of the add calls, so moving one call shifts
    // all the cells after it. "Select Hash" is cell 12 and its choice cell 15, which puts the
    // choice directly below its label.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    auto add = [&](wxWindow* w, int flags = 0) { grid->Add(w, 0, wxALL | flags, 5); };
    // Creates the button but leaves placing it to a separate add call, as field does; text, in
    // contrast, adds its label at once.
    auto button = [&](const char* label, wxColour colour) {
        auto* b = new wxButton(this, wxID_ANY, translated(label), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, translated(label));
        b->SetFont(dialog_font(11));
        // A default-constructed wxColour is not ok, which lets a caller ask for the native button
        // colour.
        if (colour.IsOk())
            b->SetBackgroundColour(colour);
        return b;
    };
    auto text = [&](const char* label, int points, int flags = 0) {
        auto* t = new wxStaticText(this, wxID_ANY, translated(label));
        t->SetFont(dialog_font(points));
        add(t, flags);
    };
    auto field = [&](wxSize sz, int points, bool enabled) {
        auto* f = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, sz);
        f->SetFont(dialog_font(points));
        f->Enable(enabled);
        return f;
    };

    wxButton* cancel = button("Cancel/Exit", wxColour(249, 175, 175));
    add(cancel);
    text("ECCS Sign File", 15);
    deterministic_box_ = new wxCheckBox(this, wxID_ANY, translated("Deterministic Signature"),
                                        wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                        "Deterministic Signature");
    add(deterministic_box_);
    text("File to Sign:", 11, wxALIGN_RIGHT);
    file_field_ = field(wxSize(452, 25), 9, true);
    file_field_->SetName("file");
    add(file_field_);
    wxButton* select = button("Select File", wxColour());
    add(select);
    text("ECCS-Key ID: ", 11, wxALIGN_RIGHT);
    // Disabled because the key fields just mirror the globals: show_key fills them, and a key is
    // changed through select_other_key.
    key_id_field_ = field(wxSize(265, 27), 11, false);
    key_id_field_->SetForegroundColour(wxColour(215, 11, 11));
    key_id_field_->SetName("key id");
    add(key_id_field_);
    wxButton* other = button("Select other Key", wxColour());
    add(other);
    text("Full Name:", 11, wxALIGN_RIGHT);
    holder_field_ = field(wxSize(448, 27), 10, false);
    add(holder_field_);
    text("Select Hash", 11, wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL);
    text("Current System Domain \nKey Domain", 8, wxALIGN_BOTTOM);
    wxBitmap picture;
    // The picture is looked up relative to the working directory. When it is absent the bitmap
    // stays empty and the cell is still filled, which keeps the grid's order.
    if (wxFileName::FileExists("unterschrift.png"))
        picture.LoadFile("unterschrift.png", wxBITMAP_TYPE_ANY);
    add(new wxStaticBitmap(this, wxID_ANY, picture, wxDefaultPosition, wxDefaultSize,
                           wxBORDER_SIMPLE));
    hash_choice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(183, 29), 0, nullptr, 0,
                                wxDefaultValidator, "hash");
    // Entries go in unsorted, in table order, because the selection's index is what
    // single_sign_hash and batch_sign_hash receive later.
    for (const sign_hash_entry& e : sign_hash_entries)
        hash_choice_->Append(translated(e.label));
    hash_choice_->SetFont(dialog_font(8));
    add(hash_choice_);
    system_domain_field_ = field(wxSize(147, 23), 7, false);
    add(system_domain_field_);
    wxButton* create = button("Create Signature", wxColour(206, 247, 223));
    add(create);
    wxButton* multiple = button("Multiple Signatures", wxColour(154, 215, 247));
    add(multiple);
    key_domain_field_ = field(wxSize(149, 23), 7, false);
    add(key_domain_field_);
    grid->AddSpacer(1);

    cancel->Bind(wxEVT_BUTTON, &sign_ellip::stop_and_close, this);
    select->Bind(wxEVT_BUTTON, &sign_ellip::select_file, this);
    other->Bind(wxEVT_BUTTON, &sign_ellip::select_other_key, this);
    create->Bind(wxEVT_BUTTON, &sign_ellip::create_signature, this);
    multiple->Bind(wxEVT_BUTTON, &sign_ellip::multiple_signatures, this);
    file_field_->DragAcceptFiles(true);
    file_field_->Bind(wxEVT_DROP_FILES, &sign_ellip::drop_file, this);
    SetSizerAndFit(grid);
    // 30 ticks of 6000 ms make about three minutes without use before the dialog closes and the
    // session is disarmed.
    start_idle_limit(signing_idle_period(), 30, [] { disarm(); });

    // The startup label as id means that no key was chosen in this session yet. Loading has to
    // come before show_key and the domain lookup, since both read cur_privkey.
    if (cur_privkey.id == translated(startup_key_label))
        load_remembered_privkey();
    show_key();
    hash_choice_->SetSelection(sign_hash_preset(default_hash_index));
    // A negative result means the key's domain is not in the list; otherwise sign_domain has been
    // filled and the precalculation can start on it. Without a domain the dialog still opens, and
    // the signing handlers settle the domain themselves.
    if (domain_list.get_by_name(sign_domain, cur_privkey.domname) < 0)
        throwmsg(translated("Warning, could not find default keys domain"), 3);
    else
        precalc.start(sign_domain);
    busy = false;
}

// Catches the endings that do not stop the precalculation themselves, such as end_with(0) after a
// failed guard in a handler. precalc was built over the member prec, so it must be at rest before
// the members are destroyed.
sign_ellip::~sign_ellip()
{
    if (precalc.started()) {
        throwmsg(translated("Obsolete Precalculation thread still running\nMust clean up!\n\nPlease "
                            "wait!"),
                 1);
        precalc.stop();
    }
}

// Shows the system's domain beside the key's own, since the two may differ. Call it after any
// change of cur_privkey, because nothing else refreshes these fields.
void sign_ellip::show_key()
{
    system_domain_field_->ChangeValue(cur_domain.name);
    key_id_field_->ChangeValue(cur_privkey.id);
    holder_field_->ChangeValue(cur_privkey.name);
    key_domain_field_->ChangeValue(cur_privkey.domname);
}

void sign_ellip::stop_and_close(wxCommandEvent&)
{
    // Stopped before the dialog ends, so that the destructor finds nothing left to clean up and
    // shows no message.
    precalc.stop();
    end_with(1);
}

// The idle close does not pass through stop_and_close, so the precalculation is stopped here as
// well, with a notice if one was running.
void sign_ellip::before_idle_close()
{
    if (precalc.started()) {
        throwmsg(translated("Timeout"), 2);
        precalc.stop();
    }
}

void sign_ellip::select_file(wxCommandEvent&)
{
    busy = true;
    // Asked without the multiple flag that multiple_signatures passes, so the first entry is the
    // whole answer. An empty list is a cancel and leaves field and folder as they were.
    const std::vector<wxString> chosen =
        ask_files(nullptr, open_question(translated("Open a file for signing"), start_folder(), "*"));
    if (!chosen.empty()) {
        file_field_->ChangeValue(chosen.front());
        last_doc_dir = folder_part(chosen.front());
    }
    busy = false;
}

void sign_ellip::drop_file(wxDropFilesEvent& event)
{
    const wxString path = single_dropped_file(event);
    if (path.empty())
        return;
    wxBusyCursor cursor;
    file_field_->Clear();
    file_field_->ChangeValue(path);
    last_doc_dir = folder_part(path);
}

// Replaces cur_privkey through the picker and brings the remembered key name, the fields,
// sign_domain and the precalculation into line with it, in that order.
void sign_ellip::select_other_key(wxCommandEvent&)
{
    if (!ensure_armed()) {
        end_with(0);
        return;
    }
    busy = true;
    ask_pick_key(this, key_side::private_key);
    default_privkey_name = cur_privkey.id;
    show_key();
    // A key of the current system domain takes a copy of cur_domain; for any other the domain is
    // looked up by name.
    if (cur_privkey.domname == cur_domain.name)
        sign_domain.assign(cur_domain);
    else if (domain_list.get_by_name(sign_domain, cur_privkey.domname) < 0)
        throwmsg(translated("Domain of Key unknown!\nMust import key-domain first\ncannot sign."), 8);
    // Waits before prec.domname is read, since the precalculation works on prec.
    precalc.wait();
    // A precalculation made for the new key's domain is kept: going from one key to another of the
    // same domain costs no restart. If it was not started or belongs to another domain, it is
    // stopped and begun anew.
    if (!(precalc.started() && prec.domname == cur_privkey.domname)) {
        precalc.stop();
        precalc.start(sign_domain);
    }
    busy = false;
}

void sign_ellip::create_signature(wxCommandEvent&)
{
    if (!ensure_armed()) {
        end_with(0);
        return;
    }
    busy = true;
    const bool deterministic = deterministic_box_->GetValue();
    // The domain is settled only for a usable key, as && stops at the first false. Either failure
    // ends the attempt before the file is looked at.
    if (signer_key_usable(cur_privkey) && settle_signing_domain(sign_domain, cur_privkey)) {
        const wxString file = file_field_->GetLineText(0);
        if (!regular_file_exists(file)) {
            throwmsg(translated("File to sign does not exist\naborting"), 4);
        } else {
            last_doc_dir = folder_part(file); // a typed path is remembered as a chosen one
            const wxString hash = single_sign_hash(hash_choice_->GetSelection());
            wxString word;
            bool with_word = false;
            if (deterministic) {
                // A cancelled or empty word does not cancel the signature: it stays deterministic
                // and is made with a null word.
                word = ask_word();
                with_word = !word.empty();
            }
            // Gets both prec and its controller. Just a created signature moves the idle count;
            // the other outcomes leave it running.
            if (create_signature_file(file, sign_domain, cur_privkey, hash, deterministic,
                                      with_word ? &word : nullptr, prec,
                                      precalc) == sign_outcome::created)
                idle_ticks = 10;
        }
    }
    busy = false;
}

// Checks the key before asking for files and settles the domain after, so a cancelled file
// question leaves the domain untouched. Each early return has to lower busy itself.
void sign_ellip::multiple_signatures(wxCommandEvent&)
{
    if (!ensure_armed()) {
        end_with(0);
        return;
    }
    busy = true;
    const bool deterministic = deterministic_box_->GetValue();
    if (!signer_key_usable(cur_privkey)) {
        busy = false;
        return;
    }
    const std::vector<wxString> files =
        ask_files(this, open_question(translated("Select files for signing"), start_folder(), "*", true));
    if (files.empty()) { // a cancel says nothing
        busy = false;
        return;
    }
    last_doc_dir = folder_part(files.back());
    if (!settle_signing_domain(sign_domain, cur_privkey)) {
        busy = false;
        return;
    }
    const wxString hash = batch_sign_hash(hash_choice_->GetSelection());
    // The maximum is one above the file count, 4 for three files. The Update after sign_files
    // reaches it, and wxPD_AUTO_HIDE then takes the progress window away before the summary
    // appears.
    wxProgressDialog progress(translated("Signing Progress"), translated("Working hard :-)"),
                              int(files.size()) + 1, nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    wxString word;
    if (deterministic) {
        word = ask_word();
        limit_determinate_word(word);
    }
    // Captures nothing and gets the progress window through data, which points to a local that
    // outlives the sign_files call.
    auto step = [](int i, void* data) { static_cast<wxProgressDialog*>(data)->Update(i, wxEmptyString); };
    // Neither prec nor precalc is passed, unlike in create_signature. An empty word, whether
    // cancelled or not asked for, goes in as null.
    const batch_outcome o = sign_files(files, sign_domain, cur_privkey, hash, deterministic,
                                       deterministic && !word.empty() ? &word : nullptr, step,
                                       &progress);
    progress.Update(int(files.size()) + 1);
    newsbox(batch_summary(o));
    idle_ticks = 10;
    busy = false;
}

int open_sign_dialog(wxWindow* parent)
{
    // The 0 equals the return code that the constructor sets when its own guard fails.
    return open_armed<sign_ellip>(ensure_armed, 0, parent);
}
