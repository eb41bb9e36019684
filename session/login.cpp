#include "session/login.h"

#include "bignum/ct_compare.h"
#include "core/files/file_names.h"
#include "core/files/temporary_files.h"
#include "core/messages.h"
#include "core/question.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/globals.h"
#include "keystore/folder_lock.h"
#include "keystore/globals.h"
#include "session/globals.h"
#include "session/passphrase_files.h"
#include "keystore/lists/recode_staging.h"
#include "session/recode_secret_files.h"
#include "session/session_state.h"

#include <wx/filefn.h>

namespace {

longnumber secret_number()
{
    longnumber n(8);
    n.set_secret();
    return n;
}

bool stretch(longnumber& key, const wxString& passphrase, bool legacy)
{
    if (kyprep(key, passphrase, &login_salt, &stretch_domain, stretchfactor,
               unsigned(login_key_length), legacy))
        return true;
    newsbox(translated("Fatal error in kyprep!!"));
    return false;
}

// The login files as an interrupted recoding leaves them once finished
// (halfway through, neither passphrase may fit the files as they stand):
// true, with key, login_salt and stretchfactor set, when passphrase fits them.
bool fits_pending_login_files(const wxString& passphrase, bool legacy, longnumber& key)
{
    const wxString salt_path = pending_recoding_path(secrets_dir, narrow_file_name(translated("salt.txt")));
    const wxString check_path = pending_recoding_path(secrets_dir, narrow_file_name(translated("paphr_hash.tolva")));
    if (salt_path.empty() && check_path.empty())
        return false;
    longnumber stored(8);
    if (!load_check_value(stored, check_path.empty() ? check_file_path() : check_path))
        return false;
    longnumber salt_before(8);
    salt_before.set_secret();
    salt_before.assign(login_salt, 0);
    const int32_t factor_before = stretchfactor;
    longnumber value(8);
    const bool fits = (salt_path.empty() || !read_salt_file(salt_path).no_salt) && stretch(key, passphrase, legacy) &&
                      check_value(key, passphrase_byte_count(passphrase, legacy), login_salt.setsize(1), value) &&
                      ct_equal(value, stored);
    if (!fits) {
        login_salt.assign(salt_before, 0);
        stretchfactor = factor_before;
    }
    return fits;
}

} // namespace

namespace {
longnumber& verified_login_key()
{
    static longnumber key = [] {
        longnumber k(8);
        k.set_secret();
        return k;
    }();
    return key;
}
} // namespace

longnumber& last_verified_login_key()
{
    return verified_login_key();
}

bool claim_secrets_folder()
{
    while (!hold_secrets_folder()) {
        if (!ask_yes_no(secrets_folder_in_use_text() +
                        translated("\n\nWait until it is free and try again (Ok), or quit (No)?")))
            return false;
    }
    // The program's own folders, now this instance's alone: what a killed
    // writer left in them goes before anything reads them (only the
    // program's own temporaries, core/files/temporary_files.h).
    for (const wxString& folder : {secrets_dir, key_tray_dir})
        if (!remove_leftovers_in(narrow_file_name(folder)))
            newsbox(translated("a temporary file a stopped run left in\n") + folder +
                    translated("\ncould not be removed"));
    return true;
}

login_outcome login_attempts::attempt(const wxString& passphrase, bool legacy)
{
    // The session begins here, whoever asks for the login: one running
    // instance per secrets folder, until the process ends.
    if (!hold_secrets_folder()) {
        newsbox(secrets_folder_in_use_text());
        return login_outcome::refused;
    }
    if (!wxFileExists(check_file_path())) {
        newsbox(translated("Error in Login 8-O"));
        return login_outcome::refused;
    }
    longnumber stored(8);
    if (!load_check_value(stored)) {
        newsbox(translated("Error 2 in Login 8-O"));
        return login_outcome::refused;
    }
    longnumber key = secret_number();
    if (!stretch(key, passphrase, legacy))
        return login_outcome::stay_open;
    unsigned salt_bytes = login_salt.setsize(1);
    longnumber value(8);
    const bool fits = check_value(key, passphrase_byte_count(passphrase, legacy), salt_bytes, value) &&
                      ct_equal(value, stored);
    const bool salt_pending = !pending_recoding_path(secrets_dir, narrow_file_name(translated("salt.txt"))).empty();
    if (!fits && !fits_pending_login_files(passphrase, legacy, key)) {
        // A wrong passphrase never stands as the session key.
        throwmsg(translated("Wrong Passphrase!"), 3);
        ++attempts_;
        if (attempts_ > 2) {
            throwmsg(translated("In case you forgot your passphrase but have leftover data\n"
                                "from a previous installation causing unwanted passphrase requests\n") +
                         translated("you may manually remove or empty the (sub-)directory:\n\n") +
                         secrets_dir +
                         translated("\n\n and do a fresh install to be able to reenter\n"
                                    "into the regular hatching process."),
                     90);
            return login_outcome::refused;
        }
        if (attempts_ == 2)
            throwmsg(translated("If you just updated from prior ver 45\nand had special Characters in "
                                "passphr,\n you may try to select legacy passphr treatment"),
                     5);
        return login_outcome::stay_open;
    }
    // A recoding cut short is finished (or undone) now that a key can tell
    // whether this program wrote its records; before anything reads the lists.
    bool under_other_key = false;
    finish_interrupted_recoding(secrets_dir, key, &under_other_key);
    if (salt_pending)
        read_salt_file();
    salt_bytes = login_salt.setsize(1);
    // A passphrase that fitted only the login files of the interrupted
    // recoding stands only once they are in place (a record this program
    // did not write is never carried out).
    if (!fits && (!load_check_value(stored) ||
                  !check_value(key, passphrase_byte_count(passphrase, legacy), salt_bytes, value) ||
                  !ct_equal(value, stored))) {
        read_salt_file(); // the salt of the files as they stand again
        throwmsg(translated("Wrong Passphrase!"), 3);
        ++attempts_;
        return attempts_ > 2 ? login_outcome::refused : login_outcome::stay_open;
    }
    if (under_other_key) {
        newsbox(translated("an interrupted change of the passphrase was finished:\n"
                           "the secret files are now under the other passphrase\n"
                           "please log in with that one"));
        return login_outcome::stay_open;
    }
    session_key.assign(key, 0);
    verified_login_key().assign(key, 0);
    logged_in = 1;
    last_activity_time = session_now();
    if (!legacy)
        return login_outcome::logged_in;

    // The legacy road: the secret files move to the key of the UTF-8 reading,
    // with its check value in the same commit.
    longnumber utf8_key = secret_number();
    if (!stretch(utf8_key, passphrase, false))
        return login_outcome::stay_open;
    throwmsg(translated("recoding to non-legacy!"), 2);
    longnumber utf8_value(8);
    if (!check_value(utf8_key, passphrase_byte_count(passphrase, false), salt_bytes, utf8_value))
        return login_outcome::logged_in;
    const std::vector<recode_extra_file> extra = {
        {translated("paphr_hash.tolva"), check_file_bytes(utf8_value)}};
    // On failure no file changed: the login stands under the legacy key.
    if (recode_secret_files(utf8_key, session_key, extra))
        session_key.assign(utf8_key, 0);
    return login_outcome::logged_in;
}
