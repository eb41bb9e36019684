#pragma once
// The timestamp dialog: the file to stamp, client, zone and comment, the
// stamper key (the current private key) and a hash; "Do Stamping" composes
// the stamp text anew and makes the ".ects" through signing/timestamp_file.
// It stays open for further stamps; "Cancel/Exit" and the idle close (11th
// tick, disarming) end it with 0. A failed guard builds nothing.
#include <ctime>
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class wxChoice;
class wxDropFilesEvent;
class wxTextCtrl;

class timstamp : public quorvant_dialog {
public:
    timstamp(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);

    void exit(wxCommandEvent&);
    void build_stamp_text();
    void on_refresh(wxCommandEvent&) { build_stamp_text(); }
    void on_field_changed(wxCommandEvent&);
    void select_file(wxCommandEvent&);
    void drop_file(wxDropFilesEvent& event);
    void select_stamper_key(wxCommandEvent&);
    void do_stamping(wxCommandEvent&);

    bool built() const { return built_; }
    wxString stampee_path;
    wxString stamp_text;
    wxString client_name;
    wxString hash_name;
    std::time_t stamp_time = 0;

private:
    void show_key();

    bool built_ = false;
    wxTextCtrl* stampee_field_ = nullptr;
    wxTextCtrl* stamp_file_field_ = nullptr;
    wxTextCtrl* stamp_text_field_ = nullptr;
    wxTextCtrl* client_field_ = nullptr;
    wxTextCtrl* comment_field_ = nullptr;
    wxTextCtrl* zone_field_ = nullptr;
    wxTextCtrl* key_id_field_ = nullptr;
    wxTextCtrl* holder_field_ = nullptr;
    wxTextCtrl* key_domain_field_ = nullptr;
    wxTextCtrl* cur_domain_field_ = nullptr;
    wxChoice* hash_choice_ = nullptr;
};
