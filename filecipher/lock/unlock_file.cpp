#include "filecipher/lock/unlock_file.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/decipher_file.h"
#include "filecipher/lock/lock_file.h"

#include <unistd.h>

bool unlock_file(wxString path, longnumber& key, wxString cipher_name, unsigned char progress,
                 unsigned char remove)
{
    const cipher_row* cipher = find_cipher(cipher_name);
    if (!cipher) {
        newsbox(translated("Alert! Unknown Algorithm, \nCannot unlock!"));
        return false;
    }
    const wxString cipher_path = path + cipher->suffix;
    if (cipher_path.length() > lock_path_limit) {
        refuse_long_lock_path();
        return false;
    }
    const std::string narrow = narrow_file_name(cipher_path);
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

bool unlock_file_keep(wxString path, longnumber& key, wxString cipher_name, unsigned char progress)
{
    return unlock_file(path, key, cipher_name, progress, 0);
}
