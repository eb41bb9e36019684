#pragma once
// The passphrase encipherment dialog ("Hardened Password Encrypt"): one file,
// a passphrase, a salt and a stretch factor make or read a "_ciph" file.
// The handlers read the controls and call the plain functions of
// filecipher/formats/ciph_file.h. The passphrase stays in its masked field while the
// dialog is open, so that one passphrase serves several operations, and is
// cleared when the dialog ends.
#include "bignum/longnumber.h"

#include "core/dialogs/dialog_base.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxDropFilesEvent;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class advancd_symm : public quorvant_dialog {
public:
    // Only the parent is used: any id, the default position and size.
    advancd_symm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~advancd_symm() override;

    void EndModal(int result) override;

    static const long ID_BUTTON1;
    static const long ID_STATICTEXT1;
    static const long ID_STATICTEXT2;
    static const long ID_TEXTCTRL1;
    static const long ID_BUTTON3;
    static const long ID_STATICTEXT7;
    static const long ID_TEXTCTRL4;
    static const long ID_LEGACY_BOX;
    static const long ID_STATICTEXT8;
    static const long ID_TEXTCTRL5;
    static const long ID_BUTTON7;
    static const long ID_STATICTEXT3;
    static const long ID_TEXTCTRL2;
    static const long ID_BUTTON4;
    static const long ID_STATICTEXT4;
    static const long ID_SPINCTRL1;
    static const long ID_STATICTEXT5;
    static const long ID_CHOICE1;
    static const long ID_STATICTEXT6;
    static const long ID_PLSC;
    static const long ID_BUTTON2;
    static const long ID_TEXTCTRL3;
    static const long ID_BUTTON5;
    static const long ID_STATICTEXT9;
    static const long ID_BUTTON6;

    wxString salt_hex;
    longnumber salt{8};
    int key_length = 0;

    void OnAbort(wxCommandEvent& event);
    void OnSelectFile(wxCommandEvent& event);
    void OnDoSymmetric(wxCommandEvent& event);
    void OnPreviewKdf(wxCommandEvent& event);
    void OnNewSalt(wxCommandEvent& event);
    void OnEncipher(wxCommandEvent& event);
    void OnDecipher(wxCommandEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);

private:
    wxTextCtrl* file_field = nullptr;
    wxTextCtrl* passphrase_field = nullptr;
    wxTextCtrl* key_field = nullptr;
    wxTextCtrl* salt_field = nullptr;
    wxTextCtrl* domain_field = nullptr;
    wxCheckBox* legacy_box = nullptr;
    wxCheckBox* plsc_box = nullptr;
    wxSpinCtrl* stretch_spin = nullptr;
    wxChoice* cipher_choice = nullptr;
};

// The choice index the settings' default cipher selects (12 for any value
// outside 0 to 8).
int default_cipher_choice(int default_index);
