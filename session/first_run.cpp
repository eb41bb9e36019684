/*
 * Carries out the first run: salt, passphrase key, recoded secret files and, if wanted, a first
 * key pair. make_first_run_salt must come before hatch, which derives the new key from login_salt.
 * hatch has the secret files recoded from session_key to that key and replaces session_key only
 * when this succeeded. store_first_key_pair enciphers the private key under session_key, so it
 * belongs after the replacement.
 */
#include "session/first_run.h"

#include "bignum/globals.h"
#include "bignum/randpool.h"
#include "core/messages.h"
#include "core/question.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "keystore/globals.h"
#include "keystore/key_fields.h"
#include "keystore/kid_usage.h"
#include "keystore/lists/list_store.h"
#include "keystore/lists/secret_lists.h"
#include "filecipher/globals.h"
#include "session/globals.h"
#include "session/passphrase_files.h"
#include "keystore/folder_lock.h"
#include "session/recode_secret_files.h"
#include "core/ask_user.h"
#include "session/session_state.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>

const char* const placeholder_holder_name = "unnamed holder";

namespace {

bool ascii_space(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

wxString strip_leading(const wxString& text)
{
    size_t i = 0;
    while (i < text.length() && ascii_space(text[i]))
        ++i;
    return text.Mid(i);
}

wxString strip_both(const wxString& text)
{
    wxString work = strip_leading(text);
    size_t n = work.length();
    while (n > 0 && ascii_space(work[n - 1]))
        --n;
    return work.Left(n);
}

// A new installation: not one key list in any form (plain, "_c3", "_cph").
bool no_key_list_made()
{
    for (const secret_list& list : secret_lists) {
        const wxString path = secrets_dir + "/" + translated(list.name);
        for (const wxString& suffix : {wxString(), rest_suffix(rest_form::c3), rest_suffix(rest_form::cph)})
            if (wxFileExists(path + suffix))
                return false;
    }
    return true;
}

} // namespace

const char* const installation_ready_text =
    "The new installation is ready.\nPlease start Quorvant again:\n"
    "it will ask for your passphrase once more and then open.";

// Joins the first two characters of each further word to those of the first. "unnamed holder"
// gives "un", then the search finds the blank in "named holder", "holder" remains and adds "ho":
// "unho". Blanks at the ends and runs of blanks between words are skipped; the result is 1 even
// for an empty text.
int name_abbrev(const wxString& text, wxString& abbreviation)
{
    wxString work = strip_both(text);
    wxString result = work.Left(2);
    work = work.Mid(2);
    const wxString blank = translated(" ");
    for (;;) {
        const int at = work.Find(blank);
        if (at == wxNOT_FOUND)
            break;
        work = strip_leading(work.Mid(size_t(at)));
        if (work.empty())
            break;
        result += work.Left(2);
    }
    abbreviation = result;
    return 1;
}

bool make_first_run_salt(wxString& salt_hex)
{
    login_salt.makerandom(32);
    salt_hex.clear();
    login_salt.to_hex(salt_hex, 0);
    // The old-salt list is extended only if the salt file was written. On false, login_salt has
    // still been replaced.
    return write_salt_file(salt_hex, stretchfactor) && append_old_salt(salt_hex);
}

key_pair_outcome store_first_key_pair(const wxString& holder_name, wxString* id_out)
{
    wxString name = holder_name.empty() ? translated(placeholder_holder_name) : holder_name;
    wxString abbreviation;
    name_abbrev(name, abbreviation);
    const wxString blank = translated(" ");
    const wxString underscore = translated("_");
    name.Replace(blank, underscore);
    // The abbreviation can hold a blank too, since a one-letter word is taken with the blank after
    // it: "Team B Lab" gives "TeB La", here "TeB_La".
    abbreviation.Replace(blank, underscore);

    ellipdomain dom;
    dom.set_velmor_768_1();
    const int q_bytes = int(dom.q_modul.setsize(1));
    longnumber d(8);
    d.set_secret();
    // Draws three bytes more than q_modul takes and then reduces, which makes the unevenness left
    // by the reduction very small. The loop ends with d between 1 and q_modul - 1.
    do {
        random_pool.fill_longnumber(d, q_bytes + 3);
        d.develop_lonu(2, 0);
        if (d.compare(dom.q_modul) >= 0)
            d.reduce(dom.q_modul);
        d.setsize(1);
    } while (d.len == 0); // zero is no key: drawn again
    d.makeroom(4);

    // The point starts as the domain's d0 and is multiplied in place, so it ends as the public
    // key. The factor is a copy, as d is needed again for storing.
    ellpoint a(dom.d0);
    {
        longnumber k(d);
        ellpoint::kmult(a, k, dom, 1);
    }
    wxString ax, ay;
    a.x.to_hex(ax, 0);
    a.y.to_hex(ay, 0);
    // The name part and the first four hex digits of each coordinate: "unho" with x starting 3712
    // and y starting 9054 gives "unho-3712-9054". The caller receives the ID before the checks, so
    // having one does not mean that the pair was stored.
    wxString id = abbreviation + "-" + ax.Left(4) + "-" + ay.Left(4);
    if (id_out)
        *id_out = id;

    // Checked whole before the ID check, so that nothing is checked cut and stored long.
    wxString problem = key_fields_problem(key_field_set::private_list, id, name, dom.name, "0", nullptr);
    if (problem.empty())
        problem = key_fields_problem(key_field_set::public_list, id, name, dom.name, ax, &ay);
    if (!problem.empty()) {
        newsbox(problem);
        return key_pair_outcome::list_failed;
    }
    // Bit 1 reports the ID among the private keys, bit 2 among the public ones; either stops the
    // storing before a list is touched.
    const int usage = kid_usage(id, 0);
    if (usage & 1) {
        throwmsg(translated("ID in use already for private key\nYou should try another Key ID!"), 20);
        return key_pair_outcome::id_in_use;
    }
    if (usage & 2) {
        throwmsg(translated("ID in use already for public key\nYou should try another Key ID!"), 20);
        return key_pair_outcome::id_in_use;
    }

    // Enciphering works in place, so it gets its own copy. The entry can be read again only with
    // the key that session_key holds now.
    longnumber hidden(d);
    hidden.set_secret();
    hidden.makeroom(4);
    wxString hidden_hex;
    if (!hidden.lonu_encipher(session_key, translated("Csqdjv_3_7")) || !hidden.to_hex(hidden_hex, 0)) {
        newsbox(translated("could not encipher the private key\nthe key pair was not stored any further"));
        return key_pair_outcome::list_failed;
    }
    // The public key is stored only after its private key, so a failure here leaves no public
    // entry without its partner.
    if (!append_private_key(id, name, dom.name, hidden_hex))
        return key_pair_outcome::list_failed;
    throwmsg(translated("Private key securely stored\n in internal storage"), 3);
    if (!append_public_key(id, name, dom.name, ax, ay))
        return key_pair_outcome::list_failed;
    throwmsg(translated("public key also file saved to \nprotected internal storage!"), 2);
    return key_pair_outcome::stored;
}

// stay_open lets the user try again, ended_0 closes without a login, and ended_1 means that
// session_key is the user's key. The folder is held before anything is checked or written.
hatch_outcome hatch(const wxString& passphrase, const wxString& repeat, bool salt_files_ok,
                    const std::function<void()>& entries_taken)
{
    // The session begins here: one running instance per secrets folder.
    if (!hold_secrets_folder()) {
        newsbox(secrets_folder_in_use_text());
        return hatch_outcome::ended_0;
    }
    if (passphrase != repeat) {
        newsbox(translated("two passphrase entries dont match"));
        return hatch_outcome::stay_open;
    }
    if (is_placeholder_passphrase(passphrase)) {
        newsbox(translated("This word is reserved by the program\nplease choose another passphrase"));
        return hatch_outcome::stay_open;
    }
    // After this call repeat must not be read: the dialog's callback wipes the very string it
    // refers to.
    if (entries_taken)
        entries_taken();
    if (!salt_files_ok) {
        newsbox(translated("The salt files could not be written\nno login could follow\n"
                           "no changes and exiting."));
        return hatch_outcome::ended_0;
    }
    // Two empty entries are equal and so pass the comparison above; they are caught here.
    if (passphrase.empty()) {
        newsbox(translated("empty passphrase\nerror recoding file structure\n no changes and exiting."));
        return hatch_outcome::ended_0;
    }
    longnumber key(8);
    key.set_secret();
    if (!kyprep(key, passphrase, &login_salt, &stretch_domain, stretchfactor,
                unsigned(login_key_length), false)) {
        newsbox(translated("Fatal error in kyprep!!"));
        return hatch_outcome::stay_open;
    }
    longnumber value(8);
    const bool have_value =
        check_value(key, passphrase_byte_count(passphrase, false), login_salt.setsize(1), value);
    // The check file is handed to the recoding instead of being written separately, because it
    // must belong to the same key as the recoded lists.
    const std::vector<recode_extra_file> extra = {
        {translated("paphr_hash.tolva"), check_file_bytes(value)}};
    // Lists that were never made cannot be unlocked: on a new installation
    // the recoding is not tried, so that no unlock error is shown for them.
    const bool new_installation = no_key_list_made();
    // Evaluated from left to right, so no file is recoded without a check value or on a new
    // installation. All three cases lead to the same question, and Cancel leaves without making
    // blank lists.
    if (!have_value || new_installation || !recode_secret_files(key, session_key, extra)) {
        if (!ask_yes_no(translated("Secret files seem damaged or missing\n overwrite with blank(OK) or Cancel?"))) {
            newsbox(translated("error recoding file structure\n no changes and exiting"));
            return hatch_outcome::ended_0;
        }
        // The blank lists are made under the present session_key, not the key just derived. The
        // passphrase is therefore not in force yet, which is why a successful preparation still
        // ends with 0 and asks for a new start.
        blank_missing_lists(session_key);
        // The program ends here; say so, and what comes next.
        newsbox(translated(installation_ready_text));
        return hatch_outcome::ended_0;
    }
    // Replaced only after the recoding succeeded; earlier, the session would hold a key that does
    // not open the files.
    session_key.assign(key, 0);
    // The session now holds the user's key: the first key pair may be stored.
    logged_in = 1;

    // The key pair is optional: a refusal, a cancelled name or a failed storing does not change
    // the result 1. A confirmed but empty name is stored as the placeholder name.
    if (ask_yes_no(translated("Should a new private/public keypair be generated ?"))) {
        wxString holder;
        if (ask_text(nullptr, translated("Please give the name, by which your comm-partners will refer to you."),
                     holder))
            store_first_key_pair(holder);
        wipe_text(holder);
    }
    logged_in = 1;
    // Taken after the questions, so the time spent answering them is not counted as idle.
    last_activity_time = session_now();
    return hatch_outcome::ended_1;
}
