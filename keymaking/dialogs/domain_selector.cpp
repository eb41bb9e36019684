/*
 * Shows the shared domain_list as rows and turns each button press into a call of a plain function
 * on that list. Row numbers double as list indices, so rows and entries must stay in the same
 * order. Deleting keeps them in step by removing the row as well; sorting, moving and a successful
 * import instead close the window with a result that asks the caller for a fresh one. The other
 * actions work on the selected entry or the whole list, and end_with is the common way out.
 */
#include "keymaking/dialogs/domain_selector.h"

#include "core/ask_user.h"
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "keymaking/domain_editor.h"
#include "keystore/globals.h"
#include "session/dialogs/dom_mac.h"

#include <initializer_list>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/font.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

const wxWindowID DomainSelector::ID_BUTTON1 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_TEXTCTRL1 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON2 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_STATICTEXT1 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_LISTBOX1 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON9 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON3 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON4 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON5 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON7 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON6 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON8 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON10 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON11 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON12 = wxWindow::NewControlId();
const wxWindowID DomainSelector::ID_BUTTON13 = wxWindow::NewControlId();

namespace {

// The filter is a run of description and pattern pairs split by bars, here two pairs. A
// translation has to keep the bars and the patterns, or the file dialog can't read it.
wxString choose_domain_file(wxWindow* parent)
{
    file_question q = open_question(translated("Choose a domain-file to load"), key_tray_dir,
                                    translated("dom_files(*.els)|*.els|all_files(*.*)|*"));
    q.default_ext = translated("els|*");
    return ask_file(parent, q);
}

// The name is set apart from the label because the label changes with the language, while the name
// stays the same and can be used to find the control.
wxButton* make_button(wxWindow* parent, wxWindowID id, const char* name, const char* label, int points)
{
    auto* b = new wxButton(parent, id, translated(label));
    b->SetName(name);
    b->SetFont(dialog_font(points));
    return b;
}

} // namespace

DomainSelector::DomainSelector(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, "DomainSelector")
{
    button1_ = make_button(this, ID_BUTTON1, "ID_BUTTON1", "Ok/\naccept changes\nfor session", 10);
    button1_->SetBackgroundColour(wxColour(149, 250, 143));
    textctrl1_ = new wxTextCtrl(this, ID_TEXTCTRL1, translated("Chose Domain!"), wxDefaultPosition,
                                wxSize(270, 23));
    textctrl1_->SetName("ID_TEXTCTRL1");
    textctrl1_->SetFont(dialog_font(11));
    button2_ = make_button(this, ID_BUTTON2, "ID_BUTTON2", "Exit\ndiscard sessions\nchanges", 10);
    button2_->SetBackgroundColour(wxColour(240, 226, 141));
    statictext1_ = new wxStaticText(this, ID_STATICTEXT1, translated("Select Domain!"));
    statictext1_->SetName("ID_STATICTEXT1");
    statictext1_->SetFont(dialog_font(7));
    listbox1_ = new wxListBox(this, ID_LISTBOX1, wxDefaultPosition, wxSize(288, 273), 0, nullptr,
                              wxLB_SINGLE);
    listbox1_->SetName("ID_LISTBOX1");
    listbox1_->SetFont(dialog_font(7));
    button9_ = make_button(this, ID_BUTTON9, "ID_BUTTON9", "Set as new\ndefault", 7);
    button3_ = make_button(this, ID_BUTTON3, "ID_BUTTON3", "Delete\nDomain", 7);
    button4_ = make_button(this, ID_BUTTON4, "ID_BUTTON4", "Sort for\nsize asc", 7);
    button5_ = make_button(this, ID_BUTTON5, "ID_BUTTON5", "Sort for\nsize desc", 7);
    button7_ = make_button(this, ID_BUTTON7, "ID_BUTTON7", "Import new\ndomain(s)", 7);
    button6_ = make_button(this, ID_BUTTON6, "ID_BUTTON6", "Move to top", 7);
    button8_ = make_button(this, ID_BUTTON8, "ID_BUTTON8", "Move to\nbottom", 7);
    button10_ = make_button(this, ID_BUTTON10, "ID_BUTTON10", "Export domain", 7);
    button11_ = make_button(this, ID_BUTTON11, "ID_BUTTON11", "Analyze/check\ndomain", 7);
    button12_ = make_button(this, ID_BUTTON12, "ID_BUTTON12", "Make changes\npermanent", 7);
    button12_->SetForegroundColour(wxColour(195, 10, 10));
    button12_->SetBackgroundColour(wxColour(255, 224, 254));
    button13_ = make_button(this, ID_BUTTON13, "ID_BUTTON13", "show domain\nparameters", 7);

    // Handlers use the row number directly as an index into domain_list.items, so rows are
    // appended in the order domain_rows gives and the list box is not created with a sorting
    // style.
    for (const wxString& row : domain_rows(domain_list))
        listbox1_->Append(row);

    // Three columns, filled row by row in the order of the list below. The 16 controls make six
    // rows, the last holding only button13_, so moving an entry shifts all that follow it.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             button1_, textctrl1_, button2_, statictext1_, listbox1_, button9_, button3_, button4_,
             button5_, button7_, button6_, button8_, button10_, button11_, button12_, button13_})
        grid->Add(w, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    SetSizer(grid);
    // Fit replaces the size passed to the constructor with the one the contents need, and
    // SetSizeHints makes that the minimum.
    grid->Fit(this);
    grid->SetSizeHints(this);

    button1_->Bind(wxEVT_BUTTON, &DomainSelector::accept, this);
    button2_->Bind(wxEVT_BUTTON, &DomainSelector::discard_exit, this);
    // A double click on a row does the same as selecting it and pressing Ok.
    listbox1_->Bind(wxEVT_LISTBOX_DCLICK, &DomainSelector::accept, this);
    button9_->Bind(wxEVT_BUTTON, &DomainSelector::set_default, this);
    button3_->Bind(wxEVT_BUTTON, &DomainSelector::delete_domain, this);
    button4_->Bind(wxEVT_BUTTON, &DomainSelector::sort_asc, this);
    button5_->Bind(wxEVT_BUTTON, &DomainSelector::sort_desc, this);
    button7_->Bind(wxEVT_BUTTON, &DomainSelector::import_domains, this);
    button6_->Bind(wxEVT_BUTTON, &DomainSelector::move_top, this);
    button8_->Bind(wxEVT_BUTTON, &DomainSelector::move_bottom, this);
    button10_->Bind(wxEVT_BUTTON, &DomainSelector::export_domain, this);
    button11_->Bind(wxEVT_BUTTON, &DomainSelector::analyze_domain, this);
    button12_->Bind(wxEVT_BUTTON, &DomainSelector::make_permanent, this);
    button13_->Bind(wxEVT_BUTTON, &DomainSelector::show_params, this);

    // Openers take every result of 0 or more as a list index: the close box
    // means no domain, and Escape does nothing.
    SetEscapeId(wxID_NONE);
    // The event is not skipped, so the toolkit's own close handling doesn't run. That would end
    // the dialog with wxID_CANCEL, a positive number which openers would take for a row.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { end_with(domain_editor_no_domain); });
    // Other keys must be skipped, or they would stop here and never reach the text field or the
    // list box.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& key) {
        if (key.GetKeyCode() != WXK_ESCAPE)
            key.Skip();
    });
}

// The controls are children of this window, and the toolkit destroys them with it; the raw
// pointers own nothing.
DomainSelector::~DomainSelector() = default;

// Without a selection this is wxNOT_FOUND, which is -1. Callers either check it with
// domain_index_valid or pass it to a function that takes the list along with the index.
int DomainSelector::selected() const
{
    return listbox1_->GetSelection();
}

// EndModal may be called only in a modal loop. A window opened with Show is just hidden, and the
// result is dropped.
void DomainSelector::end_with(int result)
{
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

void DomainSelector::accept(wxCommandEvent&)
{
    end_with(domain_accept_result(domain_list, selected()));
}

// The :: is needed in this and similar handlers: without it the name finds the member itself,
// which takes an event. The row goes only after the list function reports success, so later rows
// keep matching their entries: with row 2 deleted, the old row 3 becomes 2 in both.
void DomainSelector::delete_domain(wxCommandEvent&)
{
    const int row = selected();
    if (::delete_domain(domain_list, row))
        listbox1_->Delete(row);
}

// The rows on screen no longer match the list after a sort, so the dialog ends with the function's
// result instead of refilling the box.
void DomainSelector::sort_asc(wxCommandEvent&)
{
    end_with(sort_domains(domain_list, true));
}

void DomainSelector::sort_desc(wxCommandEvent&)
{
    end_with(sort_domains(domain_list, false));
}

// Moving an entry renumbers others as well, so this too ends the dialog with the function's
// result.
void DomainSelector::move_top(wxCommandEvent&)
{
    end_with(move_domain_top(domain_list, selected()));
}

void DomainSelector::move_bottom(wxCommandEvent&)
{
    end_with(move_domain_bottom(domain_list, selected()));
}

// Changes cur_domain and leaves the window open. The private key dialog reads the same object for
// its default field and for new keys.
void DomainSelector::set_default(wxCommandEvent&)
{
    set_default_domain(domain_list, selected(), cur_domain);
}

void DomainSelector::import_domains(wxCommandEvent&)
{
    const wxString path = choose_domain_file(this);
    // Only the reopen result closes the window; after any other result the rows stay as they are.
    if (::import_domains(domain_list, path) == domain_editor_reopen)
        end_with(domain_editor_reopen);
}

void DomainSelector::export_domain(wxCommandEvent&)
{
    const int row = selected();
    // With nothing selected row is -1, and items[-1] would read outside the list, so the check
    // must come before the entry is dereferenced.
    if (domain_index_valid(domain_list, row))
        ::export_domain(*domain_list.items[row], key_tray_dir);
}

void DomainSelector::analyze_domain(wxCommandEvent&)
{
    const int row = selected();
    if (domain_index_valid(domain_list, row))
        ::analyze_domain(*domain_list.items[row]);
}

// The index goes on unchecked here, because the function gets the whole list and not a
// dereferenced entry.
void DomainSelector::show_params(wxCommandEvent&)
{
    show_domain_params(domain_list, selected());
}

// Writes the list as it stands now, using session_key, and keeps the window open. Until then,
// edits made here exist only in memory.
void DomainSelector::make_permanent(wxCommandEvent&)
{
    make_domains_permanent(domain_list, session_key, domain_list_path(secrets_dir));
}

void DomainSelector::discard_exit(wxCommandEvent&)
{
    // The alarm window is passed as a callback, so the editor function can ask for it when needed
    // without knowing this dialog. Its modal result goes back to that function, and this window
    // closes whatever the outcome.
    const int result = discard_domain_changes(domain_list, cur_domain, stretch_domain, session_key,
                                              domain_list_path(secrets_dir), [this] {
                                                  dom_mac alarm(this, wxID_ANY);
                                                  return alarm.ShowModal();
                                              });
    end_with(result);
}

int open_domain_selector(wxWindow* parent)
{
    // The dialog lives on the stack and is destroyed on return, so only the result and the changes
    // to the shared objects remain.
    DomainSelector dialog(parent, wxID_ANY);
    return dialog.ShowModal();
}
