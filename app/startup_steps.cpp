/*
 * Takes the program from bare folder names to a usable session: it finds or creates the folders,
 * sets a placeholder key, primes the random pool and loads the settings and the domain list. The
 * steps share secrets_dir, key_tray_dir, random_pool and domain_list. find_folders has to succeed
 * first, because the later steps build their paths from secrets_dir. The pool is primed before the
 * login and settled after it, once there is a key to load and save it under.
 */
#include "app/startup_steps.h"
#include "core/files/file_names.h"

#include "app/settings_file.h"
#include "bignum/globals.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "core/ask_user.h"
#include "core/messages.h"
#include "core/question.h"
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "hashing/hash_by_name.h"
#include "hashing/mac_file.h"
#include "keystore/globals.h"
#include "session/domain_alarm.h"
#include "session/globals.h"
#include "session/maintainer_signature.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <wx/filefn.h>

namespace {

const char* const local_flag_name = "local.flg";
const char* const check_file_name = "paphr_hash.tolva";
const char* const list_file_name = "ellipse_list.els";
// Both parents begin and end with a slash, as they are joined between the home folder and a folder
// name without any separator.
const char* const first_parent = "/.config/quorvant/";
const char* const older_parent = "/.quorvant/";

wxString choose_key_tray()
{
    return ask_folder(nullptr, translated("key_tray folder not found, select alternative!"), wxString());
}

// Creates path and every missing parent, each 0700: the secrets folder and
// the folders above it that this program makes are nobody else's business.
bool make_private_folders(const wxString& path)
{
    const std::string p = narrow_file_name(path);
    // Searching from position 1 skips the leading slash. For "/home/u/x" the loop tries "/home",
    // "/home/u" and then, when no slash is left, the whole path.
    for (size_t slash = p.find('/', 1);; slash = p.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? p : p.substr(0, slash);
        // A folder that already exists is accepted and keeps its own mode; 0700 applies only to
        // those made here.
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST also comes back for a plain file of that name, so the end result is checked to be a
    // directory.
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool accept_domain_list(const longnumber& key, const wxString& list)
{
    // The MAC is written under the same key and the same two labels that load_domain_list checks
    // with; changing them in one place only would raise the alarm at the next start.
    write_mac_file(key, list, translated("sha4"), translated("Uqvjhc_j8"));
    domain_list.read_list(list, false);
    return true;
}

void minimal_list(bool with_1024)
{
    // stretch_domain gets its curve in set_placeholder_and_curves, which therefore has to run
    // before the list is loaded.
    domain_list.add(&cur_domain, false);
    domain_list.add(&stretch_domain, false);
    if (with_1024) {
        ellipdomain big;
        big.set_stretchdom_1024();
        domain_list.add(&big, false);
    }
}

void builtin_list()
{
    // One object is refilled between the adds, so each set call must stay directly before its add.
    ellipdomain d; // "p256r1"
    domain_list.add(&d, false);
    d.set_stretchdom_253();
    domain_list.add(&d, false);
    d.set_velmor_768_1();
    domain_list.add(&d, false);
    d.set_stretchdom_1024();
    domain_list.add(&d, false);
}

bool priming_file_hash(const wxString& file, longnumber& digest)
{
    // Adapts get_lonu_hash to the two arguments the priming hook passes, with the others fixed.
    return get_lonu_hash(digest, file, 2011, translated("Tolvas_lb"), false, 0);
}

} // namespace

void install_priming_hash()
{
    set_priming_hash(&priming_file_hash);
}

wxString secrets_file(const char* name)
{
    // Built afresh on each call, so a path taken before find_folders may differ from one taken
    // after it.
    return secrets_dir + "/" + translated(name);
}

bool find_folders()
{
    // With the flag file there, both folder names and local_mode stay as they were, and the home
    // folder is not consulted.
    if (wxFileExists(secrets_dir + "/" + local_flag_name)) {
        throwmsg(translated("Local secrets subfolder found in: ") + secrets_dir, 2);
        return true;
    }
    local_mode = 0;
    const char* home_env = std::getenv("HOME");
    if (!home_env) {
        throwmsg(translated("Could not find HOME env-Variable in Linux!\nFatal aborting."), 10);
        return false;
    }
    const wxString home = wxString::FromUTF8(home_env);

    // With HOME as /home/u and secrets_dir as "x_secrets", the first candidate is
    // /home/u/.config/quorvant/x_secrets. It wins if both exist, and new folders are made only
    // there.
    const wxString secrets_first = home + first_parent + secrets_dir;
    const wxString secrets_older = home + older_parent + secrets_dir;
    if (wxDirExists(secrets_first))
        secrets_dir = secrets_first;
    else if (wxDirExists(secrets_older))
        secrets_dir = secrets_older;
    else if (ask_yes_no(translated("Standard program data folder is absent.\nShould empty version be created?"))) {
        if (!make_private_folders(secrets_first)) {
            throwmsg(translated("Fatal, could not create x_secrets directory ?!?\n aborting"), 8);
            return false;
        }
        secrets_dir = secrets_first;
    } else {
        throwmsg(translated("Well then \nI'll have to give up...."), 3);
        throwmsg(translated("Cannot find ") + secrets_dir + translated(" folder\nFatal->aborting"), 10);
        return false;
    }

    const wxString tray_first = home + first_parent + key_tray_dir;
    const wxString tray_older = home + older_parent + key_tray_dir;
    if (wxDirExists(tray_first)) {
        key_tray_dir = tray_first;
        return true;
    }
    if (wxDirExists(tray_older)) {
        key_tray_dir = tray_older;
        throwmsg(translated("old location!\nkey_tray found in:\n") + key_tray_dir, 3);
        return true;
    }
    // A new installation has no key tray either: offered beside the secrets
    // folder, as the secrets folder itself was; the chooser is for a user who
    // keeps it elsewhere.
    const wxString tray_beside = secrets_dir.BeforeLast('/') + "/" + key_tray_dir;
    // The offer follows the secrets folder: if that was found under the older parent, the tray is
    // proposed there too.
    if (ask_yes_no(translated("Standard key_tray folder is absent:\n") + tray_beside +
                   translated("\nShould empty version be created?"))) {
        // key_tray_dir has to end in a slash. BeforeLast cuts just that slash; without it the cut
        // would take the folder's own name and only the parent would be made.
        if (make_private_folders(tray_beside.BeforeLast('/'))) {
            key_tray_dir = tray_beside;
            return true;
        }
        throwmsg(translated("could not create the key_tray folder:\n") + tray_beside, 8);
    }
    // Reached after a refusal as well as after a failed creation.
    throwmsg(translated("Warning!\nstandard key_tray folder not found"), 10);
    const wxString chosen = choose_key_tray();
    // An empty choice ends the search, though secrets_dir has already been changed by then.
    if (chosen.empty()) {
        throwmsg(translated("Aborting"), 1);
        return false;
    }
    key_tray_dir = chosen + "/";
    return true;
}

void set_placeholder_and_curves(longnumber& scratch, longnumber& session_key)
{
    // Both numbers end up holding the placeholder word's value, so session_key is no real key
    // until it is replaced.
    scratch.from_text(translated(placeholder_passphrase_word));
    session_key.assign(scratch, 0);
    stretch_domain.set_stretchdom_253();
    setup_maintainer_key();
}

bool has_passphrase_check_file()
{
    return wxFileExists(secrets_file(check_file_name));
}

bool prime_pool_before_login(bool login_road)
{
    if (!random_pool.needs_priming())
        return true;
    // The saved pool cannot be loaded yet, as that takes the verified key, so the kernel primes it
    // for the time being.
    if (login_road)
        return random_pool.prime_from_kernel_if_needed() == 1;
    return random_pool.prime(wxString(), nullptr) == 1;
}

bool settle_pool_after_login(bool login_road, const longnumber& verified_key, const longnumber& session_key)
{
    const wxString pool_path = secrets_file(pool_file_name);
    if (login_road) {
        // A missing pool file and one that does not load are treated alike: the pool is primed
        // anew. If that fails too, the function returns before the save and the file on disk is
        // left alone.
        if (!(wxFileExists(pool_path) && random_pool.load(pool_path, verified_key)) &&
            !random_pool.prime(wxString(), nullptr))
            return false;
    }
    // Loading uses verified_key but saving uses session_key, so the next load needs the latter.
    random_pool.save(pool_path, session_key);
    return true;
}

void read_settings_if_present()
{
    const wxString path = secrets_file(settings_file_name);
    if (wxFileExists(path))
        read_settings(path);
}

void load_domain_list(const longnumber& key, bool new_installation)
{
    const wxString list = secrets_file(list_file_name);
    if (!wxFileExists(list)) {
        // No list was ever made until the domain editor saves one (the
        // installation is new): nothing to report. A list whose MAC or
        // maintainer signature is still there has gone missing.
        const bool once_made = wxFileExists(list + ".mac") || wxFileExists(list + translated(".ecsm"));
        // For example, with the list gone but its ".mac" still there, an existing installation
        // gets the message; the built-in domains serve either way.
        if (!new_installation && once_made)
            throwmsg(translated("Ellipse list not found."), 3);
        // A new installation has no list yet. Without one the first key
        // pair's domain is unknown and the key cannot sign or verify: the
        // built-in domains serve (nothing written) until the user makes a
        // list of their own in the domain editor.
        builtin_list();
        return;
    }
    wxString mac_path = list + ".mac";
    if (check_mac_file(key, list, mac_path, translated("sha4"), translated("Uqvjhc_j8"), true)) {
        domain_list.read_list(list, false);
        return;
    }
    // Covers a list signed by the maintainer but without a matching MAC under this key. Accepting
    // it writes that MAC, so the next start already succeeds at the check above.
    if (check_maintainer_signature(list)) {
        accept_domain_list(key, list);
        return;
    }
    switch (ask_domain_alarm()) {
    case domain_alarm_accept:
        accept_domain_list(key, list);
        return;
    case domain_alarm_check_all:
        // Nothing was checked: read for this session only, no MAC vouches
        // for it, so the alarm comes back at the next start.
        newsbox(translated("not implemented yet,\nwould take excessively long.\nwill accept, please check manually!"));
        domain_list.read_list(list, false);
        return;
    case domain_alarm_minilist:
        minimal_list(true);
        return;
    // Any other answer gets the two-domain list. Neither short list reads the doubtful file or
    // writes a MAC, so the question returns at the next start.
    default:
        minimal_list(false);
        return;
    }
}

void save_pool_at_shutdown(bool logged_in, const longnumber& session_key)
{
    // Without a login session_key may still be the placeholder, and an unprimed pool must not
    // replace a good file. menu_command also calls this after a passphrase change, not just at the
    // end.
    if (logged_in && !random_pool.needs_priming())
        random_pool.save(secrets_file(pool_file_name), session_key);
}
