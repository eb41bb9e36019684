#pragma once
// The public-key encipher dialog: the file to encipher, the recipient's
// public key (from the store or a ".pell" file), the proposed cipher-file
// name, the body cipher and the NADA cap; "Do Encipher" runs
// elliptic_encipher_file (pkcipher/ell_encipher.h) on what it shows.
// Questions, selectors and pickers go through pkcipher/pk_questions.h.
#include "ecc/domains/ellipdomain.h"
#include "ecc/keys/keyrecords.h"

#include "core/dialogs/dialog_base.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxDropFilesEvent;
class wxStaticText;
class wxTextCtrl;

class elliptic_encipher : public quorvant_dialog {
public:
    explicit elliptic_encipher(wxWindow* parent);
    ~elliptic_encipher() override;

    void exit(wxCommandEvent&);
    void select_file(wxCommandEvent&);
    void drop_file(wxDropFilesEvent& event);
    void import_key_file(wxCommandEvent&);
    void select_recipient_key(wxCommandEvent&);
    void explain_nada(wxCommandEvent&);
    void do_encipher(wxCommandEvent&);

    wxString plain_file;
    ell_pubkey recipient_key;
    ellipdomain recipient_domain;

private:
    void show_key();
    void take_file(const wxString& path);

    // The cipher-file name the dialog proposed last (at first the field's
    // caption): a field still holding it was not named by the user.
    wxString proposal_;

    wxTextCtrl* domain_field = nullptr;
    wxTextCtrl* ax_field = nullptr;
    wxButton* exit_button = nullptr;
    wxButton* select_file_button = nullptr;
    wxButton* select_recipient_button = nullptr;
    wxButton* import_key_button = nullptr;
    wxTextCtrl* key_id_field = nullptr;
    wxButton* encipher_button = nullptr;
    wxChoice* cipher_choice = nullptr;
    wxTextCtrl* ay_field = nullptr;
    wxTextCtrl* output_field = nullptr;
    wxTextCtrl* fullname_field = nullptr;
    wxCheckBox* nada_checkbox = nullptr;
    wxButton* nada_help_button = nullptr;
    wxTextCtrl* file_field = nullptr;
};

// The main menu's "ellip_encrypt": built on the stack with the parent alone,
// shown modally; its result.
int open_elliptic_encipher(wxWindow* parent);
