#pragma once
// The program's asker: the toolkit's questions (core/dialogs/wx_asker.h)
// with the key pickers, ellky_load1 for a private key and LoadEllKey for a
// public one. The program installs it once at start; dialog tests that need
// the real pickers install it too.
#include "core/dialogs/wx_asker.h"

class key_dialog_asker : public wx_asker {
public:
    int pick_key(wxWindow* parent, key_side side, ell_pubkey* target) override;
};

// Installs the one key_dialog_asker; returns the asker it replaced.
user_asker* install_program_asker();
