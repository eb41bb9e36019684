#include "gnupg/dialogs/gnupg_dialogs.h"
#include "core/ask_user.h"
#include "core/dialogs/wx_asker.h"
#include "gnupg/dialogs/gpg_busy.h"
#include "gnupg/dialogs/pw_request.h"
#include "gnupg/gpg_runner.h"

namespace {

// GnuPG's passphrase request answered in pw_request.
class gnupg_asker : public asker_layer {
public:
    bool passphrase(wxWindow* parent, const wxString& prompt, const wxString& caption,
                    wxString& answer) override
    {
        if (caption != gpg_passphrase_caption())
            return asker_layer::passphrase(parent, prompt, caption, answer);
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
};

} // namespace

void install_gnupg_dialogs()
{
    static gnupg_asker asker;
    asker.install_on_top();
    set_gpg_wait_watcher(gpg_busy_watch);
}
