/*
 * Lets the user make a timestamp file for a chosen file with the current private key. File,
 * client, holder, key id and comment are collected from the fields by build_stamp_text, which
 * joins them with the present time into stamp_text and shows the result. do_stamping composes that
 * text afresh, bundles it with the two paths and the hash into a request and hands it to
 * make_timestamp with cur_privkey. The key is global, so a pick here also changes the key that the
 * signing dialog shows when it opens. The default name of the stamp file is the one the
 * verification dialog looks for.
 */
#include "signing/dialogs/timstamp.h"

#include "core/files/folder_part.h"
#include "core/ask_user.h"
#include "core/dialogs/dropped_file.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "filecipher/modes/stream_common.h"
#include "hashing/globals.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "signing/dialogs/signing_seams.h"
#include "signing/dialogs/timestamp_openers.h"
#include "signing/prove.h"
#include "signing/stamp_text.h"
#include "signing/timestamp_file.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

} // namespace

// Unless the guard passes, built_ stays false, no control is created and no idle limit starts.
timstamp::timstamp(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, "wxID_ANY")
{
    if (!ensure_armed()) {
        SetReturnCode(0);
        return;
    }
    built_ = true;
    // A placeholder until a file is selected or dropped, or the stamp text is composed from the
    // field.
    stampee_path = translated("empty");
    busy = true;
    // The helpers add each control as they create it, three to a row, so controls have to be
    // created in the order in which they appear.
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    auto add = [&](wxWindow* w) { grid->Add(w, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5); };
    auto button = [&](const char* label, const char* name, wxSize sz, int points, wxColour bg) {
        auto* b = new wxButton(this, wxID_ANY, translated(label), wxDefaultPosition, sz, 0,
                               wxDefaultValidator, name);
        b->SetFont(dialog_font(points));
        // Buttons given a default wxColour keep their native look.
        if (bg.IsOk())
            b->SetBackgroundColour(bg);
        add(b);
        return b;
    };
    auto label = [&](const char* text, const char* name, int points) {
        auto* t = new wxStaticText(this, wxID_ANY, translated(text), wxDefaultPosition,
                                   wxDefaultSize, 0, name);
        t->SetFont(dialog_font(points));
        add(t);
        return t;
    };
    auto field = [&](const char* text, const char* name, wxSize sz, int points, long style = 0) {
        auto* f = new wxTextCtrl(this, wxID_ANY, translated(text), wxDefaultPosition, sz, style,
                                 wxDefaultValidator, name);
        f->SetFont(dialog_font(points));
        add(f);
        return f;
    };

    wxButton* cancel = button("Cancel/Exit", "ID_BUTTON1", wxDefaultSize, 11, wxColour(244, 176, 176));
    label("Make Timestamp for File", "ID_STATICTEXT1", 14);
    grid->Add(20, 14, 0, wxALL, 5);
    label("File to stamp:", "ID_STATICTEXT2", 8);
    stampee_field_ = field("-", "ID_STAMPEE_CTRL", wxSize(654, 23), 7);
    wxButton* select = button("Select File to Stamp", "ID_BUTTON3", wxDefaultSize, 8, wxColour());
    label("Time Stamp File:", "ID_STATICTEXT5", 8);
    stamp_file_field_ = field("-", "ID_TIM_SIG_FIL_CTRL", wxSize(657, 23), 7);
    // An empty ninth cell that completes the third row; without it the "Timing_info" label would
    // move up beside the stamp file's field.
    grid->AddSpacer(0);
    label("Timing_info\nand comment:", "ID_STATICTEXT3", 8);
    stamp_text_field_ = field("-", "ID_TIM_INF_CTRL", wxSize(661, 74), 8,
                              wxTE_MULTILINE | wxTE_READONLY);
    stamp_text_field_->SetForegroundColour(wxColour(17, 16, 119));
    stamp_text_field_->SetBackgroundColour(wxColour(225, 240, 249));
    wxButton* refresh = button("Refresh", "ID_BUTTON4", wxDefaultSize, 8, wxColour());
    label("Client Name:", "ID_STATICTEXT10", 8);
    client_field_ = field("anonymous", "ID_CLI_NAM", wxSize(658, 23), 8);
    label("Time Zone", "ID_STATICTEXT4", 8);
    label("comment:", "ID_STATICTEXT11", 8);
    comment_field_ = field("-", "ID_COMM_CTRL", wxSize(657, 23), 8);
    // The zone is the clock's own: a zone typed here would not be the time's.
    zone_field_ = field("", "ID_TEXTCTRL3", wxDefaultSize, 8, wxTE_READONLY);
    label("use this (private) \nstamper key:", "ID_STATICTEXT6", 11)
        ->SetForegroundColour(wxColour(185, 17, 17));
    wxButton* key = button("Select Private Key", "ID_BUTTON5", wxDefaultSize, 8,
                           wxColour(254, 190, 190));
    label("Select Hash Algorithm", "ID_STATICTEXT9", 8);
    key_id_field_ = field("", "ID_KYID_CTRL", wxSize(125, 23), 8);
    key_id_field_->SetBackgroundColour(wxColour(249, 192, 192));
    holder_field_ = field("", "ID_KYFULLNAM_CTRL", wxSize(367, 23), 8);
    holder_field_->SetBackgroundColour(wxColour(247, 190, 190));
    hash_choice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(121, 29), 0, nullptr, 0,
                                wxDefaultValidator, "ID_CHOICE1");
    // The order of the table is the order of the choice, since stamp_hash_name is later given the
    // selected index.
    for (const stamp_hash_entry& e : stamp_hash_entries)
        hash_choice_->Append(translated(e.label));
    hash_choice_->SetFont(dialog_font(7));
    add(hash_choice_);
    label("Key Domain", "ID_STATICTEXT7", 7);
    wxButton* stamp = button("Do Stamping", "ID_BUTTON2", wxSize(155, 31), 11,
                             wxColour(167, 208, 247));
    label("Current Domain", "ID_STATICTEXT8", 7);
    key_domain_field_ = field("", "ID_TEXTCTRL1", wxSize(99, 23), 6, wxTE_READONLY);
    grid->Add(20, 11, 0, wxALL, 5);
    cur_domain_field_ = field("", "ID_TEXTCTRL2", wxSize(102, 23), 6, wxTE_READONLY);
    SetSizer(grid);
    // At 30000 ms a tick, a limit of 10 closes the dialog after about five minutes of idling.
    start_idle_limit(timestamp_idle_period(), 10, [] { disarm(); });
    grid->SetSizeHints(this);

    cancel->Bind(wxEVT_BUTTON, &timstamp::exit, this);
    refresh->Bind(wxEVT_BUTTON, &timstamp::on_refresh, this);
    select->Bind(wxEVT_BUTTON, &timstamp::select_file, this);
    key->Bind(wxEVT_BUTTON, &timstamp::select_stamper_key, this);
    stamp->Bind(wxEVT_BUTTON, &timstamp::do_stamping, this);
    // Typing in either field composes the text anew. This cannot loop, because build_stamp_text
    // writes its results with ChangeValue, which raises no wxEVT_TEXT. The path field is not
    // bound, so a typed path enters the text at the next composition.
    for (wxTextCtrl* f : {client_field_, comment_field_})
        f->Bind(wxEVT_TEXT, &timstamp::on_field_changed, this);
    stampee_field_->DragAcceptFiles(true);
    stampee_field_->Bind(wxEVT_DROP_FILES, &timstamp::drop_file, this);

    show_key();
    // Gives the zone field a value from the start; the stamp text itself is not composed yet and
    // its field still shows the dash.
    stamp_time = stamp_now();
    zone_field_->ChangeValue(stamp_zone(stamp_time));
    client_name = translated("anonymous");
    hash_choice_->SetSelection(stamp_hash_preset(default_hash_index));
    busy = false;
    idle_ticks = 0;
}

// Copies the global key and domain into the fields. build_stamp_text reads holder and key id from
// there, so this has to run before the text is composed for a new key.
void timstamp::show_key()
{
    cur_domain_field_->ChangeValue(cur_domain.name);
    key_id_field_->ChangeValue(cur_privkey.id);
    holder_field_->ChangeValue(cur_privkey.name);
    key_domain_field_->ChangeValue(cur_privkey.domname);
}

void timstamp::exit(wxCommandEvent&)
{
    end_with(0);
}

// Takes a new time on each call, so the text shown is as old as the last change. Text and zone
// come from the same stamp_time and cannot disagree.
void timstamp::build_stamp_text()
{
    // Some callers have busy raised already, such as do_stamping, while on_field_changed does not.
    // Restoring the old value keeps the flag up for the first kind until they are done.
    const bool was_busy = busy;
    busy = true;
    stamp_time = stamp_now();
    stampee_path = first_line(stampee_field_->GetValue());
    stamp_fields f;
    f.stamped_path = stampee_path;
    f.client = client_field_->GetValue();
    f.holder = holder_field_->GetValue();
    f.key_id = key_id_field_->GetValue();
    f.comment = comment_field_->GetValue();
    // The member keeps a converted first line of the client's name, while f.client passes the
    // field's text on unchanged.
    client_name = blanks_to_underscores(first_line(f.client));
    // The leading :: is needed: inside the class the plain name finds this method, which takes no
    // arguments and hides the free function.
    stamp_text = ::build_stamp_text(f, stamp_time);
    zone_field_->ChangeValue(stamp_zone(stamp_time));
    stamp_text_field_->ChangeValue(stamp_text);
    busy = was_busy;
}

void timstamp::on_field_changed(wxCommandEvent&)
{
    build_stamp_text();
}

void timstamp::select_file(wxCommandEvent&)
{
    busy = true;
    // After a cancel stampee_path is empty, but the fields are untouched and the next
    // build_stamp_text sets it from the field again.
    stampee_path = ask_file(nullptr, open_question(translated("Open a file for time stamping"),
                                                   last_doc_dir.empty() ? docpath : last_doc_dir, "*"));
    if (!stampee_path.empty()) {
        last_doc_dir = folder_part(stampee_path);
        stampee_field_->ChangeValue(stampee_path);
        // Replaces a stamp file name typed earlier: "report.pdf" proposes "report.pdf.ects", which
        // the user can still edit before stamping.
        stamp_file_field_->ChangeValue(stampee_path + translated(".ects"));
        // Comes after the field is set, since the text takes its path from there.
        build_stamp_text();
    }
    busy = false;
}

void timstamp::drop_file(wxDropFilesEvent& event)
{
    // Leaves before the busy cursor and the notice are put up when the drop carries no file.
    if (event.GetNumberOfFiles() <= 0)
        return;
    wxBusyCursor cursor;
    const wxString path = single_dropped_file(event);
    if (path.empty())
        return;
    wxBusyInfo notice(translated("Adding file, wait please..."));
    stampee_field_->ChangeValue(path);
    stampee_path = path;
    last_doc_dir = folder_part(path);
    // Sets the same default name as select_file but does not compose the text; do_stamping does
    // that before it builds the request.
    stamp_file_field_->ChangeValue(path + translated(".ects"));
}

// Lets the user pick the private key, then computes its public point from the key's own domain,
// which need not be the current one. An unknown domain brings a message and leaves the point as
// the picker left it.
void timstamp::select_stamper_key(wxCommandEvent&)
{
    if (!ensure_armed()) {
        end_with(0);
        return;
    }
    busy = true;
    ask_pick_key(this, key_side::private_key);
    show_key();
    ellipdomain domain;
    if (find_key_domain(cur_privkey.domname, domain)) {
        // The picked key's point, as its own domain gives it.
        longnumber k(cur_privkey.d);
        // The point starts as the domain's d0 and kmult multiplies it in place by k. A key with d
        // = 3 thus gets d0 + d0 + d0.
        cur_privkey.a.assign(domain.d0);
        ellpoint::kmult(cur_privkey.a, k, domain, 1);
        // k is a second copy of the private number d, so it is overwritten once the multiplication
        // is done; the key's own d is not affected.
        k.fill(0);
    } else {
        throwmsg(translated("Domain of Key unknown!\nMust import key-domain first\ncannot sign."), 8);
    }
    busy = false;
    // Composed again because the holder and key id in the text have changed with the pick.
    build_stamp_text();
}

// Collects the request from the fields as they stand at the click, so edits made by hand to either
// path count.
void timstamp::do_stamping(wxCommandEvent&)
{
    busy = true;
    // The stamp names what is stamped now, not what was last composed.
    build_stamp_text();
    stamp_request req;
    req.stamped = first_line(stampee_field_->GetValue());
    req.timestamp_file = first_line(stamp_file_field_->GetValue());
    // Has to follow build_stamp_text, which has just renewed the member with the present time.
    req.stamp_text = stamp_text;
    req.hash_name = stamp_hash_name(hash_choice_->GetSelection());
    // Keeps the name of the hash used last in the member as well as in the request.
    hash_name = req.hash_name;
    make_timestamp(req, cur_privkey);
    busy = false;
}

int open_timestamp_dialog(wxWindow* parent)
{
    // Hands over 0 for a failed guard, the same value that exit gives for a normal close.
    return open_armed<timstamp>(ensure_armed, 0, parent, -1, wxDefaultPosition, wxDefaultSize);
}
