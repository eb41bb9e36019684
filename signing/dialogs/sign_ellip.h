#pragma once
// The signing dialog: one file signed with the precalculated key (or a
// deterministic one), or a batch. A thin layer over signing/sign_file; the
// precalculation runs through precalc_control. Result 1 after "Cancel/Exit",
// 0 after the idle timeout or a failed guard.
#include "ecc/domains/ellipdomain.h"
#include "ecc/sign/ephem_prec.h"
#include "signing/precalc_control.h"

#include <cstdint>
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxDropFilesEvent;
class wxTextCtrl;

class sign_ellip : public quorvant_dialog {
public:
    sign_ellip(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~sign_ellip() override;

    void stop_and_close(wxCommandEvent&);
    void select_file(wxCommandEvent&);
    void drop_file(wxDropFilesEvent& event);
    void select_other_key(wxCommandEvent&);
    void create_signature(wxCommandEvent&);
    void multiple_signatures(wxCommandEvent&);

    // False when the guard failed in the constructor (nothing was built).
    bool built() const { return built_; }
    ephem_prec prec;
    ellipdomain sign_domain;
    precalc_control precalc{prec};

private:
    void show_key();
    void before_idle_close() override;

    bool built_ = false;
    wxTextCtrl* file_field_ = nullptr;
    wxTextCtrl* key_id_field_ = nullptr;
    wxTextCtrl* holder_field_ = nullptr;
    wxTextCtrl* system_domain_field_ = nullptr;
    wxTextCtrl* key_domain_field_ = nullptr;
    wxCheckBox* deterministic_box_ = nullptr;
    wxChoice* hash_choice_ = nullptr;
};

// The main menu's "ellip_Sign": built on the stack, shown modally; its result.
int open_sign_dialog(wxWindow* parent);
