#pragma once
// The timestamp verification dialog: the stamped file (chosen or dropped),
// its ".ects", the signer the stamp claims, the stamper's public key from the
// store; "Verify Stamping" runs signing/timestamp_check and shows its verdict
// and report. Result 0; the idle close (11th tick) disarms. A failed guard
// builds nothing.
#include "ecc/keys/keyrecords.h"

#include <wx/colour.h>
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class wxDropFilesEvent;
class wxTextCtrl;

class time_verify : public quorvant_dialog {
public:
    time_verify(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    void close_dialog(wxCommandEvent&);
    void select_file(wxCommandEvent&);
    void file_dropped(wxDropFilesEvent& event);
    void show_claimed_signer(const wxString& timestamp_file);
    void pick_stored_key(wxCommandEvent&);
    void verify_stamping(wxCommandEvent&);

    bool built() const { return built_; }
    const wxColour rejected_colour{255, 120, 120};
    const wxColour verified_colour{120, 255, 120};
    const wxColour neutral_colour{255, 200, 170};
    wxString stamped_file_name;
    ell_pubkey work_key;

private:
    void take_file(const wxString& name);
    void show_key();
    void reset_result();
    void clear_verdict();

    bool built_ = false;
    // The stamped file taken last and the timestamp file named for it (at
    // first the fields' own text): a field still holding them was not typed.
    wxString taken_ = "-";
    wxString taken_stamp_ = "-";
    wxTextCtrl* stampee_field_ = nullptr;
    wxTextCtrl* stamp_file_field_ = nullptr;
    wxTextCtrl* contents_field_ = nullptr;
    wxTextCtrl* signer_field_ = nullptr;
    wxTextCtrl* key_id_field_ = nullptr;
    wxTextCtrl* holder_field_ = nullptr;
    wxTextCtrl* key_domain_field_ = nullptr;
    wxTextCtrl* result_field_ = nullptr;
    wxTextCtrl* cur_domain_field_ = nullptr;
};
