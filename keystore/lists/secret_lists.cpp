/*
 * Keeps the table of the four key lists and passes their locking and unlocking through a set of
 * function pointers that can be swapped at run time. Each built-in function works on its own
 * secret copy of the caller's key and names the cipher for its form. A marker file in secrets_dir
 * remembers that the public key list has been kept authenticated: one function sets it, another
 * refuses the older form once it is there.
 */
#include "keystore/lists/secret_lists.h"

#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/files/write_all.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/globals.h"
#include "filecipher/lock/lock_file.h"
#include "filecipher/lock/plaintext_lock.h"
#include "filecipher/lock/unlock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Position matters: private_key_list_index (1) picks ell_Keyfile.kyf by its place, so an entry
// moved here changes which list that constant means.
const secret_list secret_lists[secret_list_count] = {
    {"ell_knamfile.knf", rest_form::c3,
     "error unlocking ell_knamfile,knf_c3\nsecret files must all be present\nrecoding rejected",
     "error locking ell_knamfile"},
    {"ell_Keyfile.kyf", rest_form::c3, "error unlocking ell_Keyfile", "error locking ell_Keyfile"},
    {"e_ell_knamfile.knf", rest_form::c3, "error unlocking e_ell_knamfile",
     "error locking e_ell_knamfile"},
    {"e_ell_Keyfile.kyf", rest_form::cph, "error unlocking e_ell_Keyfile",
     "error locking e_ell_Keyfile"},
};

wxString rest_suffix(rest_form form)
{
    return translated(form == rest_form::c3 ? "_c3" : "_cph");
}

wxString older_rest_suffix()
{
    return translated("_c3");
}

namespace {

// The lock functions refresh the key's size fields; they get a locked copy.
longnumber key_copy(const longnumber& key)
{
    longnumber copy(8);
    // Marked secret before the digits are assigned, so they do not pass through an unmarked copy.
    copy.set_secret();
    copy.assign(key, 0);
    return copy;
}

bool unlock_c3(const wxString& path, const longnumber& key)
{
    longnumber k = key_copy(key);
    return unlock_file(path, k, translated("Csqdjv_3_7"), 0, 1);
}

bool lock_c3(const wxString& path, const longnumber& key)
{
    longnumber k = key_copy(key);
    return lock_file(path, k, translated("Csqdjv_3_7"), 0);
}

// The public keys (also an older "_c3" form, read once): no messages, no question on a failed MAC (a recoding must
// not go on with a list whose integrity failed), the locked form removed.
bool unlock_cph(const wxString& path, const longnumber& key)
{
    longnumber k = key_copy(key);
    return unlock_plaintext(path, k, translated("G_wrb_8y"), 0, 1, 1);
}

bool lock_cph(const wxString& path, const longnumber& key)
{
    longnumber k = key_copy(key);
    return lock_plaintext(path, k, translated("G_wrb_8y"), 0);
}

const secret_list_locks builtin_locks = {unlock_c3, lock_c3, unlock_cph, lock_cph};
const secret_list_locks* installed = &builtin_locks;

} // namespace

const secret_list_locks& current_secret_list_locks()
{
    return *installed;
}

void set_secret_list_locks(const secret_list_locks* locks)
{
    // Keeps the pointer, not a copy: the table must outlive its use. Null falls back to the
    // built-in set, so installed is never null.
    installed = locks ? locks : &builtin_locks;
}

namespace {

std::string public_list_mark()
{
    return narrow_file_name(secrets_dir + "/" + translated("e_ell_Keyfile.kyf_cph_seen"));
}

} // namespace

void mark_authenticated_public_list()
{
    const std::string mark = public_list_mark();
    struct stat st;
    // lstat follows no link at the end of the path, so anything of that name, even a dangling
    // link, counts as the mark and is left alone. When the write fails, the mark stays absent and
    // a later call tries again.
    if (mark.empty() || ::lstat(mark.c_str(), &st) == 0)
        return;
    (void)write_new_file(mark, "", 0);
}

bool older_public_list_refused()
{
    const std::string mark = public_list_mark();
    struct stat st;
    if (mark.empty() || ::lstat(mark.c_str(), &st) != 0)
        return false;
    newsbox(translated("Intruder alert!\nthe authenticated cipher of the public key file is missing\n"
                       "and an older, unauthenticated form stands in its place:\nit is not read."));
    return true;
}
