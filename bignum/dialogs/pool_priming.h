#pragma once
// The windows of the pool's priming: a file dialog and a prompt for typed
// characters. The flow itself (four attempts, the messages) is randpool::prime.
#include "bignum/randpool.h"

#include "core/dialogs/dialog_base.h"

class wxFilePickerCtrl;
class wxWindow;

// "Prime the Random Pool": a file field with a browse button (the toolkit's
// file chooser), "OK" and "Cancel". Ends with 1 and path() holding the file,
// or 0.
class pool_file_dialog : public quorvant_dialog {
public:
    pool_file_dialog(wxWindow* parent, int attempt);
    wxString path() const;

private:
    wxFilePickerCtrl* picker_ = nullptr;
};

class pool_priming_dialogs : public priming_questions {
public:
    explicit pool_priming_dialogs(wxWindow* parent = nullptr) : parent_(parent) {}
    // Off the GUI thread, or with gui_mode clear, no window opens: empty / false.
    wxString pick_file(int attempt) override;
    bool type_text(int attempt, wxString& text) override;

private:
    wxWindow* parent_;
};

// Installs one process-wide pool_priming_dialogs as the pool's priming
// questions; the program calls it once after the toolkit is up.
void install_pool_dialogs();
