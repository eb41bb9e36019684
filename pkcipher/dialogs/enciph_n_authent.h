#pragma once
// The sign-and-encipher dialog: a document signed with the current private
// key and enciphered together with its signature for a recipient's public
// key ("Do Sign && Enciph", pkcipher/sign_encipher.h does the work). The
// signing key is cur_privkey, shown and replaced here; the dialog keeps a
// copy of the recipient's public key and holds no secret of its own.
//
// It closes itself, and disarms the session, at the 41st tick of its idle
// timer (6 s; counted from construction, never reset) unless a handler is
// busy then.
#include "ecc/keys/keyrecords.h"

#include <cstdint>
#include <functional>
#include "core/dialogs/dialog_base.h"
#include <wx/timer.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxDropFilesEvent;
class wxStaticText;
class wxTextCtrl;

class enciph_n_authent : public quorvant_dialog {
public:
    enciph_n_authent(wxWindow* parent, wxWindowID id = wxID_ANY,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    void exit(wxCommandEvent&);
    void select_file(wxCommandEvent&);
    void select_output_folder(wxCommandEvent&);
    void drop_file(wxDropFilesEvent& event);
    void select_recipient_key(wxCommandEvent&);
    void select_signing_key(wxCommandEvent&);
    void do_sign_n_enciph(wxCommandEvent&);
    void explain_nada(wxCommandEvent&);
    void cipher_chosen(wxCommandEvent&);

    // False when the guard failed while it was built: the opener then does
    // not show it (no key was loaded).
    bool armed_at_start() const { return armed_at_start_; }
    bool built() const { return armed_at_start_; }

    wxTextCtrl* output_field = nullptr;
    wxButton* select_signer_button = nullptr;
    wxButton* exit_button = nullptr;
    wxButton* select_file_button = nullptr;
    wxButton* select_recipient_button = nullptr;
    wxChoice* hash_choice = nullptr;
    wxStaticText* title_label = nullptr;
    wxStaticText* hash_label = nullptr;
    wxTextCtrl* recipient_field = nullptr;
    wxTextCtrl* file_field = nullptr;
    wxStaticText* recipient_label = nullptr;
    wxButton* sign_encipher_button = nullptr;
    wxChoice* cipher_choice = nullptr;
    wxTextCtrl* signer_field = nullptr;
    wxStaticText* signer_label = nullptr;
    wxCheckBox* nada_checkbox = nullptr;
    wxStaticText* output_label = nullptr;
    wxStaticText* file_label = nullptr;
    wxButton* output_folder_button = nullptr;
    wxCheckBox* deterministic_checkbox = nullptr;
    wxButton* nada_help_button = nullptr;
    wxStaticText* cipher_label = nullptr;
    ell_pubkey recipient_key;
    // The idle ticks, counted from construction and never reset.
    const int& tick_count = idle_ticks;
    uint8_t deterministic = 0;

private:
    // A document chosen, dropped or typed: its folder remembered and the
    // output name proposed beside it.
    void take_file(const wxString& path);

    bool armed_at_start_ = false;
    wxString taken_;    // the document the dialog took last
    wxString proposal_; // the output name it proposed for it
};

// The idle timer's period in milliseconds (6000; tests shorten it).
int& sign_encipher_idle_period();

// The main menu's "sign+encrypt": built on the stack with the main window as
// parent, shown modally; its result.
int open_sign_encipher_dialog(wxWindow* parent);
