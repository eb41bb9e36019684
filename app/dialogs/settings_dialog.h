#pragma once
// "Settings": the signing and en/deciphering folders, the default cipher and
// hash. Only the four values in memory change ("Logout and Quit" writes
// them); a folder picked with "Select Directory" is kept at once, the
// choices only through "Exit/accept".
#include "core/dialogs/dialog_base.h"

class wxChoice;
class wxTextCtrl;

class Settings : public quorvant_dialog {
public:
    Settings(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
    ~Settings() override;

    void OnCancel(wxCommandEvent& event);
    void OnAccept(wxCommandEvent& event);
    void OnSelectDocDir(wxCommandEvent& event);
    void OnSelectCryptDir(wxCommandEvent& event);

    static const wxWindowID ID_BUTTON3, ID_STATICTEXT2, ID_BUTTON1, ID_STATICTEXT1, ID_TEXTCTRL1, ID_BUTTON2,
        ID_STATICTEXT3, ID_TEXTCTRL2, ID_BUTTON4, ID_STATICTEXT4, ID_CHOICE1, ID_STATICTEXT5, ID_CHOICE2;

private:
    void select_dir(wxString& global, wxTextCtrl* field, const char* message);

    wxTextCtrl* doc_field_;
    wxTextCtrl* crypt_field_;
    wxChoice* cipher_choice_;
    wxChoice* hash_choice_;
};
