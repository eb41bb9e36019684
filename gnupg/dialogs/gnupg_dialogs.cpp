#include "gnupg/dialogs/gnupg_dialogs.h"
#include "core/ask_user.h"
#include "core/dialogs/wx_asker.h"
#include "gnupg/dialogs/gpg_busy.h"
#include "gnupg/dialogs/pw_request.h"
#include "gnupg/gpg_runner.h"
#include "core/gui_mode.h"
#include "core/messages.h"

#include <memory>
#include <wx/app.h>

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

// After the runner has said that it stopped a run, the reports the caller
// goes on to make of that run ("could not get the key list", "empty key
// list", "Bad Passphrase", ...) would only repeat it, or say something
// wrong: they are held back until the user's action has ended (the event
// loop takes its next queued call) or the next run begins.
std::unique_ptr<muted_messages> after_stop;

void quiet_after_stop()
{
    if (after_stop || !wxTheApp || !on_gui_thread())
        return;
    after_stop = std::make_unique<muted_messages>();
    wxTheApp->CallAfter([] { after_stop.reset(); });
}

} // namespace

void install_gnupg_dialogs()
{
    static gnupg_asker asker;
    asker.install_on_top();
    set_gpg_wait_watcher([](gpg_wait_phase phase) {
        if (phase == gpg_wait_phase::begin)
            after_stop.reset();
        return gpg_busy_watch(phase);
    });
    set_gpg_stop_listener(quiet_after_stop);
}
