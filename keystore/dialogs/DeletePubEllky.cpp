/*
 * Builds the window that lists the public keys, with buttons to delete, export, import and reorder
 * them. Each handler shown begins with start() and, once its work is done, ends with finish(),
 * which gets true only when the list was changed. Those that act on one key take its ID from the
 * selected row and return early without one. The four directions of reordering share one method,
 * move.
 */
#include "keystore/dialogs/DeletePubEllky.h"

#include "core/ask_user.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "keystore/key_pickers.h"
#include "keystore/public_list_edit.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
// Only the label is translated. The window name is passed on as it is, so a search by name works
// in any language.
wxButton* named_button(wxWindow* parent, const char* label, const char* name)
{
    return new wxButton(parent, wxID_ANY, translated(label), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                        name);
}
} // namespace

DeletePubEllky::DeletePubEllky(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    // Leaves before Create when the session is not armed, so the object then has no window or
    // controls.
    armed_ = armed_by(key_dialogs_armed, wxID_CANCEL);
    if (!armed_)
        return;
    idle_ticks = 0;
    nostop = 0;
    Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, "id");
    SetBackgroundColour(wxColour(205, 243, 208));
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    auto* exit_button = named_button(this, "Exit", "ID_BUTTON2");
    exit_button->SetBackgroundColour(wxColour(250, 195, 195));
    // Makes Enter stand for "Exit", so that a stray key press does not set off one of the buttons
    // that change the list.
    exit_button->SetDefault();
    grid->Add(exit_button, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* caption = new wxStaticText(this, wxID_ANY, translated("Choose Public\nelliptic key to delete"),
                                     wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    caption->SetForegroundColour(wxColour(8, 117, 14));
    grid->Add(caption, 1, wxALL, 5);
    grid->AddSpacer(1);
    grid->Add(new wxStaticText(this, wxID_ANY, translated("Closing after 2 min. idle time"), wxDefaultPosition,
                               wxDefaultSize, 0, "ID_STATICTEXT3"),
              1, wxALL, 5);
    auto* export_button = named_button(this, "Export Key", "ID_EXP_BUTTON");
    export_button->SetHelpText(translated("Export selected key as pell file"));
    auto* import_button = named_button(this, "Import Public Elliptic Key from File", "ID_BUTTON3");
    auto* down = named_button(this, "Move sel onedown", "ID_BUTTON5");
    auto* up = named_button(this, "Move sel oneup", "ID_BUTTON4");
    auto* bottom = named_button(this, "Sel to Bottom", "ID_BUTTON6");
    auto* top = named_button(this, "Move sel to Top", "ID_BUTTON7");
    auto* del = named_button(this, "Delete Key", "ID_BUTTON1");
    list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(347, 314), 0, nullptr, wxLB_SINGLE | wxLB_ALWAYS_SB,
                          wxDefaultValidator, "ID_LISTBOX1");
    list_->SetForegroundColour(wxColour(15, 124, 9));
    // The order here decides the layout. Four cells are filled already, so these eight make four
    // more rows of two: export and import, down and up, bottom and top, delete and the list. The
    // casts give the braced list a single element type.
    for (wxWindow* w : {static_cast<wxWindow*>(export_button), static_cast<wxWindow*>(import_button),
                        static_cast<wxWindow*>(down), static_cast<wxWindow*>(up), static_cast<wxWindow*>(bottom),
                        static_cast<wxWindow*>(top), static_cast<wxWindow*>(del), static_cast<wxWindow*>(list_)})
        grid->Add(w, 1, wxALL, 5);
    finish_layout(grid);
    del->Bind(wxEVT_BUTTON, &DeletePubEllky::delete_key, this);
    export_button->Bind(wxEVT_BUTTON, &DeletePubEllky::export_pell, this);
    import_button->Bind(wxEVT_BUTTON, &DeletePubEllky::import_pell, this);
    up->Bind(wxEVT_BUTTON, &DeletePubEllky::move_up, this);
    down->Bind(wxEVT_BUTTON, &DeletePubEllky::move_down, this);
    top->Bind(wxEVT_BUTTON, &DeletePubEllky::move_top, this);
    bottom->Bind(wxEVT_BUTTON, &DeletePubEllky::move_bottom, this);
    bind_common(exit_button);
    // The rows go in last, once the list box exists.
    fill(public_manager_rows());
}

void DeletePubEllky::delete_key(wxCommandEvent&)
{
    wxString id;
    if (!start() || !selected_id(id))
        return;
    // Any result other than 1 is reported to finish() as no change.
    finish(delete_public_key(id) == 1);
}

void DeletePubEllky::export_pell(wxCommandEvent&)
{
    wxString id;
    if (!start() || !selected_id(id))
        return;
    file_question q;
    q.message = translated("Filename for export, please leave \".pell\" extension.");
    q.folder = key_tray_dir;
    q.default_name = id + translated(".pell");
    q.default_ext = translated(".pell");
    q.wildcard = translated("*.pell");
    q.save = true;
    export_public_key(id, ask_file(nullptr, q));
    // An export leaves the list as it was, so false is passed whatever became of the file.
    finish(false);
}

void DeletePubEllky::import_pell(wxCommandEvent&)
{
    if (!start())
        return;
    file_question q;
    q.message = translated("Choose a file to import");
    q.folder = key_tray_dir;
    q.default_ext = translated("pell|");
    // Pairs of description and pattern, split by "|": the first filter shows *.pell, the second
    // every file.
    q.wildcard = translated("regular pell|*.pell|anyfile|*");
    const wxString path = ask_file(nullptr, q);
    if (path.empty()) { // a cancel says nothing
        // start() has already run, so a cancel still goes through finish(), with false because
        // nothing was imported.
        finish(false);
        return;
    }
    finish(import_public_pell(path) == 1);
}

// how is an index into moves and must lie in 0 to 3, as it is not checked here: 0 is up, 1 down, 2
// top and 3 bottom. The numbers the callers pass depend on this order, so a new direction belongs
// at the end.
void DeletePubEllky::move(int how)
{
    wxString id;
    if (!start() || !selected_id(id))
        return;
    static const list_move moves[] = {list_move::up, list_move::down, list_move::top, list_move::bottom};
    // A successful move counts as a change just as a deletion does, since the stored order is then
    // different from the rows on show.
    finish(move_public_key(id, moves[how]) == 1);
}
