#pragma once
// The public-key picker: fills the caller's record with a stored key that
// passed its checks, or leaves it exactly as it was. ShowModal returns the
// cancel result every way out; the caller looks at its record.
#include <vector>
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class ell_pubkey;
class wxListBox;

class LoadEllKey : public quorvant_dialog {
public:
    LoadEllKey(wxWindow* parent, ell_pubkey* target, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~LoadEllKey() override;

private:
    void cancel(wxCommandEvent&);
    void load_selected(wxCommandEvent&);
    void on_timeout(wxTimerEvent&);
    void close_dialog();

    bool armed_ = false;
    ell_pubkey* target;
    wxListBox* key_list = nullptr;
    std::vector<wxString> key_ids;
    wxTimer close_timer;
};
