#include "filecipher/lock/unlock_file.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/decipher_file.h"
#include "filecipher/lock/lock_file.h"

#include <cstdlib>
#include <unistd.h>

namespace {

const cipher_row* known_cipher(const wxString& cipher_name)
{
    const cipher_row* cipher = find_cipher(cipher_name);
    if (!cipher)
        newsbox(translated("Alert! Unknown Algorithm, \nCannot unlock!"));
    return cipher;
}

// The cipher's 8-bit name, empty when it has none, is deciphered into the
// name less its suffix.
bool unlock_cipher(const std::string& narrow, longnumber& key, const cipher_row* cipher, unsigned char progress,
                   unsigned char remove)
{
    key.setsize(1);
    const lock_parameters lp = cipher->lock;
    if (narrow.empty() || !decipher_locked_file(narrow, key.digits, static_cast<int>(key.len), lp.p, lp.r,
                                                lp.h, 1, cipher, progress != 0)) {
        captioned_box(translated("Grave Problem:"),
                      translated("error deciphering, \n cannot proceed! \n cipherfile corrupted?"));
        return false;
    }
    // Only a body with a check value proves the key: the others keep their cipher.
    if (remove && cipher->body == cipher_body::block && ::unlink(narrow.c_str()) != 0) {
        newsbox(translated("Alert! \n old cipher possibly not deleted!\n clean manually!"));
        return false;
    }
    return true;
}

} // namespace

bool unlock_file(wxString path, longnumber& key, wxString cipher_name, unsigned char progress,
                 unsigned char remove)
{
    const cipher_row* cipher = known_cipher(cipher_name);
    if (!cipher)
        return false;
    const wxString cipher_path = path + cipher->suffix;
    if (cipher_path.length() > lock_path_limit) {
        refuse_long_lock_path();
        return false;
    }
    return unlock_cipher(narrow_file_name(cipher_path), key, cipher, progress, remove);
}

bool unlock_file(const std::string& path, longnumber& key, wxString cipher_name, unsigned char progress,
                 unsigned char remove)
{
    const cipher_row* cipher = known_cipher(cipher_name);
    if (!cipher)
        return false;
    // The limit counts characters, as the shown name's length does; a name
    // the locale cannot read has no shown form and is refused below.
    const std::string cipher_path = path.empty() ? std::string() : path + cipher->suffix;
    const size_t characters = std::mbstowcs(nullptr, cipher_path.c_str(), 0);
    if (characters != static_cast<size_t>(-1) && characters > lock_path_limit) {
        refuse_long_lock_path();
        return false;
    }
    return unlock_cipher(characters == static_cast<size_t>(-1) ? std::string() : cipher_path, key, cipher,
                         progress, remove);
}

bool unlock_file_keep(wxString path, longnumber& key, wxString cipher_name, unsigned char progress)
{
    return unlock_file(path, key, cipher_name, progress, 0);
}

bool unlock_file_keep(const std::string& path, longnumber& key, wxString cipher_name, unsigned char progress)
{
    return unlock_file(path, key, cipher_name, progress, 0);
}
