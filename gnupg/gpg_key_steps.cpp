/*
 * Carries out what the key dialogs ask for: it checks the input, calls the matching key command
 * and turns a failure into a note for the caller to show. Row selection copies an entry of the
 * global key id arrays into the sel_ globals. Key generation takes three calls in order: build the
 * request, ask for a refusal, then make the key; the last step does not ask for the refusal
 * itself. The replaceable key maker is the only state kept here.
 */
#include "gnupg/gpg_key_steps.h"
#include "core/translate.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_keycmds.h"

namespace {

// Shared by the whole program: a maker put in stays until it is replaced, and setting an empty
// function brings gpg_make_key back.
gpg_key_maker key_maker;

bool has_control(const wxString& s)
{
    // Besides the low controls and delete this covers 0x80 to 0x9f, which the check of the same
    // name beside the key commands lets through.
    for (wxUniChar c : s)
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            return true;
    return false;
}

} // namespace

wxString gpg_export_proposal(const wxString& keyline)
{
    wxString name = keyline + translated(".asc");
    // Characters are replaced one for one, so the length stays and "A B/C" becomes "A_B_C" before
    // the ending.
    for (wxString::iterator it = name.begin(); it != name.end(); ++it) {
        wxUniChar c = *it;
        if (c == ' ' || c == '/' || c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            *it = '_';
    }
    return name;
}

bool gpg_take_row(gpg_side side, int row)
{
    const wxArrayString& ids = side == gpg_side::priv ? priv_keyids : pub_keyids;
    // Row -1, the usual "nothing selected" of a list control, and a row equal to the count both
    // end here.
    if (row < 0 || size_t(row) >= ids.GetCount())
        return false;
    // Index and id are set together so that they keep naming the same key.
    if (side == gpg_side::priv) {
        sel_priv_index = row;
        sel_priv_keyid = ids[size_t(row)];
    } else {
        sel_pub_index = row;
        sel_pub_keyid = ids[size_t(row)];
    }
    return true;
}

bool gpg_import_key_file(gpg_side side, const wxString& path, gpg_note& note)
{
    // Cleared first, so a false return with an empty note means that no file was chosen, not that
    // an import failed.
    note = gpg_note();
    if (path.empty())
        return false;
    if (!gpg_file_exists(path)) {
        note = {side == gpg_side::priv ? translated("Signature file does not exist")
                                       : translated("Public-key-file does not exist"),
                2};
        return false;
    }
    bool ok = side == gpg_side::priv ? gpg_import_privkey(path) : gpg_import_pubkey(path);
    if (!ok)
        note = {translated("Import failed!"), 2};
    return ok;
}

bool gpg_export_key_file(gpg_side side, const wxString& path, const wxString& keyid,
                         gpg_note& note)
{
    note = gpg_note();
    bool ok = side == gpg_side::priv ? gpg_export_privkey(path, keyid)
                                     : gpg_export_pubkey(path, keyid);
    if (!ok) {
        note = {translated("Warning:no export!"), 2};
        return false;
    }
    // Looked at only after the command has reported success, as a separate check that the file is
    // really there.
    if (!gpg_file_exists(path)) {
        note = {side == gpg_side::priv ? translated("Private key not exported")
                                       : translated("Public key not exported"),
                1};
        return false;
    }
    return true;
}

int gpg_paste_line_count(const wxString& text)
{
    int n = 1;
    for (wxUniChar c : text)
        if (c == '\n')
            ++n;
    return n;
}

bool gpg_import_pasted(const wxString& text, gpg_note& note)
{
    note = gpg_note();
    // A final line break opens one more line: 2000 lines that each end in a break count as 2001
    // and are refused.
    if (gpg_paste_line_count(text) > gpg_paste_line_limit) {
        note = {translated("are you nuts!\nmore than 2000 lines!!!\naborting"), 5};
        return false;
    }
    if (!gpg_import_pubkey_text(text)) {
        note = {translated("Import failed!"), 2};
        return false;
    }
    return true;
}

gpg_key_request gpg_key_request_from(const wxString& name, const wxString& comment,
                                     const wxString& email, int algo_item, int length_item,
                                     int years, const wxString& passphrase)
{
    static const char* const lengths[] = {"1024", "2048", "3072", "4096"};
    gpg_key_request r;
    r.name = name;
    r.comment = comment;
    r.email = email;
    r.algo = algo_item == 1 ? translated("DSA") : translated("RSA");
    // The range test comes before the array is read: item 2 gives "3072", while -1 or 4 falls back
    // to "2048".
    r.length = translated(length_item >= 0 && length_item < 4 ? lengths[length_item] : "2048");
    r.expiry = wxString::Format("%dy", years);
    r.passphrase = passphrase;
    return r;
}

gpg_note gpg_key_request_refusal(const gpg_key_request& r)
{
    // A line end would start a parameter of its own in GnuPG's block.
    if (has_control(r.name) || has_control(r.comment) || has_control(r.email))
        return {translated("Name, comment and email\nmust not hold control characters!"), 3};
    // gpg_make_key refuses this as well; asking here lets the dialog explain before GnuPG is
    // involved.
    if (r.passphrase.empty())
        return {translated("A new key needs a passphrase!"), 3};
    return gpg_note();
}

void set_gpg_key_maker(gpg_key_maker maker)
{
    key_maker = std::move(maker);
}

bool gpg_make_requested_key(const gpg_key_request& r)
{
    if (key_maker)
        return key_maker(r);
    // All seven arguments are strings, so a swapped pair would compile unnoticed; passphrase
    // stands before expiry.
    return gpg_make_key(r.name, r.comment, r.email, r.algo, r.length, r.passphrase, r.expiry);
}
