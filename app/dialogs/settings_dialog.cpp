/*
 * Shows and edits the global settings cryptpath, docpath, default_cipher_index and
 * default_hash_index. The constructor lays out the controls, binds the buttons and finally loads
 * the globals into the fields; OnAccept copies the fields back, and both directory buttons share
 * select_dir. The code that writes a global first asks ensure_armed, and closes the dialog without
 * writing when that fails. The two choices store list positions, so the order of the entries is
 * part of the settings' meaning.
 */
#include "app/dialogs/settings_dialog.h"

#include "core/ask_user.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/globals.h"
#include "hashing/globals.h"
#include "hashing/proof_hashes.h"
#include "session/globals.h"
#include "session/session_state.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Hands back the control it was given, so that one can be created, styled and added to the grid in
// a single expression. As a template it keeps the exact type, and the result fits members such as
// cipher_choice_ without a cast. A null background leaves the colour unchanged.
template <class Control>
Control* styled(Control* control, int points, const wxColour* background = nullptr)
{
    control->SetFont(dialog_font(points));
    if (background)
        control->SetBackgroundColour(*background);
    return control;
}

// An entry's position is the value kept in default_cipher_index: "flight_x" is 2. Reordering the
// names would make a setting stored earlier select a different cipher.
const char* const cipher_entries[9] = {"aes",      "threefish", "flight_x",  "F_cnt_lb", "F_cnt_lc",
                                       "F_cnt_ld", "Tolvas_l",  "Tolvas_lc", "chimera"};
// Positions are values of default_hash_index, "skein" being 2. This holds in the list on screen
// only as long as no entry before it is left out.
const char* const hash_entries[6] = {"sha512", "JH", "skein", "Tolvas_b", "Tolvas_c", "Tolvas_d"};

} // namespace

// The identifiers are drawn once at program start and shared by all instances of the dialog; they
// only need to tell the controls of one dialog apart.
const wxWindowID Settings::ID_BUTTON3 = wxNewId();
const wxWindowID Settings::ID_STATICTEXT2 = wxNewId();
const wxWindowID Settings::ID_BUTTON1 = wxNewId();
const wxWindowID Settings::ID_STATICTEXT1 = wxNewId();
const wxWindowID Settings::ID_TEXTCTRL1 = wxNewId();
const wxWindowID Settings::ID_BUTTON2 = wxNewId();
const wxWindowID Settings::ID_STATICTEXT3 = wxNewId();
const wxWindowID Settings::ID_TEXTCTRL2 = wxNewId();
const wxWindowID Settings::ID_BUTTON4 = wxNewId();
const wxWindowID Settings::ID_STATICTEXT4 = wxNewId();
const wxWindowID Settings::ID_CHOICE1 = wxNewId();
const wxWindowID Settings::ID_STATICTEXT5 = wxNewId();
const wxWindowID Settings::ID_CHOICE2 = wxNewId();

Settings::Settings(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    // The dialog is built whatever this returns; OnAccept and select_dir ask again before they
    // write.
    ensure_armed();
    Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, "Settings");
    const wxColour cancel_bg(250, 207, 207, 255), title_bg(247, 196, 247, 255), accept_bg(200, 240, 213, 255);
    // The grid fills three cells per row from left to right, so the order of the Add calls is the
    // layout. Row one is cancel, title and an empty cell; row two is a spacer, accept and an empty
    // cell. The spacers must stay, since dropping one would move each later control one cell
    // forward.
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    const int both = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
    const int vertical = wxALL | wxALIGN_CENTER_VERTICAL;

    auto* cancel = styled(new wxButton(this, ID_BUTTON3, translated("Exit/Cancel"), wxDefaultPosition,
                                       wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON3"),
                          11, &cancel_bg);
    grid->Add(cancel, 1, vertical, 5);
    grid->Add(styled(new wxStaticText(this, ID_STATICTEXT2, translated("Set some  permanent defaults here"),
                                      wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2"),
                     14, &title_bg),
              1, both, 5);
    grid->Add(-1, -1, 1, both, 5);
    grid->Add(79, 20, 1, both, 5);
    auto* accept = styled(new wxButton(this, ID_BUTTON1, translated("Exit/accept"), wxDefaultPosition,
                                       wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON1"),
                          11, &accept_bg);
    grid->Add(accept, 1, both, 5);
    grid->Add(-1, -1, 1, both, 5);
    grid->Add(styled(new wxStaticText(this, ID_STATICTEXT1, translated("Directory for Signing"), wxDefaultPosition,
                                      wxDefaultSize, 0, "ID_STATICTEXT1"),
                     8),
              1, both, 5);
    doc_field_ = styled(new wxTextCtrl(this, ID_TEXTCTRL1, wxEmptyString, wxDefaultPosition, wxSize(437, 26), 0,
                                       wxDefaultValidator, "ID_TEXTCTRL1"),
                        8);
    grid->Add(doc_field_, 1, both, 5);
    auto* doc_button = styled(new wxButton(this, ID_BUTTON2, translated("Select Directory"), wxDefaultPosition,
                                           wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON2"),
                              8);
    grid->Add(doc_button, 1, both, 5);
    grid->Add(styled(new wxStaticText(this, ID_STATICTEXT3, translated("Directory for En/Deciphering"),
                                      wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT3"),
                     8),
              1, both, 5);
    crypt_field_ = styled(new wxTextCtrl(this, ID_TEXTCTRL2, wxEmptyString, wxDefaultPosition, wxSize(434, 26), 0,
                                         wxDefaultValidator, "ID_TEXTCTRL2"),
                          8);
    grid->Add(crypt_field_, 1, both, 5);
    auto* crypt_button = styled(new wxButton(this, ID_BUTTON4, translated("Select Directory"), wxDefaultPosition,
                                             wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON4"),
                                8);
    grid->Add(crypt_button, 1, both, 5);
    grid->Add(styled(new wxStaticText(this, ID_STATICTEXT4, translated("Default Cipher"), wxDefaultPosition,
                                      wxDefaultSize, 0, "ID_STATICTEXT4"),
                     8),
              1, both, 5);
    cipher_choice_ = styled(new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxSize(168, 29), 0, nullptr, 0,
                                         wxDefaultValidator, "ID_CHOICE1"),
                            8);
    // Entry 4, "F_cnt_lc", is preselected as the fallback: it stays chosen when the stored index
    // turns out to be out of range further down.
    for (int i = 0; i < 9; ++i) {
        cipher_choice_->Append(translated(cipher_entries[i]));
        if (i == 4)
            cipher_choice_->SetSelection(4);
    }
    grid->Add(cipher_choice_, 1, vertical, 5);
    grid->Add(-1, -1, 1, both, 5);
    grid->Add(styled(new wxStaticText(this, ID_STATICTEXT5, translated("Default Hash"), wxDefaultPosition,
                                      wxDefaultSize, 0, "ID_STATICTEXT5"),
                     8),
              1, both, 5);
    hash_choice_ = styled(new wxChoice(this, ID_CHOICE2, wxDefaultPosition, wxSize(164, 29), 0, nullptr, 0,
                                       wxDefaultValidator, "ID_CHOICE2"),
                          8);
    // Only the hashes a signature, stamp or MAC may rest on; they lead the
    // setting's indexes, so an entry's position is its index.
    for (int i = 0; i < 6; ++i)
        if (proof_default_hash_index(i) == i)
            hash_choice_->Append(translated(hash_entries[i]));
    hash_choice_->SetSelection(0);
    grid->Add(hash_choice_, 1, vertical, 5);
    SetSizer(grid);
    // Fit sizes the dialog to its contents, and SetSizeHints keeps it from being made smaller than
    // that.
    grid->Fit(this);
    grid->SetSizeHints(this);

    Bind(wxEVT_COMMAND_BUTTON_CLICKED, &Settings::OnCancel, this, ID_BUTTON3);
    Bind(wxEVT_COMMAND_BUTTON_CLICKED, &Settings::OnAccept, this, ID_BUTTON1);
    Bind(wxEVT_COMMAND_BUTTON_CLICKED, &Settings::OnSelectDocDir, this, ID_BUTTON2);
    Bind(wxEVT_COMMAND_BUTTON_CLICKED, &Settings::OnSelectCryptDir, this, ID_BUTTON4);

    // The stored values are loaded last, because a choice can select an entry only after it has
    // been appended.
    crypt_field_->SetValue(cryptpath);
    doc_field_->SetValue(docpath);
    // The cast lets one comparison reject both ends of the range: -1 turns into a very large
    // unsigned number and fails, leaving entry 4 selected, while 8 passes and selects "chimera".
    if (static_cast<unsigned>(default_cipher_index) <= 8)
        cipher_choice_->SetSelection(default_cipher_index);
    // The stored index passes through the same function that filtered the list. If it maps to
    // another index, the dialog shows that one, and accepting then stores it in place of the old
    // value.
    hash_choice_->SetSelection(proof_default_hash_index(default_hash_index));
}

Settings::~Settings() = default;

void Settings::OnCancel(wxCommandEvent&)
{
    // The argument is the toolkit's force flag, not a result: with false, a close handler may
    // still refuse.
    Close(false);
}

void Settings::OnAccept(wxCommandEvent&)
{
    if (!ensure_armed()) {
        Close(false);
        return;
    }
    // The texts are taken as they stand in the fields, so an emptied field stores an empty path.
    cryptpath = crypt_field_->GetValue();
    docpath = doc_field_->GetValue();
    default_cipher_index = cipher_choice_->GetSelection();
    default_hash_index = hash_choice_->GetSelection();
    Close(true);
}

// The reference is the caller's own setting, docpath or cryptpath, so an assignment here takes
// effect at once. The field is refilled from the setting in either case, which also drops text
// typed by hand: with "/a" stored and "/b" typed, a cancelled chooser puts "/a" back.
void Settings::select_dir(wxString& global, wxTextCtrl* field, const char* message)
{
    if (!ensure_armed()) {
        Close(false);
        return;
    }
    const wxString chosen = ask_folder(this, translated(message), global);
    // A cancel says nothing: the field shows the folder that stays.
    if (!chosen.empty())
        global = chosen;
    field->SetValue(global);
}

void Settings::OnSelectDocDir(wxCommandEvent&)
{
    // The message is passed untranslated, as select_dir translates it.
    select_dir(docpath, doc_field_, "select the working directory for signing and proving");
}

void Settings::OnSelectCryptDir(wxCommandEvent&)
{
    select_dir(cryptpath, crypt_field_, "select the working directory for enciphering or deciphering");
}
