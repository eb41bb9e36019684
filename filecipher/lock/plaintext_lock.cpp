/*
 * Moves a text file between its plain form and an enciphered one beside it, named by the path plus
 * a fixed ending. Nothing is remembered between calls: what to do is decided by which of the two
 * forms is on disk. Either direction writes the new form first and deletes the old one only after
 * success, so a failed cipher step leaves its source in place. When unlocking finds no locked
 * form, it turns to the older format through unlock_file.
 */
#include "filecipher/lock/plaintext_lock.h"
#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/formats/header_cipher_file.h"
#include "filecipher/formats/header_files.h"
#include "filecipher/lock/unlock_file.h"

#include <unistd.h>

namespace {

wxString locked_form(const wxString& path)
{
    return path + translated("_cph");
}

// An empty 8-bit name counts as absent, and F_OK tests presence only, not whether the file can be
// read.
bool exists(const wxString& path)
{
    const std::string n = narrow_file_name(path);
    return !n.empty() && ::access(n.c_str(), F_OK) == 0;
}

bool delete_file(const wxString& path)
{
    const std::string n = narrow_file_name(path);
    return !n.empty() && ::unlink(n.c_str()) == 0;
}

} // namespace

bool lock_plaintext(wxString path, longnumber& key, wxString cipher_name, unsigned char messages)
{
    if (!exists(path)) {
        throwmsg(translated("cannot encipher!\nPlaintext not found!"), 3);
        return false;
    }
    key.setsize(1);
    // Zero means success here, unlike the bool results of the functions around it.
    if (create_ciph_file(path, locked_form(path), key.digits, int(key.len), cipher_name, messages) != 0) {
        newsbox(translated("Error in locking file 8-O"));
        return false;
    }
    if (!delete_file(path)) {
        newsbox(translated("Alert! \n original possibly not deleted!\n must clean manually!"));
        return false;
    }
    return true;
}

bool relock_plaintext(wxString path, longnumber& key, wxString cipher_name, unsigned char messages)
{
    // After a read-only unlock the locked form is still there, so removing the plaintext is
    // enough. After a conversion from the older format there may be none, and the file is locked
    // afresh.
    if (exists(locked_form(path))) {
        if (!delete_file(path)) {
            newsbox(translated("Alert! \n original possibly not deleted!\n must clean manually!"));
            return false;
        }
        return true;
    }
    if (!lock_plaintext(path, key, cipher_name, messages)) {
        newsbox(translated("Couldn't lock file!!!\n must inspect leftover plainfile manually, \nsave secrets and "
                           "clean manually 8-O"));
        return false;
    }
    return true;
}

bool unlock_plaintext(wxString path, longnumber& key, wxString cipher_name, unsigned char messages,
                      unsigned char no_question, unsigned char remove)
{
    if (exists(path))
        throwmsg(translated("Uups!?!  Plaintext already exists 8-O\n") + path + translated(" will be overwritten "), 5);
    const wxString locked = locked_form(path);
    if (exists(locked)) {
        key.setsize(1);
        if (decipher_ciph_file(locked, path, key.digits, int(key.len), cipher_name, messages, no_question) != 0) {
            newsbox(translated("Error in unlocking file 8-O"));
            return false;
        }
        // A failed removal gives false although the plaintext has been written; both forms then
        // exist.
        if (remove && !delete_file(locked)) {
            newsbox(translated("Alert! \n old cipher possibly not deleted!\n clean manually!"));
            return false;
        }
        return true;
    }
    newsbox(translated("This message may only appear upon first call after update from prior quorvant_b40 - else it "
                       "is an intruder alert!:\nProper authenticated Cipher of public key file does not exist.\nwill "
                       "search for legacy cipher and try conversion."));
    // Passes remove as 1 whatever this call was given, so even unlock_plaintext_keep can use up
    // the older cipher; the next relock_plaintext then finds no locked form and writes one.
    if (unlock_file(path, key, translated("Csqdjv_3_7"), 0, 1)) {
        throwmsg(translated("Conversion successful :-)"), 3);
        return true;
    }
    newsbox(translated("cannot unlock, fatal error."));
    return false;
}

bool unlock_plaintext_keep(wxString path, longnumber& key, wxString cipher_name, unsigned char messages,
                           unsigned char no_question)
{
    return unlock_plaintext(path, key, cipher_name, messages, no_question, 0);
}
