/*
 * Builds the controls, window behaviour and key display that the GnuPG dialogs have in common. The
 * one state kept here is session_guard; the public key on show comes from the globals pub_keyids,
 * pub_keylines and sel_pub_index. gpg_public_keys_found has to run before show_gpg_public_key,
 * which reads those lists but does not load them.
 */
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "core/ask_user.h"
#include "core/messages.h"
#include "core/translate.h"
#include "gnupg/dialogs/gpg_add_pub.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_keylist.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
std::function<bool()> session_guard;
} // namespace

wxString choose_gpg_file(const wxString& message, const wxString& folder, const wxString& name,
                         const wxString& extension, const wxString& filter, long style)
{
    file_question q = open_question(message, folder, filter);
    q.default_name = name;
    q.default_ext = extension;
    // wxFD_OPEN sets neither flag; wxFD_SAVE alone sets save but leaves confirm_overwrite off.
    q.save = (style & wxFD_SAVE) != 0;
    q.confirm_overwrite = (style & wxFD_OVERWRITE_PROMPT) != 0;
    return ask_file(nullptr, q);
}

void set_gpg_session_guard(std::function<bool()> guard)
{
    session_guard = std::move(guard);
}

bool gpg_session_ok()
{
    // An empty std::function counts as consent; calling it would throw.
    return !session_guard || session_guard();
}

void show_note(const gpg_note& note)
{
    if (!note.text.empty())
        throwmsg(note.text, note.seconds);
}

void apply_gpg_frame_rules(wxDialog* dialog)
{
    // Swallowing Escape keeps wxDialog from treating it as Cancel; other keys must be skipped on,
    // or the controls would not get them.
    dialog->Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_ESCAPE)
            e.Skip();
    });
    // The event is not skipped, so wxDialog's own close handling does not run. EndModal is valid
    // only inside a modal loop, hence the plain Hide otherwise.
    dialog->Bind(wxEVT_CLOSE_WINDOW, [dialog](wxCloseEvent&) {
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        else
            dialog->Hide();
    });
}

wxButton* named_button(wxWindow* parent, const wxString& label, const wxString& name, int points)
{
    auto* b = new wxButton(parent, wxID_ANY, label);
    b->SetName(name);
    // Zero points keeps the control's default font.
    if (points > 0)
        b->SetFont(dialog_font(points));
    return b;
}

wxStaticText* named_text(wxWindow* parent, const wxString& label, const wxString& name, int points)
{
    auto* t = new wxStaticText(parent, wxID_ANY, label);
    t->SetName(name);
    if (points > 0)
        t->SetFont(dialog_font(points));
    return t;
}

wxTextCtrl* named_field(wxWindow* parent, const wxString& name, int points, long style,
                        const wxSize& size)
{
    auto* t = new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, size, style);
    t->SetName(name);
    if (points > 0)
        t->SetFont(dialog_font(points));
    return t;
}

void end_gpg_dialog(wxDialog* dialog, int code)
{
    if (dialog->IsModal())
        dialog->EndModal(code);
    else
        dialog->SetReturnCode(code);
}

void fill_key_list(wxListBox* list, const wxArrayString& lines)
{
    list->Clear();
    if (!lines.IsEmpty())
        list->Append(lines);
}

wxStaticText* gpg_trust_warning(wxWindow* parent, const wxString& text, const wxString& name)
{
    auto* warning = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_CENTRE_HORIZONTAL | wxBORDER_SIMPLE);
    warning->SetName(name);
    warning->SetForegroundColour(wxColour(213, 5, 5));
    warning->SetFont(dialog_font(11));
    return warning;
}

bool gpg_public_keys_found()
{
    if (get_pubkeylist() >= 1)
        return true;
    throwmsg(translated("Flawed installation of GnuPG\nno public keys found!\n must create one first\ndirectly in GnuPG"), 3);
    return false;
}

void show_gpg_public_key(wxTextCtrl* keyid, wxTextCtrl* keyline)
{
    wxString id, line;
    gpg_key_fields(pub_keyids, pub_keylines, sel_pub_index, id, line);
    keyid->ChangeValue(id);
    keyline->ChangeValue(line);
}

bool choose_gpg_public_key(wxDialog* dialog)
{
    if (!gpg_session_ok()) {
        // Close runs the handler bound by apply_gpg_frame_rules, so a modal dialog ends with
        // wxID_CANCEL.
        dialog->Close();
        return false;
    }
    gpg_add_pub dlg(dialog);
    // The chooser's result is not looked at: true means only that it ran, and the caller then
    // shows whatever key sel_pub_index names.
    dlg.ShowModal();
    return true;
}
