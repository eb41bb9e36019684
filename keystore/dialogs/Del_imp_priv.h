#pragma once
// The private-key list manager: delete and import. Modal result 1 after a
// change (its opener shows it again), 0 from "Exit" and the idle close,
// which disarms the session on the 21st idle tick.
#include <vector>
#include <wx/dialog.h>
#include <wx/timer.h>

class wxListBox;

class Del_imp_priv : public wxDialog {
public:
    Del_imp_priv(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~Del_imp_priv() override;
    int ShowModal() override;

    int idle_ticks = 0;
    unsigned char nostop = 0;

private:
    void exit(wxCommandEvent&);
    void delete_key(wxCommandEvent&);
    void import_privkey(wxCommandEvent&);
    void idle_tick(wxTimerEvent&);
    bool start();

    bool armed_ = false;
    wxListBox* list_ = nullptr;
    std::vector<wxString> key_ids;
    wxTimer timer_;
};
