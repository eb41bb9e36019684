#pragma once
// The hash-a-file dialog: pick a file and a hash, see the hash as hex text and
// get it written beside the file as "<path>.<hash name>".
#include "core/dialogs/dialog_base.h"

class wxButton;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

class makehash : public quorvant_dialog {
public:
    makehash(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
    ~makehash() override;

    static const long ID_BUTTON1;
    static const long ID_BUTTON2;
    static const long ID_BUTTON3;
    static const long ID_STATICTEXT1;
    static const long ID_STATICTEXT2;
    static const long ID_STATICTEXT3;
    static const long ID_STATICTEXT4;
    static const long ID_STATICTEXT5;
    static const long ID_TEXTCTRL1;
    static const long ID_TEXTCTRL2;
    static const long ID_CHOICE1;

    wxButton* select_button;
    wxButton* exit_button;
    wxButton* make_button;
    wxStaticText* heading_text;
    wxTextCtrl* hash_field;
    wxStaticText* note_text;
    wxChoice* hash_choice;
    wxStaticText* choice_label;
    wxStaticText* value_label;
    wxStaticText* path_label;
    wxTextCtrl* path_field;
    wxString file_path;

    void OnSelectFile(wxCommandEvent& event);
    void OnMakeHash(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
};
