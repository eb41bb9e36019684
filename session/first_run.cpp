#include "session/first_run.h"

#include "bignum/randpool.h"
#include "core/messages.h"
#include "core/question.h"
#include "core/translate.h"
#include "ecc/current.h"
#include "ecc/kyprep.h"
#include "hashing/file_stream.h"
#include "keystore/key_lists.h"
#include "keystore/kid_usage.h"
#include "session/passphrase_files.h"
#include "session/recode_secret_files.h"
#include "session/secret_lists.h"
#include "session/session_questions.h"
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

std::string utf8_of(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

bool write_all(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Appends to an existing plaintext list; never follows a link or feeds a FIFO.
bool append_to_list(const wxString& path, const std::string& bytes)
{
    const std::string narrow = narrow_file_name(path);
    const int fd = narrow.empty() ? -1
                                  : ::open(narrow.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK |
                                                               O_CLOEXEC);
    struct stat st;
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && write_all(fd, bytes);
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    return ok;
}

// A new file that must not replace anything (O_EXCL, 0600).
bool create_new_file(const wxString& path, const std::string& bytes)
{
    const std::string narrow = narrow_file_name(path);
    const int fd = narrow.empty() ? -1
                                  : ::open(narrow.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW |
                                                               O_CLOEXEC, 0600);
    bool ok = fd >= 0 && write_all(fd, bytes);
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (!ok && fd >= 0)
        ::unlink(narrow.c_str());
    return ok;
}

bool unlock_list(const secret_list& list, const wxString& path)
{
    if (!secret_files_locked)
        return true;
    const secret_list_locks& locks = current_secret_list_locks();
    return list.form == rest_form::c3 ? locks.unlock_c3(path, session_key)
                                      : locks.unlock_cph(path, session_key);
}

bool lock_list(const secret_list& list, const wxString& path, const longnumber& key)
{
    if (!secret_files_locked)
        return true;
    const secret_list_locks& locks = current_secret_list_locks();
    return list.form == rest_form::c3 ? locks.lock_c3(path, key) : locks.lock_cph(path, key);
}

// One list of the first key pair: unlocked, appended to, locked again. A list
// that does not unlock is left alone, so a list that could not be read is
// never replaced by a shorter one.
bool store_in_list(int index, const std::string& bytes)
{
    const secret_list& list = secret_lists[index];
    const wxString path = key_list_path(list.name);
    if (!unlock_list(list, path)) {
        newsbox(translated("could not unlock ") + translated(list.name) +
                translated("\nthe key pair was not stored any further"));
        return false;
    }
    const bool appended = append_to_list(path, bytes);
    const bool relocked = lock_list(list, path, session_key);
    if (!appended) {
        newsbox(translated("could not append to ") + translated(list.name) +
                translated("\nthe key pair was not stored any further"));
        return false;
    }
    if (!relocked) {
        newsbox(translated(list.lock_error));
        return false;
    }
    return true;
}

bool list_present(const secret_list& list)
{
    const wxString path = key_list_path(list.name);
    if (!secret_files_locked)
        return wxFileExists(path);
    return wxFileExists(path + rest_suffix(list.form)) || wxFileExists(path + older_rest_suffix());
}

// Returns true when the list was written (locked or not).
bool blank_list(const secret_list& list, const longnumber& key)
{
    const wxString path = key_list_path(list.name);
    if (!create_new_file(path, "  ")) {
        newsbox(translated(list.lock_error));
        return false;
    }
    if (!lock_list(list, path, key))
        newsbox(translated(list.lock_error));
    return true;
}

} // namespace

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
    return write_salt_file(salt_hex, stretchfactor) && append_old_salt(salt_hex);
}

int blank_missing_lists(const longnumber& key)
{
    int written = 0;
    const char* const pair_done[2] = {"resetted and blanked private keys",
                                      "resetted and blanked public keys"};
    for (int pair = 0; pair < 2; ++pair) {
        int pair_written = 0;
        for (int i = 2 * pair; i < 2 * pair + 2; ++i)
            if (!list_present(secret_lists[i]) && blank_list(secret_lists[i], key))
                ++pair_written;
        if (pair_written)
            newsbox(translated(pair_done[pair]));
        written += pair_written;
    }
    return written;
}

key_pair_outcome store_first_key_pair(const wxString& holder_name, wxString* id_out)
{
    wxString name = holder_name.empty() ? translated(placeholder_holder_name) : holder_name;
    wxString abbreviation;
    name_abbrev(name, abbreviation);
    const wxString blank = translated(" ");
    const wxString underscore = translated("_");
    name.Replace(blank, underscore);
    abbreviation.Replace(blank, underscore);

    ellipdomain dom;
    dom.set_velmor_768_1();
    const int q_bytes = int(dom.q_modul.setsize(1));
    longnumber d(8);
    d.set_secret();
    do {
        random_pool.fill_longnumber(d, q_bytes + 3);
        d.develop_lonu(2, 0);
        if (d.compare(dom.q_modul) >= 0)
            d.reduce(dom.q_modul);
        d.setsize(1);
    } while (d.len == 0); // zero is no key: drawn again
    d.makeroom(4);

    ellpoint a(dom.d0);
    {
        longnumber k(d);
        ellpoint::kmult(a, k, dom, 1);
    }
    wxString ax, ay;
    a.x.to_hex(ax, 0);
    a.y.to_hex(ay, 0);
    wxString id = abbreviation + "-" + ax.Left(4) + "-" + ay.Left(4);
    if (id_out)
        *id_out = id;

    const int usage = kid_usage(id, 0);
    if (usage & 1) {
        throwmsg(translated("ID in use already for private key\nYou should try another Key ID!"), 20);
        return key_pair_outcome::id_in_use;
    }
    if (usage & 2) {
        throwmsg(translated("ID in use already for public key\nYou should try another Key ID!"), 20);
        return key_pair_outcome::id_in_use;
    }

    const std::string id8 = utf8_of(id);
    const std::string name8 = utf8_of(name);
    const std::string dom8 = utf8_of(dom.name);
    if (!store_in_list(0, "\n id: " + id8 + "  Name: " + name8 + "  "))
        return key_pair_outcome::list_failed;

    longnumber hidden(d);
    hidden.makeroom(4);
    wxString hidden_hex;
    if (!hidden.lonu_encipher(session_key, translated("Csqdjv_3_7")) || !hidden.to_hex(hidden_hex, 0)) {
        newsbox(translated("could not encipher the private key\nthe key pair was not stored any further"));
        return key_pair_outcome::list_failed;
    }
    if (!store_in_list(1, "\n id: " + id8 + "  Name: " + name8 + " DomainName: " + dom8 + "\n d: " +
                              utf8_of(hidden_hex) + "  \n"))
        return key_pair_outcome::list_failed;
    throwmsg(translated("Private key securely stored\n in internal storage"), 3);

    if (!store_in_list(2, "id: " + id8 + "  Name: " + name8 + "  \n"))
        return key_pair_outcome::list_failed;
    if (!store_in_list(3, "id: " + id8 + "  Name: " + name8 + " DomName: " + dom8 + "\nAx: " +
                              utf8_of(ax) + " \n Ay: " + utf8_of(ay) + " \n \n"))
        return key_pair_outcome::list_failed;
    throwmsg(translated("public key also file saved to \nprotected internal storage!"), 2);
    return key_pair_outcome::stored;
}

hatch_outcome hatch(const wxString& passphrase, const wxString& repeat, bool salt_files_ok,
                    const std::function<void()>& entries_taken)
{
    if (passphrase != repeat) {
        newsbox(translated("two passphrase entries dont match"));
        return hatch_outcome::stay_open;
    }
    if (is_placeholder_passphrase(passphrase)) {
        newsbox(translated("This word is reserved by the program\nplease choose another passphrase"));
        return hatch_outcome::stay_open;
    }
    if (entries_taken)
        entries_taken();
    if (!salt_files_ok) {
        newsbox(translated("The salt files could not be written\nno login could follow\n"
                           "no changes and exiting."));
        return hatch_outcome::ended_0;
    }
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
    const std::vector<recode_extra_file> extra = {
        {translated("paphr_hash.tolva"), check_file_bytes(value)}};
    if (!have_value || !recode_secret_files(key, session_key, extra)) {
        if (!ask_yes_no(translated("Secret files seem damaged or missing\n overwrite with blank(OK) or Cancel?"))) {
            newsbox(translated("error recoding file structure\n no changes and exiting"));
            return hatch_outcome::ended_0;
        }
        blank_missing_lists(session_key);
        return hatch_outcome::ended_0;
    }
    session_key.assign(key, 0);

    if (ask_yes_no(translated("Should a new private/public keypair be generated ?"))) {
        wxString holder;
        if (ask_text(translated("Please give the name, by which your comm-partners will refer to you."),
                     holder))
            store_first_key_pair(holder);
        wipe_text(holder);
    }
    logged_in = 1;
    last_activity_time = session_now();
    return hatch_outcome::ended_1;
}
