/*
 * Settles what an encipherment needs before it starts: the preset cipher, the paths of document
 * and output, and the recipient's key. The path functions work on strings and at most look at the
 * disk, and cipher_output_for falls back on proposed_cipher_name when no name was given. The key
 * functions change state: import_recipient_pell works on the caller's key and domain,
 * load_default_recipient on the shared cur_pubkey and default_pubkey_name.
 */
#include "pkcipher/encipher_steps.h"

#include "core/files/regular_files.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "keystore/load_by_id.h"
#include "keystore/pell_file.h"
#include "pkcipher/ell_encipher.h"
#include "pkcipher/pk_questions.h"
#include "session/globals.h"

#include <wx/filename.h>

int encipher_preset_entry(int index)
{
    // The range is tested before the table is read, so -1 and 9 both get entry 5, the same entry
    // as index 3.
    static const int entries[9] = {3, 4, 8, 5, 6, 7, 0, 2, 9};
    return index >= 0 && index < 9 ? entries[index] : 5;
}

wxString folder_without_separator(const wxString& path)
{
    // Searches from the end: /a/b.txt gives /a. A file in the root gives an empty string, and the
    // "/" the callers add then makes a correct root path. A name without any slash gives an empty
    // string too, so callers must pass an absolute path.
    const int at = path.Find('/', true);
    return at == wxNOT_FOUND ? wxString() : path.Left(size_t(at));
}

wxString proposed_cipher_name(const wxString& plain_path)
{
    return folder_without_separator(plain_path) + "/" + run_tag();
}

wxString cipher_name_caption()
{
    return translated("Cipher Filename");
}

wxString cipher_output_for(const wxString& typed, const wxString& plain_path)
{
    // The trimmed copy only decides whether a name was given; the paths below are built from typed
    // as it stands.
    wxString name = typed;
    name.Trim(true).Trim(false);
    if (name.empty() || name == cipher_name_caption())
        return proposed_cipher_name(plain_path);
    if (wxFileName(typed).IsAbsolute())
        return typed;
    return folder_without_separator(plain_path) + "/" + typed;
}

wxString typed_document(const wxString& field_text, const wxString& taken)
{
    wxString typed = field_text;
    typed.Trim(true).Trim(false);
    if (typed.empty() || typed == taken || !regular_file_exists(typed))
        return wxString();
    wxFileName absolute(typed);
    absolute.MakeAbsolute();
    return absolute.GetFullPath();
}

pell_import import_recipient_pell(const wxString& path, ell_pubkey& key, ellipdomain& domain)
{
    // Taken before load_pell can write into key; every refusal below hands this copy back.
    ell_pubkey last_valid;
    last_valid.assign(&key);
    if (!load_pell(key, path)) {
        key.assign(&last_valid);
        return pell_import::not_read;
    }
    if (key.domname == cur_domain.name)
        domain.assign(cur_domain);
    else if (domain_list.get_by_name(domain, key.domname) < 0) {
        throwmsg(translated("unknown key domain name!\nwont be able to encipher with this key."), 8);
        key.assign(&last_valid);
        return pell_import::unknown_domain;
    }
    // Cleared before the check, so public_point_check sees this flag at 0 whatever load_pell left
    // there.
    key.a.neutral = 0;
    const public_point_fault fault = public_point_check(key.a, domain);
    if (fault == public_point_fault::off_curve) {
        pk_message_box("Message",
                       translated("key is incompatible with current domain\n will not load!\nresetting to last valid key"));
        key.assign(&last_valid);
        return pell_import::off_curve;
    }
    if (fault != public_point_fault::none) {
        pk_message_box("Message",
                       translated("key is no usable public key\n will not load!\nresetting to last valid key"));
        key.assign(&last_valid);
        return pell_import::unusable;
    }
    return pell_import::loaded;
}

bool load_default_recipient()
{
    // The placeholder is known by its translated ID, so this test relies on the ID having been set
    // through the same translation.
    if (cur_pubkey.id != translated("Trivial"))
        return true;
    if (load_pubkey_by_id(cur_pubkey, default_pubkey_name))
        return true;
    throwmsg(translated("Could not load default public key!"), 5);
    default_pubkey_name = translated("empty");
    return false;
}

wxString nada_explanation()
{
    return translated(" \nNADA stands for No Access Data Available\n") +
           translated("A NADA Cap conceals all formatting info \nand renders the cipher \nindistinguishable from noise in toto.\n\n") +
           translated("The adversary cannot extract ANY information.\n") +
           translated("In fact he doesn't even know \nif it is a cipher at all. NADA!!\n") +
           translated("If you leave \"intrinsic\" as NADA key, the \nNADA-cap key is calculated from public key info.\n") +
           translated("On \"intrinsic\" the recipient must guess, \nwhat key the file was enciphered for.\n") +
           translated("If using other NADA keywords, you need \nto transmit the NADA key via alternate means.\n\n");
}
