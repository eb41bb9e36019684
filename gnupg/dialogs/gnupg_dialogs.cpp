#include "gnupg/dialogs/gnupg_dialogs.h"
#include "gnupg/dialogs/gpg_busy.h"
#include "gnupg/dialogs/pw_request.h"
#include "gnupg/gpg_runner.h"

void install_gnupg_dialogs()
{
    set_gpg_passphrase_source([](const wxString& prompt, wxString& passphrase) {
        pw_request dlg(nullptr, prompt, passphrase);
        dlg.ShowModal();
    });
    set_gpg_wait_watcher(gpg_busy_watch);
}
