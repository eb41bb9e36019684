#include "pkcipher/dialogs/pk_dialogs.h"

#include "core/dialogs/ask_dialog.h"
#include "core/dialogs/ask_input.h"
#include "keystore/dialogs/LoadEllKey.h"
#include "keystore/dialogs/ellky_load1.h"
#include "pkcipher/dialogs/Cap_Questn.h"
#include "pkcipher/pk_questions.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

void install_pkcipher_dialogs()
{
    pk_hooks& h = pk_seams();
    if (!h.cap_question)
        h.cap_question = [](wxWindow* parent, const wxString& prompt, wxString& key_text, bool& legacy) {
            Cap_Questn dialog(parent, prompt, &key_text, &legacy);
            const int result = dialog.ShowModal();
            if (result != 1)
                key_text.clear();
            return result == 1 ? 1 : 0;
        };
    if (!h.ask_input)
        h.ask_input = [](wxWindow* parent, const wxString& prompt, wxString& answer, bool hide_typed) {
            AskInput dialog(parent, prompt, &answer, wxID_ANY, wxDefaultPosition, wxDefaultSize, hide_typed);
            return dialog.ShowModal() == 1 ? 1 : 0;
        };
    if (!h.ask_dialog)
        h.ask_dialog = [](wxWindow* parent, const wxString& question) {
            AskDialog dialog(parent, question);
            return dialog.ShowModal();
        };
    if (!h.message_box)
        h.message_box = [](const wxString& caption, const wxString& text) {
            wxMessageBox(text, caption, wxOK | wxCENTRE, nullptr);
        };
    if (!h.choose_file)
        h.choose_file = [](wxWindow*, const pk_file_question& q) {
            const long style = q.save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : wxFD_OPEN;
            return wxFileSelector(q.message, q.folder, q.default_name, q.default_ext, q.wildcard, style,
                                  nullptr);
        };
    if (!h.pick_public_key)
        h.pick_public_key = [](wxWindow* parent, ell_pubkey& target) {
            LoadEllKey dialog(parent, &target);
            return dialog.ShowModal();
        };
    if (!h.pick_private_key)
        h.pick_private_key = [](wxWindow* parent) {
            ellky_load1 dialog(parent);
            return dialog.ShowModal();
        };
}
