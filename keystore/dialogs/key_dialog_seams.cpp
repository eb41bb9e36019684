#include "keystore/dialogs/key_dialog_seams.h"

#include "core/ask_user.h"
#include "core/translate.h"
#include "ecc/globals.h"

wxString choose_private_import_file()
{
    file_question q;
    q.message = translated("Choose a file to import");
    q.folder = key_tray_dir;
    q.default_ext = translated("ciph|prv_o5");
    q.wildcard = translated("salted&stretched (*.ciph)|*.ciph|o5 encoded nude(*.prv_o5)|*.prv_o5");
    return ask_file(nullptr, q);
}

wxString ask_export_passphrase(wxWindow* parent)
{
    wxString passphrase;
    ask_passphrase(parent, translated("Give passphrase of private key emitting instance!"), passphrase,
                   translated("Passphrase Dialog"));
    return passphrase;
}
key_dialog_periods& key_dialog_timing()
{
    static key_dialog_periods periods;
    return periods;
}
