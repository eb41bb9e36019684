/*
 * Builds the hash dialog in its constructor and answers its three buttons. The path travels
 * through path_field: the file selector or the user's typing puts it there, and Make Hash reads it
 * back. That handler passes the path and the position chosen in hash_choice to compute_file_hash,
 * shows the hex text, and gives the same result to write_hash_file. A file that is not found ends
 * the run before anything is shown or written.
 */
#include "hashing/dialogs/makehash.h"

#include "core/ask_user.h"
#include "core/messages.h"
#include "core/translate.h"
#include "hashing/globals.h"
#include "hashing/make_hash.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The ids are drawn at program start, so their values may differ between builds. The handlers are
// bound to the button objects themselves, not looked up by these numbers.
const long makehash::ID_BUTTON1 = wxNewId();
const long makehash::ID_BUTTON2 = wxNewId();
const long makehash::ID_BUTTON3 = wxNewId();
const long makehash::ID_STATICTEXT1 = wxNewId();
const long makehash::ID_STATICTEXT2 = wxNewId();
const long makehash::ID_STATICTEXT3 = wxNewId();
const long makehash::ID_STATICTEXT4 = wxNewId();
const long makehash::ID_STATICTEXT5 = wxNewId();
const long makehash::ID_TEXTCTRL1 = wxNewId();
const long makehash::ID_TEXTCTRL2 = wxNewId();
const long makehash::ID_CHOICE1 = wxNewId();

namespace {

constexpr int centred = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;

} // namespace

// Position and size are accepted but ignored; the size is worked out from the grid at the end.
makehash::makehash(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
{
    Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "id");
    SetClientSize(wxSize(873, 417));
    Move(wxDefaultPosition);
    // Three columns and as many rows as needed. Cells fill from left to right, so the order of the
    // add calls is the layout: twelve cells make four rows, and moving one call shifts all cells
    // after it.
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    auto add = [grid](wxWindow* w, int align) { grid->Add(w, 1, wxALL | align, 5); };

    exit_button = new wxButton(this, ID_BUTTON2, translated("Exit/Cancel"), wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON2");
    exit_button->SetBackgroundColour(wxColour(243, 206, 206));
    exit_button->SetFont(dialog_font(11));
    add(exit_button, centred);
    heading_text = new wxStaticText(this, ID_STATICTEXT1, translated("Calculate Hash Value and write it to File"),
                                    wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    heading_text->SetFont(dialog_font(14));
    add(heading_text, centred);
    make_button = new wxButton(this, ID_BUTTON3, translated("Make Hash"), wxDefaultPosition, wxDefaultSize,
                               0, wxDefaultValidator, "ID_BUTTON3");
    make_button->SetBackgroundColour(wxColour(203, 213, 242));
    make_button->SetFont(dialog_font(11));
    add(make_button, centred);

    path_label = new wxStaticText(this, ID_STATICTEXT2, translated("File to Hash:"), wxDefaultPosition,
                                  wxDefaultSize, 0, "ID_STATICTEXT2");
    path_label->SetFont(dialog_font(8));
    add(path_label, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    path_field = new wxTextCtrl(this, ID_TEXTCTRL1, "-", wxDefaultPosition, wxSize(549, 23), 0,
                                wxDefaultValidator, "ID_TEXTCTRL1");
    path_field->SetFont(dialog_font(7));
    add(path_field, centred);
    select_button = new wxButton(this, ID_BUTTON1, translated("Select File"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON1");
    select_button->SetFont(dialog_font(11));
    add(select_button, centred);

    // An empty cell at the start of the third row; without it the note would slide under the path
    // label.
    grid->Add(-1, -1, 1, wxALL | centred, 5);
    note_text = new wxStaticText(this, ID_STATICTEXT3,
                                 translated("File containing Hash has same name,\nlies in same directory and has hash as text in hex"),
                                 wxDefaultPosition, wxSize(283, 32), 0, "ID_STATICTEXT3");
    note_text->SetFont(dialog_font(8));
    add(note_text, centred);
    choice_label = new wxStaticText(this, ID_STATICTEXT4, translated("Select Hash Algorithm"),
                                    wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT4");
    choice_label->SetFont(dialog_font(8));
    add(choice_label, centred);

    value_label = new wxStaticText(this, ID_STATICTEXT5, translated("Hash Value:"), wxDefaultPosition,
                                   wxDefaultSize, 0, "ID_STATICTEXT5");
    value_label->SetFont(dialog_font(8));
    add(value_label, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    hash_field = new wxTextCtrl(this, ID_TEXTCTRL2, "-", wxDefaultPosition, wxSize(542, 249),
                                wxTE_MULTILINE, wxDefaultValidator, "ID_TEXTCTRL2");
    hash_field->SetFont(dialog_font(8));
    add(hash_field, centred);
    hash_choice = new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxSize(200, 29), 0, nullptr, 0,
                               wxDefaultValidator, "ID_CHOICE1");
    // Entries go in unsorted, so a position in the list equals the index in hash_entries.
    // OnMakeHash passes that position on, so sorting or filtering the list would pick the wrong
    // hash.
    for (int i = 0; i < hash_entry_count; ++i) {
        hash_choice->Append(translated(hash_entries[i].text));
        if (i == default_hash_entry)
            hash_choice->SetSelection(i);
    }
    hash_choice->SetFont(dialog_font(8));
    add(hash_choice, wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP);

    SetSizer(grid);
    // The given size is a minimum: taller GTK 3 themes get what the grid needs.
    wxSize client(873, 417);
    // IncTo raises width and height separately: a grid minimum of 900 x 400 gives 900 x 417.
    client.IncTo(grid->GetMinSize());
    SetClientSize(client);
    Layout();

    exit_button->Bind(wxEVT_BUTTON, &makehash::OnExit, this);
    make_button->Bind(wxEVT_BUTTON, &makehash::OnMakeHash, this);
    select_button->Bind(wxEVT_BUTTON, &makehash::OnSelectFile, this);
}

makehash::~makehash() = default;

void makehash::OnSelectFile(wxCommandEvent&)
{
    // An empty answer leaves the shown path alone. file_path is overwritten even then, but
    // OnMakeHash fills it again from the field.
    file_path = ask_file(nullptr, open_question(translated("Open a file to hash"), docpath, "*"));
    if (!file_path.empty())
        path_field->SetValue(file_path);
}

void makehash::OnMakeHash(wxCommandEvent&)
{
    // The field decides, not the last selection, so a typed path works as well as a picked one.
    file_path = path_field->GetLineText(0);
    made_hash made = compute_file_hash(file_path, hash_choice->GetSelection());
    // The hash field keeps its former text here, and no file is written.
    if (!made.file_found)
        return;
    if (made.hex.length() <= hash_field_limit) {
        hash_field->SetValue(made.hex);
    } else {
        // Only the shown text is cut. made.hex stays whole, so write_hash_file below still
        // receives the full value.
        hash_field->SetValue(made.hex.Left(hash_field_limit));
        throwmsg(translated("Warning\nTruncated in Text control to 4000 chars"), 3);
    }
    write_hash_file(made, file_path);
}

void makehash::OnExit(wxCommandEvent&)
{
    // Ends the ShowModal loop; the code is 0 whether or not a hash was made, so callers cannot
    // tell from it.
    EndModal(0);
}
