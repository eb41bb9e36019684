#pragma once
// The public-key list manager: delete, export, import and the four moves.
// Modal result 1 after a change (its opener shows it again), 0 from "Exit"
// and the idle close, which disarms the session on the 21st idle tick.
#include <vector>
#include <wx/dialog.h>
#include <wx/timer.h>

class wxListBox;

class DeletePubEllky : public wxDialog {
public:
    DeletePubEllky(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~DeletePubEllky() override;
    int ShowModal() override;

    int idle_ticks = 0;
    unsigned char nostop = 0;

private:
    void exit(wxCommandEvent&);
    void delete_key(wxCommandEvent&);
    void export_pell(wxCommandEvent&);
    void import_pell(wxCommandEvent&);
    void move_up(wxCommandEvent&) { move(0); }
    void move_down(wxCommandEvent&) { move(1); }
    void move_top(wxCommandEvent&) { move(2); }
    void move_bottom(wxCommandEvent&) { move(3); }
    void idle_tick(wxTimerEvent&);
    void move(int how);
    // Start and Selection: false when the handler is to end (nostop cleared).
    bool start();
    bool selected_id(wxString& id);
    void finish(bool changed);

    bool armed_ = false;
    wxListBox* list_ = nullptr;
    std::vector<wxString> key_ids;
    wxTimer timer_;
};
