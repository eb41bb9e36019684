#pragma once
// The toolkit's answers to the questions of core/ask_user.h: the file and
// folder selectors, AskDialog, AskInput and the passphrase box. Each asks
// only with gui_mode set, on the GUI thread; otherwise it gives the headless
// answer. It picks no key: the key dialogs add that (keystore/dialogs).
#include "core/ask_user.h"

class wx_asker : public user_asker {
public:
    std::vector<wxString> choose_files(wxWindow* parent, const file_question& q) override;
    wxString choose_folder(wxWindow* parent, const wxString& message, const wxString& start) override;
    yes_no_answer yes_no(wxWindow* parent, const wxString& question, bool default_no) override;
    bool line_of_text(wxWindow* parent, const wxString& prompt, wxString& answer) override;
    bool passphrase(wxWindow* parent, const wxString& prompt, const wxString& caption,
                    wxString& answer) override;
    int pick_key(wxWindow* parent, key_side side, ell_pubkey* target) override;

    // gui_mode set and on the GUI thread: windows may be shown.
    static bool windows_allowed();
};

// The one installed by install_core_dialogs.
wx_asker& core_wx_asker();
