#pragma once
// Shows that GnuPG is running and lets the user stop it. The runner's wait
// watcher (installed by install_gnupg_dialogs) opens it once a run has lasted
// gpg_busy_after_ms, keeps it and the other windows painted while the run
// lasts, and hands "Stop" (or the close box) back to the runner, which then
// kills GnuPG. Input to the other windows waits until the run has ended.
#include "gnupg/gpg_runner.h"

#include "core/dialogs/dialog_base.h"

class wxGauge;

class gpg_busy : public quorvant_dialog {
public:
    explicit gpg_busy(wxWindow* parent);
    ~gpg_busy() override = default;

    void OnStop(wxCommandEvent& event);
    bool stop_asked() const { return stop_asked_; }
    // Moves the activity bar on.
    void pulse();

private:
    wxGauge* activity_ = nullptr;
    bool stop_asked_ = false;
};

// The wait watcher behind the window: true while the run may go on.
bool gpg_busy_watch(gpg_wait_phase phase);
