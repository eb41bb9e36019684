/*
 * Lets the user check a file's timestamp against a stored public key. A chosen or dropped file
 * goes through take_file, which names the ".ects" beside it and has show_claimed_signer read the
 * signer that the stamp states. verify_stamping then rereads the fields, passes them with work_key
 * to check_timestamp and shows verdict and report. work_key is the dialog's own copy of the global
 * cur_pubkey and is written back after a pick, so the next dialog starts with the same key. Fields
 * are set with ChangeValue, which sends no text event, so code that changes an input has to clear
 * the verdict itself.
 */
#include "signing/dialogs/time_verify.h"

#include "core/files/folder_part.h"
#include "core/ask_user.h"
#include "core/dialogs/dropped_file.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "filecipher/modes/stream_common.h"
#include "hashing/globals.h"
#include "session/session_state.h"
#include "signing/dialogs/signing_seams.h"
#include "signing/dialogs/timestamp_openers.h"
#include "signing/dialogs/unusual_names.h"
#include "signing/stamp_text.h"
#include "signing/timestamp_check.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

} // namespace

// After a failed guard built_ stays false and the field pointers stay null, so only the return
// code 0 is meaningful then.
time_verify::time_verify(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, wxEmptyString, pos, size)
{
    if (!ensure_armed()) {
        SetReturnCode(0);
        return;
    }
    built_ = true;
    busy = true;
    // Three columns and as many rows as needed. The helpers below add each control as they create
    // it, so the order of creation is the order of the cells, and the fixed spacers hold cells
    // that would otherwise be taken by the next control.
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    auto add = [&](wxWindow* w, int flags = wxALIGN_CENTER_VERTICAL) {
        grid->Add(w, 0, wxALL | flags, 5);
    };
    auto button = [&](const char* label, const char* name, wxSize sz, wxColour bg) {
        auto* b = new wxButton(this, wxID_ANY, translated(label), wxDefaultPosition, sz, 0,
                               wxDefaultValidator, name);
        b->SetFont(dialog_font(9));
        // wxNullColour, as passed for "Select File to Date", leaves the button in its default
        // colour.
        b->SetBackgroundColour(bg);
        add(b);
        return b;
    };
    // One flag serves twice: wxALIGN_RIGHT places the label at the right of its cell and also
    // aligns the text inside it, which shows in labels of several lines.
    auto label = [&](const char* text, const char* name, int points, wxSize sz = wxDefaultSize,
                     int flags = wxALIGN_CENTER_VERTICAL) {
        auto* t = new wxStaticText(this, wxID_ANY, translated(text), wxDefaultPosition, sz,
                                   flags & wxALIGN_RIGHT ? wxALIGN_RIGHT : 0, name);
        t->SetFont(dialog_font(points));
        add(t, flags);
        return t;
    };
    auto field = [&](const char* text, const char* name, wxSize sz, long style = 0) {
        auto* f = new wxTextCtrl(this, wxID_ANY, translated(text), wxDefaultPosition, sz, style,
                                 wxDefaultValidator, name);
        f->SetFont(dialog_font(8));
        add(f);
        return f;
    };
    const int right = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;

    wxButton* cancel = button("Cancel/Exit", "ID_BUTTON1", wxDefaultSize, wxColour(244, 176, 176));
    label("Verify Timestamp for File", "ID_STATICTEXT1", 14);
    grid->Add(20, 20, 0, wxALL, 5);
    label("Stamped File:", "ID_STATICTEXT2", 9, wxDefaultSize, right);
    stampee_field_ = field("-", "ID_STAMPEE_CTRL", wxSize(654, 23));
    wxButton* select = button("Select File to Date", "ID_BUTTON3", wxDefaultSize, wxNullColour);
    label("Timestamp File:", "ID_STATICTEXT5", 9, wxDefaultSize, right);
    stamp_file_field_ = field("-", "ID_TIM_SIG_FIL_CTRL", wxSize(657, 23));
    label("Claimed \nSigner Name:", "ID_STATICTEXT4", 9, wxSize(106, -1));
    label("Timing_info:", "ID_STATICTEXT3", 9, wxDefaultSize, right);
    contents_field_ = field("empty yet", "ID_TIM_INF_CTRL", wxSize(683, 129),
                            wxTE_MULTILINE | wxTE_READONLY);
    contents_field_->SetForegroundColour(*wxBLACK);
    contents_field_->SetBackgroundColour(wxColour(220, 213, 213));
    signer_field_ = field("-", "ID_TEXTCTRL3", wxSize(139, 23));
    wxButton* key = button("Select Public\n Signer Key", "ID_BUTTON5", wxDefaultSize,
                           wxColour(211, 243, 203));
    label("test against this public key:", "ID_STATICTEXT6", 9)
        ->SetForegroundColour(wxColour(18, 174, 11));
    label("Key Domain", "ID_STATICTEXT7", 8);
    key_id_field_ = field("", "ID_KYID_CTRL", wxSize(110, 23));
    key_id_field_->SetBackgroundColour(wxColour(216, 250, 214));
    holder_field_ = field("", "ID_KYFULLNAM_CTRL", wxSize(364, 23));
    holder_field_->SetBackgroundColour(wxColour(201, 242, 201));
    key_domain_field_ = field("", "ID_TEXTCTRL1", wxSize(119, 22), wxTE_READONLY);
    grid->Add(20, 20, 0, wxALL, 5);
    wxButton* verify = button("Verify Stamping", "ID_BUTTON2", wxSize(144, -1),
                              wxColour(167, 208, 247));
    label("Current Domain", "ID_STATICTEXT8", 8);
    label("Test Result:", "ID_STATICTEXT9", 9, wxDefaultSize, right);
    result_field_ = field("not evaluated yet", "ID_EVALCTRL", wxSize(658, 34), wxTE_READONLY);
    result_field_->SetForegroundColour(wxColour(20, 12, 12));
    cur_domain_field_ = field("", "ID_TEXTCTRL2", wxSize(119, 21), wxTE_READONLY);
    SetSizer(grid);
    // 10 ticks of 30000 ms make about five minutes of idling.
    start_idle_limit(timestamp_idle_period(), 10, [] { disarm(); });
    grid->Fit(this);
    grid->SetSizeHints(this);

    cancel->Bind(wxEVT_BUTTON, &time_verify::close_dialog, this);
    select->Bind(wxEVT_BUTTON, &time_verify::select_file, this);
    key->Bind(wxEVT_BUTTON, &time_verify::pick_stored_key, this);
    verify->Bind(wxEVT_BUTTON, &time_verify::verify_stamping, this);
    stampee_field_->DragAcceptFiles(true);
    stampee_field_->Bind(wxEVT_DROP_FILES, &time_verify::file_dropped, this);
    // A verdict and its report hold only for the file, stamp and key they
    // were made on: the first keystroke in any of them takes them away.
    for (wxTextCtrl* input : {stampee_field_, stamp_file_field_, signer_field_, key_id_field_, holder_field_})
        input->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { clear_verdict(); });

    // A copy, so that the picker can work on work_key while cur_pubkey keeps its value until the
    // pick is accepted.
    work_key.assign(&cur_pubkey);
    show_key();
    // Resets just the result field; the report keeps its "empty yet" until a file or key is taken.
    reset_result();
    busy = false;
    idle_ticks = 0;
}

// Shows work_key, not the global key. The check uses work_key as well and does not read these
// fields back.
void time_verify::show_key()
{
    cur_domain_field_->ChangeValue(cur_domain.name);
    key_id_field_->ChangeValue(work_key.id);
    holder_field_->ChangeValue(work_key.name);
    key_domain_field_->ChangeValue(work_key.domname);
}

// Text and colour are set together, so that a green or red background cannot remain behind the
// neutral wording.
void time_verify::reset_result()
{
    result_field_->ChangeValue(translated("Not evaluated yet"));
    result_field_->SetBackgroundColour(neutral_colour);
}

// Takes the report away along with the verdict, because a report left standing would seem to
// belong to the new input.
void time_verify::clear_verdict()
{
    reset_result();
    contents_field_->ChangeValue(translated("Undetermined yet"));
}

void time_verify::close_dialog(wxCommandEvent&)
{
    end_with(0);
}

// Makes chosen the file to verify and derives its stamp's name: "report.pdf" gives
// "report.pdf.ects". A missing stamp brings a warning, but the fields keep both names so that the
// user can correct the second one.
void time_verify::take_file(const wxString& chosen)
{
    wxString name = chosen;
    // May replace name, which is why the code below uses name and not chosen. On false nothing has
    // been changed yet, neither the fields nor the taken names.
    if (!settle_unusual_name(this,
                             translated("Do you really want to verify timestamp\nof a signature "
                                        "file or timestamp ?\nThis would be very unusual!"),
                             name))
        return;
    stamped_file_name = name;
    const wxString stamp_file = stamped_file_name + translated(".ects");
    stampee_field_->ChangeValue(stamped_file_name);
    stamp_file_field_->ChangeValue(stamp_file);
    // Recorded together with the fields, so that verify_stamping does not mistake this path for a
    // typed one and run take_file a second time.
    taken_ = stamped_file_name;
    taken_stamp_ = stamp_file;
    if (!regular_file_exists(stamp_file))
        throwmsg(translated("Warning!\nTime Stamp of the stated name does not exist!"), 5);
    // Measures the whole path including ".ects", not just the file's name; a length equal to the
    // limit still passes.
    if (stamp_file.length() > claimed_signer_name_limit) {
        newsbox(translated("Alert!\nmalformed overly long Filename\n rejecting verification!"));
        return;
    }
    show_claimed_signer(stamp_file);
}

// Shows the signer's name as the stamp file states it; no signature has been checked at this
// point. A file that cannot be opened changes nothing, and one without a readable name clears the
// verdict but leaves the signer field alone.
void time_verify::show_claimed_signer(const wxString& stamp_file)
{
    wxString name;
    const claimed_signer_read got = read_claimed_signer(stamp_file, name);
    if (got == claimed_signer_read::not_opened)
        return;
    if (got == claimed_signer_read::named)
        signer_field_->ChangeValue(name);
    clear_verdict();
}

void time_verify::select_file(wxCommandEvent&)
{
    busy = true;
    // A cancel empties stamped_file_name while the field keeps its path. That does no harm to a
    // later check, because verify_stamping sets the member from the field again.
    stamped_file_name = ask_file(nullptr, open_question(translated("Choose a file for inspecting its Timestamp"),
                                                        last_doc_dir.empty() ? docpath : last_doc_dir, "*"));
    if (stamped_file_name.empty()) {
        // a cancel says nothing
    } else if (!regular_file_exists(stamped_file_name)) {
        throwmsg(translated("file to date does not exist!\nDo Nothing."), 3);
    } else {
        // Remembered before take_file, so the folder is kept even if the user then declines an
        // unusual name.
        last_doc_dir = folder_part(stamped_file_name);
        take_file(stamped_file_name);
    }
    busy = false;
}

void time_verify::file_dropped(wxDropFilesEvent& event)
{
    if (event.GetNumberOfFiles() <= 0)
        return;
    wxBusyCursor cursor;
    const wxString path = single_dropped_file(event);
    if (path.empty())
        return;
    // Lives until the method returns, so the notice stands while take_file reads the stamp.
    wxBusyInfo notice(translated("Adding file, wait please..."));
    stamped_file_name = path;
    last_doc_dir = folder_part(path);
    take_file(path);
}

// The picker writes into work_key. The guard is asked after it has returned, so a session disarmed
// while the picker was open ends the dialog before cur_pubkey is changed.
void time_verify::pick_stored_key(wxCommandEvent&)
{
    ask_pick_key(this, key_side::public_key, &work_key);
    if (!ensure_armed()) {
        end_with(0);
        return;
    }
    busy = true;
    show_key();
    cur_pubkey.assign(&work_key);
    // show_key has just replaced the key fields without an event, so the verdict on the old key is
    // removed here.
    clear_verdict();
    busy = false;
}

void time_verify::verify_stamping(wxCommandEvent&)
{
    if (!ensure_armed()) {
        end_with(0);
        return;
    }
    busy = true;
    // A path typed into the stamped-file field runs what a chosen one runs
    // (its ".ects" beside it, its folder remembered, the claimed signer
    // shown), unless the user named the timestamp file too.
    const wxString typed = first_line(stampee_field_->GetValue());
    // With "a.txt" taken and "b.txt" typed, the stamp field still holds "a.txt.ects", so take_file
    // moves it to "b.txt.ects". Had the user also entered "c.ects" there, both fields would be
    // used as they stand.
    if (!typed.empty() && typed != taken_ && first_line(stamp_file_field_->GetValue()) == taken_stamp_ &&
        regular_file_exists(typed)) {
        last_doc_dir = folder_part(typed);
        take_file(typed);
    }
    // Read after take_file, which may have rewritten both fields.
    const wxString stamp_file = first_line(stamp_file_field_->GetValue());
    stamped_file_name = first_line(stampee_field_->GetValue());
    // The last verdict must not stand beside this check's messages.
    clear_verdict();
    // Repaints at once, because the check runs inside this handler and the event loop cannot paint
    // before it returns.
    result_field_->Update();
    // Besides valid and rejected there are outcomes that reach neither branch below; for those the
    // cleared, neutral fields stay as they are.
    const stamp_check_result r = check_timestamp(stamp_file, stamped_file_name, work_key);
    if (r.verdict == stamp_verdict::valid) {
        result_field_->ChangeValue(translated("Valid Time Stamp"));
        result_field_->SetBackgroundColour(verified_colour);
        // A valid stamp with an empty report leaves "Undetermined yet" in the contents field.
        if (!r.report.empty())
            contents_field_->ChangeValue(r.report);
    } else if (r.verdict == stamp_verdict::rejected) {
        result_field_->ChangeValue(translated("Timestamp rejected"));
        contents_field_->ChangeValue(translated("Invalid Time stamp!"));
        result_field_->SetBackgroundColour(rejected_colour);
    }
    busy = false;
}

int open_timestamp_check_dialog(wxWindow* parent)
{
    // Closing by button also gives 0, so the result does not tell a failed guard from a normal
    // end.
    return open_armed<time_verify>(ensure_armed, 0, parent, -1, wxDefaultPosition, wxDefaultSize);
}
