/*
 * Puts the key shown in a key_form into the private and public key lists, or sends its public part
 * to a ".pell" file. Each route loads the secret field into the key before refuse_known_key judges
 * it, so the test applies to the scalar about to be used. store_internally and make_pub_entry then
 * check the ID against the lists before they append. The public part is written from the form's ax
 * and ay, so refresh_A has to run just before it. make_pub_entry can hand over to
 * store_internally, which repeats the checks from the form.
 */
#include "keymaking/key_storing.h"

#include "core/ask_user.h"
#include "core/messages.h"
#include "core/translate.h"
#include "core/wipe_text.h"
#include "ecc/globals.h"
#include "ecc/keys/current_objects.h"
#include "keystore/globals.h"
#include "keystore/key_fields.h"
#include "keystore/kid_usage.h"
#include "keystore/lists/list_store.h"
#include "keystore/pell_file.h"

namespace {

// The prefix alone decides, because make_new_key puts the extension behind "ID?": "ID?-a3f0" still
// counts as a key without a chosen ID.
bool is_new_key_id(const wxString& id)
{
    return id.Left(3) == translated("ID?");
}

// d as the private key list stores it: enciphered under the session key.
bool hidden_d(const ell_privkey& key, wxString& out)
{
    // Works on a copy, because the enciphering replaces the value in place and key.d is still
    // needed afterwards. The copy is cleared whether or not the enciphering succeeds.
    longnumber hidden(8);
    hidden.set_secret();
    hidden.assign(key.d, 0);
    hidden.makeroom(4);
    if (!hidden.lonu_encipher(session_key, translated("Csqdjv_3_7"))) {
        hidden.clear();
        newsbox(translated("Security Alert!\n could not encipher private key\nnothing stored"));
        return false;
    }
    hidden.setsize(1);
    const bool ok = hidden.to_hex(out, 0);
    hidden.clear();
    return ok;
}

bool append_public_part(const key_form& form, const wxString& id, const wxString& name, const wxString& domain)
{
    if (!append_public_key(id, name, domain, form.ax, form.ay))
        return false;
    throwmsg(translated("public key also file saved to \nprotected internal storage!"), 2);
    return true;
}

} // namespace

// An ID shorter than the extension is compared whole and fails. An empty extension matches any ID.
bool id_has_extension(const wxString& id, const wxString& extension)
{
    return id.Right(extension.length()) == extension;
}

// With the extension "-a3f0" (5 characters), "Bob-1234" has the tail "-1234" and becomes
// "Bob-a3f0". "Bobby" has the tail "Bobby", which does not begin with "-", and becomes
// "Bobby-a3f0".
wxString fixed_id(const wxString& id, const wxString& extension)
{
    const wxString tail = id.Right(extension.length());
    wxString out = id;
    if (tail.StartsWith(translated("-")))
        out.Replace(tail, extension, true);
    else
        out += extension;
    return out;
}

int store_internally(key_form& form, ellipdomain& dom, ell_privkey& key, bool with_public, wxWindow* parent)
{
    if (!take_secret(form, dom, key))
        return 0;
    key.id = form.id;
    key.name = form.name;
    if (is_new_key_id(key.id)) {
        throwmsg(translated("Surely you don't want to save a key with ID \"ID?...\" \nPlease select reasonable ID "
                            "and Name!"),
                 20);
        return 0;
    }
    // The name is compared whole, unlike the ID, since no extension is added to it.
    if (key.name == translated("NAME?")) {
        throwmsg(translated("Surely you don't want to save a key with Name \"NAME?...\" \nPlease fill in your true "
                            "Name!"),
                 20);
        return 0;
    }
    if (refuse_known_key(key, dom))
        return 0;
    wxString id = key.id;
    if (!id_has_extension(id, form.extension)) {
        // Both answers go on to store the key; they differ in which ID is used. Only the closed
        // window ends the call.
        const yes_no_answer answer =
            ask_yes_no_or_closed(parent, translated("improper ID extension!\n Do you want to enforce it?"));
        if (answer == yes_no_answer::yes) {
            newsbox(translated("Well then, so be it.....\ndon't complain about ID collisions later!"));
        } else if (answer == yes_no_answer::no) {
            throwmsg(translated("Fixing, then proceeding"), 2);
            id = fixed_id(id, form.extension);
            // The form gets the fixed ID too, so that a later call that reads form.id starts from
            // the ID with its extension.
            form.id = id;
        } else {
            return 0; // a closed window is not a yes
        }
    }
    // Blanks are replaced after the extension is settled and before the lists are searched, so the
    // ID that is looked up is the ID that is stored.
    id = blanks_to_underscores(id);
    key.id = id;
    key.name = blanks_to_underscores(form.name);
    key.domname = form.domain;
    const wxString name = key.name, domain = key.domname;
    wxString probe = id;
    // The result is a set of bits: 1 for the private list, 2 for the public list. An ID in both
    // gives 3 and is reported as a private one, since that bit is tested first. A negative result
    // stops the store.
    const int usage = kid_usage(probe, 0);
    if (usage < 0)
        return 0;
    if (usage & 1) {
        throwmsg(translated("ID in use already for private key\nYou should try another Key ID!"), 20);
        return 0;
    }
    if (usage & 2) {
        throwmsg(translated("ID in use already for publice key\nYou should try another Key ID!"), 20);
        return 0;
    }
    wxString d_hex;
    if (!hidden_d(key, d_hex))
        return 0;
    const bool stored = append_private_key(id, name, domain, d_hex);
    // Wiped before the result is looked at, so that a failed append leaves no copy here either.
    wipe_text(d_hex);
    if (!stored)
        return 0;
    throwmsg(translated("Private key securely stored\n in internal storage"), 3);
    if (!with_public)
        return 1;
    // Brings form.ax and form.ay in line with the secret field before they are appended. The
    // private entry is already stored here, so a 0 from this step or the next does not mean that
    // the lists are unchanged.
    if (!refresh_A(form, dom, key))
        return 0;
    return append_public_part(form, id, name, domain) ? 1 : 0;
}

int make_pub_entry(key_form& form, ellipdomain& dom, ell_privkey& key, bool with_public, wxWindow* parent)
{
    if (!take_secret(form, dom, key))
        return 0;
    key.id = form.id;
    key.name = form.name;
    if (is_new_key_id(key.id) || key.name == translated("NAME?")) {
        throwmsg(translated("Surely you don't want to save a key with ID \"ID?\"\nand Name \"NAME?\"\nPlease select "
                            "reasonable ID and Name!"),
                 20);
        return 0;
    }
    if (refuse_known_key(key, dom))
        return 0;
    const wxString id = blanks_to_underscores(key.id);
    key.id = id;
    key.name = blanks_to_underscores(form.name);
    key.domname = form.domain;
    const wxString name = key.name, domain = key.domname;
    wxString probe = id;
    if (!kid_free_pub(probe, 0)) {
        throwmsg(translated(" Public Key already in use for this ID!\nCannot store internally."), 5);
        return 0;
    }
    // The probe is set afresh, so this search starts from the full ID whatever the one before did
    // with its argument.
    probe = id;
    if (kid_free_priv(probe, 0)) {
        // After a yes the whole job passes to store_internally, and with_public decides there
        // whether a public entry follows. Any other answer goes on with the public entry alone.
        if (ask_yes_no(parent, translated("There is not yet a private key stored locally with this ID!\nShould the "
                                          "private Key be stored as well?")))
            return store_internally(form, dom, key, with_public, parent);
    }
    if (!refresh_A(form, dom, key))
        return 0;
    return append_public_part(form, id, name, domain) ? 1 : 0;
}

wxString pell_proposal(const wxString& id_field)
{
    // The cut comes after the suffix is added: an ID of up to 595 characters keeps all of ".pell",
    // as 595 + 5 = 600.
    return blanks_to_underscores(id_field + translated(".pell")).Left(600);
}

int export_pub(key_form& form, ellipdomain& dom, ell_privkey& key)
{
    // The search uses the ID held in the key, while the proposal and the exported part take the ID
    // from the form.
    wxString stored_id = key.id;
    if (kid_free_priv(stored_id, 0)) {
        throwmsg(translated("There is not yet a private key stored locally with this ID!\nExporting public part "
                            "doesn't make sense!\nPlease store private Key first, Aborting!"),
                 5);
        return 0;
    }
    throwmsg(translated("refreshing public component"), 1);
    if (!refresh_A(form, dom, key))
        return 0;
    // Has to follow refresh_A, which moves the secret field into key.d. Tested earlier, the key's
    // previous scalar would be judged instead.
    if (refuse_known_key(key, dom))
        return 0;
    file_question q;
    q.message = translated("Choose filename for export, please leave \".pell\" extension.");
    q.folder = key_tray_dir;
    q.default_name = pell_proposal(form.id);
    q.default_ext = translated(".pell");
    q.wildcard = translated("*.pell");
    q.save = true;
    const wxString path = ask_file(nullptr, q);
    key.domname = form.domain;
    const ell_pubkey part(key.a, form.domain, form.id, form.name);
    return export_public_part(part, path, &stored_id);
}
