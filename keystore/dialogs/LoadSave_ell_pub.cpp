/*
 * Shows a public key in editable fields and makes another one current once it has passed its
 * checks. The dialog works on its own working_key: retrieve_locally lets LoadEllKey write into it,
 * while import_pell reads into a separate key and assigns that at the end. Both then call show_key
 * and assign working_key to cur_pubkey. save_locally goes the other way and hands the field texts
 * to save_public_key. These three handlers ask key_dialogs_armed and close the dialog when it
 * refuses.
 */
#include "keystore/dialogs/LoadSave_ell_pub.h"

#include "core/ask_user.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "keystore/dialogs/LoadEllKey.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "keystore/pell_file.h"
#include "keystore/private_list_edit.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
wxTextCtrl* field(wxWindow* parent, const char* name, const wxSize& size)
{
    return new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, size, 0, wxDefaultValidator, name);
}
// The label serves twice: translated as the caption and untranslated as the window name, so a
// lookup by name does not depend on the language.
wxButton* button(wxWindow* parent, const char* label)
{
    return new wxButton(parent, wxID_ANY, translated(label), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                        label);
}
} // namespace

LoadSave_ell_pub::LoadSave_ell_pub(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    armed_ = armed_by(key_dialogs_armed, wxID_CANCEL);
    if (!armed_)
        return;
    Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE);
    SetBackgroundColour(wxColour(204, 249, 204));
    // Three columns fill row by row in the order of the Add calls, and the spacers hold empty
    // cells. Without the one after the heading, "ID:" would move up into the first row and shift
    // everything after it.
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    auto* exit_button = button(this, "Cance/Exit");
    exit_button->SetBackgroundColour(wxColour(242, 174, 174));
    grid->Add(exit_button, 1, wxALL, 5);
    auto* heading = new wxStaticText(this, wxID_ANY, translated("Load/Save extern public elliptic key"));
    heading->SetForegroundColour(wxColour(14, 163, 40));
    grid->Add(heading, 1, wxALL, 5);
    grid->AddSpacer(1);
    for (const char* label : {"ID:", "Name:", "Domain Name:"})
        grid->Add(new wxStaticText(this, wxID_ANY, translated(label)), 1, wxALL, 5);
    id_field = field(this, "id_field", wxSize(113, 23));
    name_field = field(this, "name_field", wxSize(387, 22));
    domain_field = field(this, "domain_field", wxDefaultSize);
    grid->Add(id_field, 1, wxALL | wxEXPAND, 5);
    grid->Add(name_field, 1, wxALL | wxEXPAND, 5);
    grid->Add(domain_field, 1, wxALL | wxEXPAND, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, translated("Ax:")), 1, wxALL, 5);
    ax_field = field(this, "ax_field", wxSize(575, 22));
    grid->Add(ax_field, 1, wxALL | wxEXPAND, 5);
    grid->Add(20, 11, 1, wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, translated("Ay:")), 1, wxALL, 5);
    ay_field = field(this, "ay_field", wxSize(577, 22));
    grid->Add(ay_field, 1, wxALL | wxEXPAND, 5);
    grid->Add(20, 12, 1, wxALL, 5);
    auto* save = button(this, "Save Locally");
    auto* retrieve = button(this, "Retrieve Locally");
    auto* import = button(this, "Import from File");
    grid->Add(save, 1, wxALL, 5);
    grid->Add(retrieve, 1, wxALL, 5);
    grid->Add(import, 1, wxALL, 5);
    finish_layout(grid);
    exit_button->Bind(wxEVT_BUTTON, &LoadSave_ell_pub::cancel, this);
    save->Bind(wxEVT_BUTTON, &LoadSave_ell_pub::save_locally, this);
    retrieve->Bind(wxEVT_BUTTON, &LoadSave_ell_pub::retrieve_locally, this);
    import->Bind(wxEVT_BUTTON, &LoadSave_ell_pub::import_pell, this);
    // Starting from cur_pubkey fills the fields at once and gives a cancelled picker a key to fall
    // back on.
    working_key.assign(&cur_pubkey);
    show_key();
}

// Replaces whatever was typed in the fields with the values of working_key. ChangeValue, unlike
// SetValue, sends no text event.
void LoadSave_ell_pub::show_key()
{
    id_field->ChangeValue(working_key.id);
    name_field->ChangeValue(working_key.name);
    domain_field->ChangeValue(working_key.domname);
    wxString x, y;
    longnumber ax(working_key.a.x), ay(working_key.a.y);
    ax.to_hex(x, 0);
    ay.to_hex(y, 0);
    ax_field->ChangeValue(x);
    ay_field->ChangeValue(y);
}

void LoadSave_ell_pub::close_dialog()
{
    if (IsModal())
        EndModal(wxID_CANCEL);
}

void LoadSave_ell_pub::cancel(wxCommandEvent&)
{
    close_dialog();
}

// The texts are read from the fields at the click, so edits made by hand are what gets passed on.
// The dialog stays open afterwards.
void LoadSave_ell_pub::save_locally(wxCommandEvent&)
{
    if (!key_dialogs_armed()) {
        close_dialog();
        return;
    }
    save_public_key(working_key, id_field->GetValue(), name_field->GetValue(), domain_field->GetValue(),
                    ax_field->GetValue(), ay_field->GetValue());
}

void LoadSave_ell_pub::retrieve_locally(wxCommandEvent&)
{
    {
        LoadEllKey picker(this, &working_key);
        picker.ShowModal();
    }
    // The picker's modal result is the same for a load and a cancel, so the record itself is
    // tested. After a cancel this is the previous key, which, if valid, is simply shown and
    // assigned again.
    if (!working_key.accept(true)) {
        throwmsg(translated("invalid public key\nwill not use!"), 2);
        return;
    }
    // The session may have been disarmed while the picker was open, so the guard is asked after it
    // closes and before the key is shown or made current.
    if (!key_dialogs_armed()) {
        close_dialog();
        return;
    }
    show_key();
    cur_pubkey.assign(&working_key);
}

void LoadSave_ell_pub::import_pell(wxCommandEvent&)
{
    if (!key_dialogs_armed()) {
        close_dialog();
        return;
    }
    file_question q;
    q.message = translated("Choose a file to open");
    q.folder = key_tray_dir;
    q.default_ext = translated("pell|");
    q.wildcard = translated("regular pell|*.pell|anyfile|*");
    const wxString path = ask_file(nullptr, q);
    if (path.empty())
        return; // a cancel says nothing
    // The file is read into a separate key, so each refusal below can return without touching
    // working_key, the fields or cur_pubkey.
    ell_pubkey key;
    key.assign(&working_key);
    if (!load_pell(key, path)) {
        newsbox(translated("malformed key\n aborting key_load!"));
        return;
    }
    // The domain is looked up by the name the key claims; a negative result means it is unknown,
    // and then there is no curve to test the point against.
    ellipdomain dom;
    if (domain_list.get_by_name(dom, key.domname) < 0) {
        captioned_box(translated("Message"), translated("claimed key domain is not known\n will not load!\nresetting to last key"));
        return;
    }
    // Checked as read: the curve test would reduce a coordinate in place.
    key.a.neutral = 0;
    // The neutral mark is cleared first, so that the check does not see a mark left over from the
    // key assigned above. A point off the curve gets its own message because the claimed domain
    // may be what does not fit.
    const public_point_fault fault = public_point_check(key.a, dom);
    if (fault == public_point_fault::off_curve) {
        captioned_box(translated("Message"),
                      translated("key is incompatible with claimed domain\n will not load!\nresetting to last key"));
        return;
    }
    if (fault != public_point_fault::none) {
        captioned_box(translated("Message"),
                      translated("key is no usable public key\n will not load!\nresetting to last key"));
        return;
    }
    working_key.assign(&key);
    show_key();
    cur_pubkey.assign(&working_key);
}
