#pragma once
// The pool's priming window for its file question. The flow itself (four
// attempts, the messages, the questions) is randpool::prime.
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

// Makes prime() ask, and answers its file question in pool_file_dialog, on
// top of the installed asker (the characters go to the asker's hidden
// one-line input); the program calls it once after the toolkit is up.
void install_pool_dialogs();
