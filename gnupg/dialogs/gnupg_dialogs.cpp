#include "gnupg/dialogs/gnupg_dialogs.h"
#include "core/ask_user.h"
#include "core/dialogs/wx_asker.h"
#include "gnupg/dialogs/gpg_busy.h"
#include "gnupg/dialogs/pw_request.h"
#include "gnupg/gpg_runner.h"

namespace {

// The asker installed before this one, with GnuPG's passphrase request
// answered in pw_request. Everything else goes on to the asker below, or
// gets the headless answer when there is none.
class gnupg_asker : public user_asker {
public:
    user_asker* below = nullptr;

    std::vector<wxString> choose_files(wxWindow* parent, const file_question& q) override
    {
        return below ? below->choose_files(parent, q) : std::vector<wxString>{};
    }
    wxString choose_folder(wxWindow* parent, const wxString& message, const wxString& start) override
    {
        return below ? below->choose_folder(parent, message, start) : wxString();
    }
    bool yes_no(wxWindow* parent, const wxString& question, bool default_no) override
    {
        return below && below->yes_no(parent, question, default_no);
    }
    bool line_of_text(wxWindow* parent, const wxString& prompt, wxString& answer) override
    {
        if (below)
            return below->line_of_text(parent, prompt, answer);
        answer.clear();
        return false;
    }
    bool passphrase(wxWindow* parent, const wxString& prompt, const wxString& caption,
                    wxString& answer) override
    {
        if (caption != gpg_passphrase_caption()) {
            if (below)
                return below->passphrase(parent, prompt, caption, answer);
            answer.clear();
            return false;
        }
        if (!wx_asker::windows_allowed()) {
            answer.clear();
            return false;
        }
        // The request always answers: its close box leaves the run's
        // previous answer in place, its timer submits what was typed.
        pw_request dlg(parent, prompt, answer);
        dlg.ShowModal();
        return true;
    }
    int pick_key(wxWindow* parent, key_side side, ell_pubkey* target) override
    {
        return below ? below->pick_key(parent, side, target) : 0;
    }
};

gnupg_asker the_asker;

} // namespace

void install_gnupg_dialogs()
{
    // Installed again (a test after another): it stays on top of the same asker.
    if (installed_user_asker() != &the_asker)
        the_asker.below = install_user_asker(&the_asker);
    set_gpg_wait_watcher(gpg_busy_watch);
}
