#include "session/recode_secret_files.h"

#include "bignum/longnumber.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "hashing/mac_file.h"
#include "session/domain_alarm.h"
#include "session/globals.h"
#include "session/maintainer_signature.h"
#include "keystore/folder_lock.h"
#include "keystore/lists/list_access.h"
#include "keystore/lists/private_key_list.h"
#include "keystore/lists/recode_staging.h"
#include "keystore/lists/secret_lists.h"
#include "session/session_state.h"
#include "keystore/globals.h"

#include <wx/filefn.h>

namespace {

const char* const domain_list_name = "ellipse_list.els";
const char* const leftover_private_copy = "ell_Keyfile.kyf_o";

std::string narrow(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

void news(const char* text)
{
    newsbox(translated(text));
}

// Rewrites the unlocked private key list in the staging folder with every d
// under the new key.
bool convert_private_keys(recode_staging& staging, const std::string& name,
                          const longnumber& new_key, const longnumber& old_key)
{
    std::string rewritten;
    const key_list_result result =
        recode_step_fails("convert " + name)
            ? key_list_result{key_list_status::not_opened, 0}
            : convert_private_key_file(staging.path_of(name), rewritten, new_key, old_key);
    switch (result.status) {
    case key_list_status::done:
        break;
    case key_list_status::not_opened:
        news("Error in private key conversion\ncould not read the private key list\n"
             "recoding rejected, no file was changed");
        return false;
    case key_list_status::bad_d:
        news("error reading d in recode Keyfile");
        return false;
    case key_list_status::bad_record:
        news("Error in private key conversion\na key record is incomplete or too long\n"
             "recoding rejected, no file was changed");
        return false;
    case key_list_status::bad_transform:
        news("Error in private key conversion\nrecoding rejected, no file was changed");
        return false;
    }
    // A list that converted cleanly with no key in it holds none (the blank
    // list of a new installation): nothing failed, so no "could not" news.
    throwmsg(wxString::Format(translated("Converted %d private keys"), result.converted), 2);
    if (recode_step_fails("rewrite " + name) || !staging.write(name, rewritten)) {
        news("Error in private key conversion\ncould not write the private key list\n"
             "recoding rejected, no file was changed");
        return false;
    }
    return true;
}

// One key list: copied into the staging folder, unlocked there under the old
// key, converted, locked there under the new key, staged to replace the original.
bool prepare_list(recode_staging& staging, const secret_list& list, bool private_keys,
                  const longnumber& new_key, const longnumber& old_key)
{
    const secret_list_locks& locks = current_secret_list_locks();
    const std::string name = list.name;
    const std::string locked = name + narrow(rest_suffix(list.form));
    const std::string older = name + narrow(older_rest_suffix());
    // The public keys may still be in the older form; the current one wins.
    std::string stored = locked;
    if (list.form == rest_form::cph && !staging.in_folder(locked) && staging.in_folder(older)) {
        // Once the authenticated form has existed, the older one is a rollback.
        if (older_public_list_refused()) {
            news(list.unlock_error);
            return false;
        }
        stored = older;
    }

    const wxString plain = staging.path_of(name);
    const bool unlocked =
        !recode_step_fails("copy " + name) && staging.copy_in(stored) &&
        !recode_step_fails("unlock " + name) &&
        (list.form == rest_form::c3 ? locks.unlock_c3(plain, old_key) : locks.unlock_cph(plain, old_key)) &&
        staging.in_staging(name);
    if (!unlocked) {
        news(list.unlock_error);
        return false;
    }
    if (private_keys && !convert_private_keys(staging, name, new_key, old_key))
        return false;
    const bool relocked =
        !recode_step_fails("lock " + name) &&
        (list.form == rest_form::c3 ? locks.lock_c3(plain, new_key) : locks.lock_cph(plain, new_key)) &&
        !staging.in_staging(name) && staging.stage(locked, locked);
    if (!relocked) {
        news(list.lock_error);
        return false;
    }
    if (list.form == rest_form::cph && staging.in_folder(older))
        staging.remove_at_commit(older);
    return true;
}

// The domain list's new MAC, when its old MAC, the maintainer or the user vouches for it.
bool prepare_domain_list_mac(recode_staging& staging, const longnumber& new_key,
                             const longnumber& old_key)
{
    const wxString list = secrets_dir + "/" + translated(domain_list_name);
    // No list, no MAC to renew. The start-up reports a missing list (except
    // on a new installation, which has made none yet).
    if (!wxFileExists(list))
        return true;
    wxString mac_path = "default";
    bool renew = check_mac_file(old_key, list, mac_path, translated("sha4"), translated("Uqvjhc_j8"), true) || check_maintainer_signature(list);
    if (!renew) {
        const int answer = ask_domain_alarm();
        if (answer == domain_alarm_accept) {
            renew = true;
        } else if (answer == domain_alarm_check_all) {
            throwmsg(translated("not implemented yet"), 2);
        } else {
            // Distrust the list for this session; the files stay as they are.
            domain_list.clear();
            domain_list.add(&cur_domain, false);
            domain_list.add(&stretch_domain, false);
        }
    }
    if (!renew)
        return true;
    const std::string mac_name = narrow(translated(domain_list_name)) + ".mac";
    std::string text;
    if (recode_step_fails("mac") ||
        !mac_file_text(new_key, list, translated("sha4"), translated("Uqvjhc_j8"), text))
        return false;
    if (!staging.write(mac_name, text) || !staging.stage(mac_name, mac_name)) {
        news("MAC File\nnot written error");
        return false;
    }
    return true;
}

bool prepare_extra_files(recode_staging& staging, const std::vector<recode_extra_file>& extra_files)
{
    for (const recode_extra_file& extra : extra_files) {
        const std::string name = narrow(extra.name);
        if (recode_step_fails("extra " + name) || !plain_file_name(name) ||
            !staging.write(name, extra.bytes) || !staging.stage(name, name)) {
            newsbox(translated("could not write ") + extra.name +
                    translated("\nrecoding rejected, no file was changed"));
            return false;
        }
    }
    return true;
}

} // namespace

bool recode_secret_files(const longnumber& new_key, const longnumber& old_key,
                         const std::vector<recode_extra_file>& extra_files,
                         recode_staging::commit_result* outcome)
{
    recode_staging::commit_result ignored;
    recode_staging::commit_result& result = outcome ? *outcome : ignored;
    result = recode_staging::commit_result::failed;
    secrets_folder_access access;
    if (!access.ok()) {
        newsbox(secrets_folder_in_use_text() + translated("\nrecoding rejected"));
        return false;
    }
    // Plaintext copies a crash left beside the lists would keep their
    // secrets under the old key: they go first.
    for (const key_list list : {key_list::private_names, key_list::private_keys, key_list::public_names,
                                key_list::public_keys})
        sweep_key_list_leftovers(list);
    // Its marks under both keys: the next start, whichever of the two it
    // logs in with, can tell that this program wrote them.
    recode_staging staging(secrets_dir, true, &new_key);
    if (recode_step_fails("staging") || !staging.open()) {
        news("could not make a recoding folder in the secrets folder\nrecoding rejected");
        return false;
    }
    if (secret_files_locked) {
        for (int i = 0; i < secret_list_count; ++i)
            if (!prepare_list(staging, secret_lists[i], i == private_key_list_index, new_key, old_key))
                return false;
        // A plaintext copy of the private keys that an older interrupted run left behind.
        if (staging.in_folder(leftover_private_copy))
            staging.remove_at_commit(leftover_private_copy);
        if (!prepare_domain_list_mac(staging, new_key, old_key))
            return false;
    }
    if (!prepare_extra_files(staging, extra_files))
        return false;
    result = staging.commit();
    if (result == recode_staging::commit_result::done && secret_files_locked)
        mark_authenticated_public_list();
    if (result == recode_staging::commit_result::completes_later ||
        result == recode_staging::commit_result::undone_later)
        quit_requested = 1;
    return result == recode_staging::commit_result::done;
}

bool finish_interrupted_recoding()
{
    // Never the live staging folder of another running instance.
    secrets_folder_access access;
    return access.ok() && finish_interrupted_recoding(secrets_dir);
}
