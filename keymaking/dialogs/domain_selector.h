#pragma once
// The curve-domain list editor: pick a domain, make one the default, delete,
// reorder, import, export, test, write the list under a new MAC, or throw the
// session's changes away. It edits domain_list and cur_domain through the
// plain functions of keymaking/domain_editor.h and ends with the chosen row's
// index, -1 (no domain: no row, discarded, or the close box) or -2 (the list
// changed order or size: open a fresh one).
#include <functional>
#include "core/dialogs/dialog_base.h"

class wxButton;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

class DomainSelector : public quorvant_dialog {
public:
    DomainSelector(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~DomainSelector() override;

    void accept(wxCommandEvent& event);
    void delete_domain(wxCommandEvent& event);
    void sort_asc(wxCommandEvent& event);
    void sort_desc(wxCommandEvent& event);
    void move_top(wxCommandEvent& event);
    void move_bottom(wxCommandEvent& event);
    void set_default(wxCommandEvent& event);
    void import_domains(wxCommandEvent& event);
    void export_domain(wxCommandEvent& event);
    void analyze_domain(wxCommandEvent& event);
    void show_params(wxCommandEvent& event);
    void make_permanent(wxCommandEvent& event);
    void discard_exit(wxCommandEvent& event);

    // Control ids, taken once from the toolkit's id generator, in creation order.
    static const wxWindowID ID_BUTTON1;
    static const wxWindowID ID_TEXTCTRL1;
    static const wxWindowID ID_BUTTON2;
    static const wxWindowID ID_STATICTEXT1;
    static const wxWindowID ID_LISTBOX1;
    static const wxWindowID ID_BUTTON9;
    static const wxWindowID ID_BUTTON3;
    static const wxWindowID ID_BUTTON4;
    static const wxWindowID ID_BUTTON5;
    static const wxWindowID ID_BUTTON7;
    static const wxWindowID ID_BUTTON6;
    static const wxWindowID ID_BUTTON8;
    static const wxWindowID ID_BUTTON10;
    static const wxWindowID ID_BUTTON11;
    static const wxWindowID ID_BUTTON12;
    static const wxWindowID ID_BUTTON13;

private:
    int selected() const;
    void end_with(int result);

    wxButton* button1_;
    wxTextCtrl* textctrl1_;
    wxButton* button2_;
    wxStaticText* statictext1_;
    wxListBox* listbox1_;
    wxButton* button9_;
    wxButton* button3_;
    wxButton* button4_;
    wxButton* button5_;
    wxButton* button7_;
    wxButton* button6_;
    wxButton* button8_;
    wxButton* button10_;
    wxButton* button11_;
    wxButton* button12_;
    wxButton* button13_;
};

// The main menu's "DomainDialog" opener: builds the editor on its stack with
// the parent, shows it modally and returns its result.
int open_domain_selector(wxWindow* parent);
