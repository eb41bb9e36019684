#pragma once
// Reseeding the random pool from a typed sentence: "Develop and exit" (or
// Enter) mixes the sentence in; "Cancel/Exit" and the close box mix nothing.
#include "core/dialogs/dialog_base.h"

class wxButton;
class wxStaticText;
class wxTextCtrl;

class Seedial : public quorvant_dialog {
public:
    Seedial(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);
    ~Seedial() override;

    void OnRemix(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);

    static const wxWindowID id_exit_button;
    static const wxWindowID id_heading_text;
    static const wxWindowID id_hint_text;
    static const wxWindowID id_remix_button;
    static const wxWindowID id_sentence_field;

private:
    wxButton* remix_button_;
    wxButton* exit_button_;
    wxStaticText* heading_text_;
    wxTextCtrl* sentence_field_;
    wxStaticText* hint_text_;
};
