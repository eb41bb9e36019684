/*
 * Changes the login passphrase as one transaction. It checks the entries, proves the old
 * passphrase against the stored check value, stretches the new one and hands recode_secret_files
 * the new key together with the login files that must change with it. The session must already be
 * logged in, because the secret files are recoded from session_key. login_salt, stretchfactor and
 * session_key are assigned only after the commit is done, so an early return leaves the session on
 * its old key.
 */
#include "session/passphrase_change.h"

#include "bignum/ct_compare.h"
#include "bignum/longnumber.h"
#include "core/messages.h"
#include "core/question.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/globals.h"
#include "keystore/globals.h"
#include "session/globals.h"
#include "session/passphrase_files.h"
#include "session/recode_secret_files.h"
#include "session/session_state.h"

namespace {

longnumber secret_number()
{
    longnumber n(8);
    n.set_secret();
    return n;
}

// Salt and rounds are parameters because one change needs two derivations: the old key with the
// session's salt and factor, the new key with those from the dialog.
bool stretch(longnumber& key, const wxString& passphrase, longnumber& salt, int rounds)
{
    if (kyprep(key, passphrase, &salt, &stretch_domain, rounds, unsigned(login_key_length), false))
        return true;
    newsbox(translated("Fatal error in kyprep!!"));
    return false;
}

} // namespace

wxString fresh_salt_text()
{
    longnumber salt(8);
    salt.makerandom(32);
    wxString hex;
    salt.to_hex(hex, 0);
    return hex;
}

change_outcome change_passphrase(const wxString& old_passphrase, const wxString& new_passphrase,
                                 const wxString& repeat, const wxString& salt_text, int factor)
{
    if (new_passphrase.empty()) {
        if (!ask_yes_no(translated("Do you really want an empty password??\nThis would be very unusual!"))) {
            throwmsg(translated("Aborting ..try again"), 2);
            return change_outcome::stay_open;
        }
        newsbox(translated("Well then, so be it.....\ndon't complain to me later!"));
    }
    // An empty passphrase that was confirmed above still has to match its repeat.
    if (new_passphrase != repeat) {
        newsbox(translated("two new passphrase entries dont match"));
        return change_outcome::stay_open;
    }
    if (is_placeholder_passphrase(new_passphrase)) {
        newsbox(translated("This word is reserved by the program\nplease choose another passphrase"));
        return change_outcome::stay_open;
    }

    // The old passphrase, always in the UTF-8 reading, against the check file.
    longnumber old_key = secret_number();
    if (!stretch(old_key, old_passphrase, login_salt, stretchfactor))
        return change_outcome::stay_open;
    longnumber old_value(8);
    longnumber stored(8);
    // The byte counts choose the block width inside check_value, so the passphrase must be counted
    // in the same reading its key was stretched in.
    const bool have_old = check_value(old_key, passphrase_byte_count(old_passphrase, false),
                                      login_salt.setsize(1), old_value);
    load_check_value(stored); // the loader reports a missing or unreadable file
    if (!have_old || !ct_equal(stored, old_value)) {
        newsbox(translated("current Password was incorrect!\n changing rejected"));
        return change_outcome::stay_open;
    }

    longnumber new_salt(8);
    if (!new_salt.from_hex(salt_text)) {
        newsbox(translated("Fatal Error!\nNew Salt could not be read properly"));
        return change_outcome::stay_open;
    }
    longnumber new_key = secret_number();
    if (!stretch(new_key, new_passphrase, new_salt, factor))
        return change_outcome::stay_open;

    // Everything that must change with the key goes into the recoding's one commit.
    std::vector<recode_extra_file> extra;
    // A new factor alone is enough, since "salt.txt" holds both values: going from 1 to 5 with the
    // same salt rewrites that file and logs the salt once more.
    const bool salt_changed = login_salt.compare(new_salt) != 0 || factor != stretchfactor;
    wxString salt_hex;
    bool ready = new_salt.to_hex(salt_hex, 0);
    longnumber new_value(8);
    ready = ready && check_value(new_key, passphrase_byte_count(new_passphrase, false),
                                 new_salt.setsize(1), new_value);
    if (ready && salt_changed) {
        std::string old_salts;
        ready = old_salts_with_record(salt_hex, old_salts);
        extra.push_back({translated("salt.txt"), salt_file_text(salt_hex, factor)});
        extra.push_back({translated("old_salts.txt"), old_salts});
    }
    // This goes in even when the salt stays: the check value is derived from the key, and the next
    // login compares against it.
    extra.push_back({translated("paphr_hash.tolva"), check_file_bytes(new_value)});
    // Keeps this value when ready is false, because the recoding is then skipped; the general
    // error message is the one shown.
    recode_staging::commit_result result = recode_staging::commit_result::failed;
    if (!ready || !recode_secret_files(new_key, session_key, extra, &result)) {
        // Halfway: the recoding has said which passphrase opens the files
        // after the next start; the session ends (quit_requested).
        if (result == recode_staging::commit_result::completes_later)
            newsbox(translated("the passphrase change is completed at the next start\n"
                               "please quit and start again, then log in with the new passphrase"));
        else if (result == recode_staging::commit_result::undone_later)
            newsbox(translated("the passphrase change is undone at the next start\n"
                               "please quit and start again, then log in with the old passphrase"));
        else
            newsbox(translated("error in recoding! \n +reject to change pw and coding"));
        return change_outcome::ended_0;
    }
    // These two follow the files only after a finished commit. A later change in the same session
    // stretches its old passphrase with them.
    if (salt_changed) {
        login_salt.assign(new_salt, 0);
        stretchfactor = factor;
    }
    session_key.assign(new_key, 0);
    return change_outcome::ended_1;
}
