#pragma once
// The decipher dialog: the user names a cipher file (selector or drop), the
// key its header names is loaded when it is in the store, and "Do Decipher"
// runs the driver. A thin layer: every member operation forwards to the
// plain functions of pkcipher/ on the dialog's decipher_state.
#include "pkcipher/decipher_state.h"

#include "core/dialogs/dialog_base.h"

class wxButton;
class wxCheckBox;
class wxDropFilesEvent;
class wxStaticText;
class wxTextCtrl;

class deciph_dialog : public quorvant_dialog {
public:
    deciph_dialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    ~deciph_dialog() override;

    void exit(wxCommandEvent&);
    void select_file(wxCommandEvent&);
    void drop_file(wxDropFilesEvent& event);
    void select_private_key(wxCommandEvent&);
    void do_decipher(wxCommandEvent&);

    bool read_cipher_header(wxString file);
    bool load_private_key(wxString id);
    void decipher_plain();
    void decipher_decapped(wxString path);

    // False when the guard failed in the constructor (nothing was built).
    bool built() const { return built_; }

    decipher_state state; // cipher_file, the header members, work_domain, ...

    wxTextCtrl* domain_field = nullptr;
    wxTextCtrl* key_id_field = nullptr;
    wxButton* decipher_button = nullptr;
    wxButton* select_file_button = nullptr;
    wxCheckBox* enforce_box = nullptr;
    wxButton* select_key_button = nullptr;
    wxButton* exit_button = nullptr;
    wxStaticText* title_label = nullptr;
    wxStaticText* key_label = nullptr;
    wxStaticText* domain_label = nullptr;
    wxStaticText* key_id_label = nullptr;
    wxStaticText* file_label = nullptr;
    wxStaticText* fullname_label = nullptr;
    wxTextCtrl* fullname_field = nullptr;
    wxTextCtrl* file_field = nullptr;

private:
    void key_autoload();
    void show_current_key();
    void close_soon();
    // A cipher file chosen, dropped or typed: shown, its header read and the
    // key it names loaded; without a plain header (a NADA cap) the user is
    // told, and pick_key opens the key picker as "Select File" does.
    void take_file(const wxString& path, bool pick_key);

    bool built_ = false;
    wxString taken_; // the cipher file taken last, absolute
};

// The main menu's "ellip_decrypt": built on the stack with the main window
// as parent, shown modally; its result.
int open_decipher_dialog(wxWindow* parent);
