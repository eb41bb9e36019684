/*
 * Replaces a plaintext file with its enciphered form. Both entry points look the cipher up by name
 * and meet in lock_with, which refuses an overlong path, enciphers with chaining and deletes the
 * plaintext only after that has succeeded. lock_file_suffixed adds a shortcut: where the cipher
 * file is already there, only the deletion is left to do.
 */
#include "filecipher/lock/lock_file.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/modes/stream_common.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/encipher_file.h"

#include <unistd.h>

namespace {

bool delete_plaintext(const std::string& narrow)
{
    // An empty name counts as a failed deletion, so the user is alerted that the plaintext may
    // still be there.
    if (narrow.empty() || ::unlink(narrow.c_str()) != 0) {
        newsbox(translated("Alert! \n original possibly not deleted!\n must clean manually!"));
        return false;
    }
    return true;
}

} // namespace

// Only shows the alert; the caller has to return false itself.
void refuse_long_lock_path()
{
    newsbox(translated("Alert! Filename excessively long\n refusing it!\nmust check for malicious attack!"));
}

namespace {

bool lock_with(const wxString& path, longnumber& key, const cipher_row* cipher, unsigned char progress)
{
    // Cutting the path would encipher, and delete, another file than the one named.
    if (path.length() > lock_path_limit) {
        refuse_long_lock_path();
        return false;
    }
    const std::string narrow = narrow_file_name(path);
    key.setsize(1);
    const lock_parameters lp = lock_parameters_of(cipher);
    if (!encipher_file(narrow, key.digits, static_cast<int>(key.len), lp.p, lp.r, lp.h, 1, cipher,
                       progress != 0)) {
        captioned_box(translated("RED ALERT:"),
                      translated("ALERT!!!, error enciphering!!! \n Manual cleaning of sensitive "
                                 "file-fragments mandatory!!"));
        return false;
    }
    return delete_plaintext(narrow);
}

} // namespace

bool lock_file(wxString path, longnumber& key, wxString cipher_name, unsigned char progress)
{
    return lock_with(path, key, find_cipher(cipher_name), progress);
}

bool lock_file_suffixed(wxString path, longnumber& key, wxString cipher_name, unsigned char progress)
{
    const cipher_row* cipher = find_cipher(cipher_name);
    if (!cipher) {
        newsbox(translated("unknown algorithm! \n aborting (1)"));
        return false;
    }
    // The length is tested here too, so that an overlong path falls through to lock_with and gets
    // its alert. An existing cipher file is taken as it stands, without comparing it with the
    // plaintext.
    if (path.length() <= lock_path_limit && regular_file_exists(path + cipher->suffix))
        return delete_plaintext(narrow_file_name(path));
    return lock_with(path, key, cipher, progress);
}
