#pragma once
// The "Select GnuPG" dialog: looks for gpg, gpg1 and gpg2 once, offers the
// GnuPG 1 and GnuPG 2 found by their version lines and sets gpg_prefix. "OK" ends it with 10 ("disable GnuPG"),
// 1 (GnuPG 1), 2 (GnuPG 2) or 0 (nothing selected); "Cancel" with 0. The
// menu handler disables its GnuPG items on 10 and enables them on 1 or 2.
#include "core/dialogs/dialog_base.h"

class wxChoice;

class gnupg_select : public quorvant_dialog {
public:
    gnupg_select(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~gnupg_select() override = default;

    void OnChoice(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

private:
    wxChoice* choice_ = nullptr;
};
