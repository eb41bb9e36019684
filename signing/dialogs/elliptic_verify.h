#pragma once
// The verification dialog: the file to prove, its ".ecsg" and the signer's
// key in editable fields; "Prove ECCS Signature" runs signing/prove, the four
// key buttons signing/key_handlers. A failed guard closes it at once.
#include "ecc/keys/keyrecords.h"

#include "core/dialogs/dialog_base.h"

class wxDropFilesEvent;
class wxTextCtrl;

class elliptic_verify : public quorvant_dialog {
public:
    elliptic_verify(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~elliptic_verify() override;

    void close_dialog(wxCommandEvent&);
    void file_entered(wxCommandEvent&);
    void select_file(wxCommandEvent&);
    void file_dropped(wxDropFilesEvent& event);
    void prove_signature(wxCommandEvent&);
    void pick_stored_key(wxCommandEvent&);
    void import_key_file(wxCommandEvent&);
    void store_key(wxCommandEvent&);
    void load_system_domain(wxCommandEvent&);

    bool built() const { return built_; }
    wxString file_name;
    wxString sig_file_name;
    ell_pubkey work_key;

private:
    bool guard();
    void show_key();
    void reset_result();
    void set_result(bool verified);
    void take_file(const wxString& name, bool dropped);

    bool built_ = false;
    wxTextCtrl* file_field_ = nullptr;
    wxTextCtrl* sig_field_ = nullptr;
    wxTextCtrl* id_field_ = nullptr;
    wxTextCtrl* holder_field_ = nullptr;
    wxTextCtrl* key_domain_field_ = nullptr;
    wxTextCtrl* ax_field_ = nullptr;
    wxTextCtrl* ay_field_ = nullptr;
    wxTextCtrl* system_domain_field_ = nullptr;
    wxTextCtrl* result_field_ = nullptr;
};

// The main menu's "ellip_Verify": built on the stack, shown modally; its result.
int open_verify_dialog(wxWindow* parent);
