/*
 * Opens the picker for the requested side, or returns 0 where windows are not allowed.
 */
#include "keystore/dialogs/key_asker.h"

#include "keystore/dialogs/LoadEllKey.h"
#include "keystore/dialogs/ellky_load1.h"

int key_dialog_asker::pick_key(wxWindow* parent, key_side side, ell_pubkey* target)
{
    if (!windows_allowed())
        return 0;
    if (side == key_side::private_key) {
        ellky_load1 picker(parent);
        return picker.ShowModal();
    }
    // The result does not tell a load from a cancel; the caller must inspect target.
    LoadEllKey picker(parent, target);
    return picker.ShowModal();
}

user_asker* install_program_asker()
{
    static key_dialog_asker asker;
    return install_user_asker(&asker);
}
