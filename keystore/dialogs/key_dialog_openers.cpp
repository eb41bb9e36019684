/*
 * Runs each key dialog as a fresh object per call, so a manager shown again after a change carries
 * over nothing from its predecessor.
 */
#include "keystore/dialogs/key_dialog_openers.h"

#include "keystore/dialogs/DeletePubEllky.h"
#include "keystore/dialogs/Del_imp_priv.h"
#include "keystore/dialogs/LoadSave_ell_pub.h"

int open_load_save_public(wxWindow* parent)
{
    LoadSave_ell_pub dlg(parent);
    return dlg.ShowModal();
}

int open_edit_pubkey_list(wxWindow* parent)
{
    DeletePubEllky dlg(parent);
    return dlg.ShowModal();
}

int open_edit_privkey_list(wxWindow* parent)
{
    Del_imp_priv dlg(parent);
    return dlg.ShowModal();
}
