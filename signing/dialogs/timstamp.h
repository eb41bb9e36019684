#pragma once
// The timestamp dialog: the file to stamp, client, zone and comment, the
// stamper key (the current private key) and a hash; "Do Stamping" composes
// the stamp text anew and makes the ".ects" through signing/timestamp_file.
// It stays open for further stamps; "Cancel/Exit" and the idle close (11th
// tick, disarming) end it with 0. A failed guard builds nothing.
#include <ctime>
#include <wx/dialog.h>
#include <wx/timer.h>

class wxChoice;
class wxDropFilesEvent;
class wxTextCtrl;

class timstamp : public wxDialog {
public:
    timstamp(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
    ~timstamp() override;

    void exit(wxCommandEvent&);
    void build_stamp_text();
    void on_refresh(wxCommandEvent&) { build_stamp_text(); }
    void on_field_changed(wxCommandEvent&);
    void select_file(wxCommandEvent&);
    void drop_file(wxDropFilesEvent& event);
    void select_stamper_key(wxCommandEvent&);
    void do_stamping(wxCommandEvent&);
    void on_idle_tick(wxTimerEvent&);

    bool built() const { return built_; }
    wxString stampee_path;
    wxString stamp_text;
    wxString client_name;
    wxString hash_name;
    int idle_ticks = 0;
    bool busy = false;
    std::time_t stamp_time = 0;

private:
    void show_key();
    void end_with(int result);

    wxTimer timer_;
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
