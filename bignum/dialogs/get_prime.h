#pragma once
// "Make Prime": a bit-length field, a button that makes a probable prime of
// that size, the result in hexadecimal, and a way out.
#include "core/dialogs/dialog_base.h"

class wxTextCtrl;

class get_prime : public quorvant_dialog {
public:
    get_prime(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

private:
    void on_make(wxCommandEvent& event);
    wxTextCtrl* bits_field = nullptr;
    wxTextCtrl* result_field = nullptr;
};
