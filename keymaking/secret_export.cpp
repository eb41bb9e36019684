/*
 * Writes a private key to a password-protected ".ciph" file and reads such a file back into the
 * key and the form. The export checks the key's fields, stretches the password with a new salt
 * into file_key, reserves the target name, and then builds a locked record and a readable header
 * that are spliced into the target. Salt, rounds and stretch domain stand in that header because
 * the same key cannot be derived again without them. The import reads into local objects and
 * touches the caller's key, form and domain only after its checks have passed.
 */
#include "keymaking/secret_export.h"
#include "core/files/file_names.h"
#include "core/files/own_files.h"

#include "bignum/longnumber.h"
#include "core/ask_user.h"
#include "core/messages.h"
#include "core/translate.h"
#include "core/wipe_text.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/globals.h"
#include "filecipher/formats/header_files.h"
#include "filecipher/lock/lock_file.h"
#include "filecipher/formats/splice.h"
#include "keymaking/key_form.h"
#include "keystore/key_fields.h"
#include "keystore/kid_usage.h"
#include "keystore/private_import.h"

#include <string>
#include <unistd.h>
#include <wx/filefn.h>

namespace {

// The characters are overwritten first, because clear() by itself only resets the length and
// leaves them in the buffer.
void wipe_string(std::string& s)
{
    for (char& c : s)
        c = 0;
    s.clear();
}

bool refuse_password(const wxString& password)
{
    if (password.empty()) {
        throwmsg(translated("Empty password - aborting\n(an import could never open such a file)"), 5);
        return true;
    }
    if (is_placeholder_passphrase(password)) {
        throwmsg(translated("This word is reserved by the program\nplease choose another password"), 5);
        return true;
    }
    return false;
}

// The record file and the name its lock will write: both new, beside base.
bool make_record_files(const wxString& base, const std::string& record, work_file& plain, own_new_file& locked)
{
    const wxString suffix = translated("_o5");
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!plain.make(base, &record))
            return false;
        const int r = locked.make(narrow_file_name(plain.name() + suffix));
        if (r == 1)
            return true;
        plain.remove();
        if (r < 0)
            return false;
    }
    return false;
}

} // namespace

int export_secret(key_form& form, const ellipdomain& dom, ell_privkey& key, int rounds, wxWindow* parent)
{
    wxString password;
    // Wipes the password on every return below. It is declared after password and so destroyed
    // before it, while the reference is still valid.
    struct wiper {
        wxString& text;
        ~wiper() { wipe_text(text); }
    } wipe_pass{password};

    if (!take_secret(form, dom, key))
        return 0;
    key.id = form.id;
    key.name = form.name;
    if (key.id.Left(3) == translated("ID?") || key.name == translated("NAME?")) {
        throwmsg(translated("Surely you don't want to export a key with ID \"ID?\"\nand Name \"NAME?\"\nPlease select "
                            "reasonable ID and Name!"),
                 20);
        return 0;
    }
    if (refuse_known_key(key, dom))
        return 0;
    // Blanks separate the values in the record, so they are replaced before the token test that
    // follows. The domain name is tested as it stands.
    key.id = blanks_to_underscores(key.id);
    key.name = blanks_to_underscores(key.name);
    key.domname = form.domain;
    // Every value must come back as the one token the import reads.
    for (const auto& [text, what] : {std::pair<const wxString*, const char*>{&key.id, "Key-ID"},
                                     {&key.name, "holder's name"}, {&key.domname, "domain name"}}) {
        const wxString problem = text_token_problem(*text, 400, what);
        if (!problem.empty()) {
            newsbox(problem);
            return 0;
        }
    }
    // Asked only now, so that nobody types a password for a key whose fields are refused anyway.
    if (!ask_passphrase(parent, translated("Give key_export password:"), password) || refuse_password(password))
        return 0;

    longnumber salt(8);
    // A new salt for each export gives a different file key even when the same password is used
    // again.
    salt.makerandom(login_key_length);
    longnumber file_key(8);
    file_key.set_secret();
    ellipdomain stretcher;
    stretcher.assign(stretch_domain);
    if (!kyprep(file_key, password, &salt, &stretcher, rounds, unsigned(login_key_length), false)) {
        file_key.clear();
        newsbox(translated("error, key preparation failed"));
        return 0;
    }
    // The failure branch above clears the key by hand; from here on this guard does it on every
    // way out.
    struct key_wiper {
        longnumber& k;
        ~key_wiper() { k.clear(); }
    } wipe_key{file_key};

    file_question q;
    q.message = translated("Choose folder and name for export (\".ciph\" will be added)");
    q.folder = key_tray_dir;
    q.default_name = key.id;
    q.save = true;
    // The chooser sees the name without ".ciph", so its overwrite question would concern a
    // different file. An existing target is caught by the reservation below instead.
    q.confirm_overwrite = false;
    const wxString n = ask_file(nullptr, q);
    const wxString target = n + translated(".ciph");
    own_new_file target_name;
    // Claims the final name before anything is written: 0 means that it exists already, a negative
    // value that it was cancelled or could not be made.
    const int reserved = n.empty() ? -1 : target_name.make(narrow_file_name(target));
    if (reserved == 0 || (n.empty() && wxFileExists(target))) {
        newsbox(translated("Name collision for key cipher!\n") + target +
                translated(" already exixts.\nChose other name, aborting"));
        return 0;
    }
    if (n.empty())
        return 0; // a cancelled chooser says nothing
    if (reserved < 0) {
        newsbox(translated("Error! opening file failed!?!"));
        return 0;
    }

    // The name written in the "algo" line must stay the one given to lonu_encipher and lock_file,
    // or the header would announce another cipher than the one used.
    const std::string cipher(translated("Tolvas_o5").utf8_str());
    longnumber hidden(8);
    hidden.set_secret();
    // A copy is enciphered, so key.d stays as it was for the form.
    hidden.assign(key.d, 0);
    hidden.makeroom(4);
    if (!hidden.lonu_encipher(file_key, translated("Tolvas_o5"))) {
        hidden.clear();
        newsbox(translated("Security Alert!\n could not encipher private key on level 2\ncheck and delete file "
                           "fragments manually!"));
        return 0;
    }
    // hidden is already enciphered at this point, so the record file never holds d in plain hex,
    // not even before it is locked.
    std::string record = "id: " + utf8_of(key.id) + " \nfullnam: " + utf8_of(key.name) +
                         " \ndomnam: " + utf8_of(key.domname) + " \nd: " + utf8_of(hex_text(hidden)) + " ";
    hidden.clear();
    work_file plain;
    own_new_file locked;
    const bool made = make_record_files(n, record, plain, locked);
    // Comes before the test of made, so that the text is wiped on both outcomes.
    wipe_string(record);
    if (!made) {
        newsbox(translated("Error! opening file failed!?!"));
        return 0;
    }
    if (!lock_file(plain.name(), file_key, translated("Tolvas_o5"), 0)) {
        newsbox(translated("Security Alert!\n could not lock private keyfile\ncheck and delete file fragments "
                           "manually!"));
        return 0;
    }
    // Stays unlocked at the front of the file. With 50 rounds the last line begins "stretch: 50 ",
    // followed by the stretch domain's name.
    const std::string header = "salt: " + utf8_of(hex_text(salt)) + " \nalgo: " + cipher + " \nstretch: " +
                               std::to_string(rounds) + " " + utf8_of(stretch_domain.name) + " \n";
    work_file head;
    if (!head.make(n + translated("pre"), &header)) {
        newsbox(translated("Error! opening prepend-file failed!?!"));
        return 0;
    }
    // The "_o5" suffix here must match the one in make_record_files, which reserved this name for
    // the locked record.
    if (!splice_files_term(head.name(), plain.name() + translated("_o5"), target, header_terminator(), 0)) {
        throwmsg(translated("Error!\nFailed to create ciph-file from components"), 20);
        return 0;
    }
    // The reserved target is kept only once the splice has succeeded; the returns above leave
    // without this call.
    target_name.keep();
    throwmsg(translated("private key cipher created \nin selected directory!"), 2);
    throwmsg(translated("Secret key exported to \n\n") + target +
                 translated("\n\n,a Tolvas_o5 encrypted file for transfer to other \ninstallation of quorvant"),
             8);
    return 1;
}

int import_secret(key_form& form, ellipdomain& work_domain, ell_privkey& key, const wxString& path,
                  wxString& password)
{
    if (path.empty()) {
        wipe_text(password);
        captioned_box(translated("Message"), translated("importfile doesn't exist!\nDo nothing!"));
        return 0;
    }
    if (password.empty()) {
        throwmsg(translated("Empty passphrase - aborting"), 3);
        return 0;
    }
    private_export_key read;
    if (!read_private_export(path, password, read, export_domain_note::key_making))
        return 0;
    ellipdomain dom;
    // Needed before the scalar test, which takes the order q from this domain.
    if (!look_up_key_domain(read.domain, dom)) {
        throwmsg(translated("cannot use key!\nDomain unknown."), 3);
        return 0;
    }
    if (is_publicly_known_scalar(read.d) || is_publicly_known_scalar(read.d, dom.q_modul)) {
        throwmsg(translated("This private key is publicly known\n(a built-in or trivial scalar)\ncannot use key!"),
                 8);
        return 0;
    }
    wxString id = read.id;
    wxString probe = id;
    const bool pub_free = kid_free_pub(probe, 0) == 1;
    probe = id;
    // An ID is changed only when it is taken among private keys and free among public ones. If
    // "bob" is such an ID, "bobx", "bobxx" and "bobxxx" are tried in turn, and the first that
    // kid_usage reports as 0, free in both lists, is used. An ID that has a public entry is left
    // alone.
    if (pub_free && kid_free_priv(probe, 0) != 1) {
        throwmsg(translated("Warning:\nThis Private Key ID is already in store, Public Key ID is free.\nto ensure "
                            "sanity, key ID was changed immediately."),
                 20);
        bool free = false;
        for (int i = 0; i < 3 && !free; ++i) {
            id += translated("x");
            probe = id;
            free = kid_usage(probe, 0) == 0;
        }
        if (!free) {
            throwmsg(translated("Are you Nuts !\nAborting."), 20);
            return 0;
        }
    }
    // The first change to the caller's objects; every refusal above returns before it.
    key.set(read.d, read.domain, id, read.name);
    // A reminder that stays: the key is lost unless it is stored.
    throwmsg(translated("Done, now don't forget to save locally!"), 0);
    form.id = key.id;
    form.name = key.name;
    form.domain = key.domname;
    work_domain.assign(dom);
    // Has to come before refresh_A, which reads d from the secret field and computes A on the
    // work_domain set just above.
    show_key(form, key);
    return refresh_A(form, work_domain, key) ? 1 : 0;
}
