#pragma once
// The alarm shown when the domain list fails its MAC and the maintainer's
// signature: 2 "Just accept changes", 1 "Check all domains thoroughly",
// 0 "Ignore domain portfolio" (the default button), and wxID_CANCEL (5101)
// from the close box. Each caller acts on the result itself.
#include "core/dialogs/dialog_base.h"

class wxButton;
class wxStaticText;

class dom_mac : public quorvant_dialog {
public:
    dom_mac(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);
    ~dom_mac() override;

    void accept_changes(wxCommandEvent& event);
    void check_all(wxCommandEvent& event);
    void use_minilist(wxCommandEvent& event);

    // Control ids, taken once from the toolkit's id generator.
    static const wxWindowID id_alert_text;
    static const wxWindowID id_altered_text;
    static const wxWindowID id_proceed_text;
    static const wxWindowID id_accept_button;
    static const wxWindowID id_check_button;
    static const wxWindowID id_minilist_button;

private:
    wxStaticText* alert_text_;
    wxStaticText* altered_text_;
    wxStaticText* proceed_text_;
    wxButton* accept_button_;
    wxButton* check_button_;
    wxButton* minilist_button_;
};
