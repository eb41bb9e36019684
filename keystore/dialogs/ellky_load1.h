#pragma once
// The private-key picker: the chosen stored key becomes cur_privkey. Modal
// result 1 after a load; 0 from "Exit/Cancel", the first timer tick or a
// refused guard at construction.
#include <vector>
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class wxListBox;

class ellky_load1 : public quorvant_dialog {
public:
    ellky_load1(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~ellky_load1() override;

private:
    void exit(wxCommandEvent&);
    void load_selected(wxCommandEvent&);
    void on_timeout(wxTimerEvent&);

    bool armed_ = false;
    wxTimer timer_;
    wxListBox* list_ = nullptr;
    std::vector<wxString> key_ids;
    int result = 0;
};
