#include "keystore/dialogs/key_dialog_seams.h"

#include "core/translate.h"
#include "ecc/globals.h"

#include <wx/filedlg.h>
#include <wx/textdlg.h>

namespace {
key_file_chooser chooser_hook;
key_passphrase_asker asker_hook;
} // namespace

void set_key_file_chooser(key_file_chooser chooser)
{
    chooser_hook = std::move(chooser);
}

wxString choose_key_file(const file_question& q)
{
    if (chooser_hook)
        return chooser_hook(q);
    long style = wxFD_OPEN;
    if (q.save)
        style = q.confirm_overwrite ? long(wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : long(wxFD_SAVE);
    return wxFileSelector(q.message, q.folder, q.default_name, q.default_ext, q.filter, style, nullptr);
}

wxString choose_private_import_file()
{
    file_question q;
    q.message = translated("Choose a file to import");
    q.folder = key_tray_dir;
    q.default_ext = translated("ciph|prv_o5");
    q.filter = translated("salted&stretched (*.ciph)|*.ciph|o5 encoded nude(*.prv_o5)|*.prv_o5");
    return choose_key_file(q);
}

void set_key_passphrase_asker(key_passphrase_asker asker)
{
    asker_hook = std::move(asker);
}

wxString ask_export_passphrase(wxWindow* parent)
{
    if (asker_hook)
        return asker_hook(parent);
    wxPasswordEntryDialog dlg(parent, translated("Give passphrase of private key emitting instance!"),
                              translated("Passphrase Dialog"), wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
    if (dlg.ShowModal() != wxID_OK)
        return wxString();
    return dlg.GetValue();
}

key_dialog_periods& key_dialog_timing()
{
    static key_dialog_periods periods;
    return periods;
}
