/*
 * Connects the shared question hooks to real windows, filling only the hooks that are still empty.
 */
#include "pkcipher/dialogs/pk_dialogs.h"

#include "pkcipher/dialogs/Cap_Questn.h"
#include "pkcipher/pk_questions.h"

#include <wx/msgdlg.h>

void install_pkcipher_dialogs()
{
    pk_hooks& h = pk_seams();
    if (!h.cap_question)
        h.cap_question = [](wxWindow* parent, const wxString& prompt, wxString& key_text, bool& legacy) {
            Cap_Questn dialog(parent, prompt, &key_text, &legacy);
            const int result = dialog.ShowModal();
            // Any result but 1 counts as a cancel, so text already entered is dropped instead of
            // reaching the caller.
            if (result != 1)
                key_text.clear();
            return result == 1 ? 1 : 0;
        };
    if (!h.message_box)
        h.message_box = [](const wxString& caption, const wxString& text) {
            wxMessageBox(text, caption, wxOK | wxCENTRE, nullptr);
        };
}
