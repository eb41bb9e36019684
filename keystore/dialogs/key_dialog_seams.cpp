/*
 * Puts the key dialogs' file and passphrase questions, and holds the guard and timer periods they
 * share.
 */
#include "keystore/dialogs/key_dialog_seams.h"

#include "core/ask_user.h"
#include "core/translate.h"
#include "ecc/globals.h"

#include <utility>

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
namespace {
// Built on first use, so it is ready even for a caller that runs during static initialisation.
key_dialog_guard& guard()
{
    static key_dialog_guard g;
    return g;
}
} // namespace

void set_key_dialog_guard(key_dialog_guard g)
{
    guard() = std::move(g);
}

bool key_dialogs_armed()
{
    // No handler counts as armed; the test also avoids calling an empty std::function, which would
    // throw.
    return !guard().armed || guard().armed();
}

void key_dialogs_disarm()
{
    if (guard().disarm)
        guard().disarm();
}

// The pickers read their period while being constructed, so a change affects only those opened
// later.
key_dialog_periods& key_dialog_timing()
{
    static key_dialog_periods periods;
    return periods;
}
