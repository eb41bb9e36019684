/*
 * Checks key fields, turns them into record text and hands both lists of a pair to
 * change_key_lists in one call, so names and keys change together. The remembered default names
 * are touched only after that commit succeeds. blank_missing_lists takes another path: it creates
 * the files itself and, when secret_files_locked is set, locks them under the key passed in.
 */
#include "keystore/lists/list_store.h"

#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/files/write_all.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/lock/lock_file.h"
#include "filecipher/lock/plaintext_lock.h"
#include "keystore/globals.h"
#include "keystore/key_fields.h"
#include "keystore/lists/key_lists.h"
#include "keystore/lists/list_access.h"
#include "keystore/lists/list_records.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string utf8(const wxString& text)
{
    std::string out;
    strict_utf8(text, out);
    return out;
}

// True means the caller must stop, and the user has then already seen why; an empty problem means
// the fields passed.
bool refuse(const wxString& problem)
{
    if (problem.empty())
        return false;
    newsbox(problem);
    return true;
}

// A new plaintext that must not replace anything (O_EXCL, 0600).
bool create_new_file(const wxString& path, const char* bytes)
{
    return write_new_file(narrow_file_name(path), bytes, std::strlen(bytes));
}

bool regular(const wxString& path)
{
    // lstat judges the entry itself, so a symbolic link or a folder under the list's name does not
    // count as a list.
    const std::string n = narrow_file_name(path);
    struct stat st;
    return !n.empty() && ::lstat(n.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool list_present(key_list list)
{
    // Where lists are kept locked, a plaintext alone counts as missing, since it can only be a
    // leftover. For lists other than the public keys, both tests below name the same "_c3" file.
    const wxString path = key_list_path(key_list_name(list));
    if (!secret_files_locked)
        return regular(path);
    return regular(path + translated(list == key_list::public_keys ? "_cph" : "_c3")) ||
           regular(path + translated("_c3"));
}

} // namespace

bool append_public_key(const wxString& id, const wxString& name, const wxString& domain, const wxString& ax_hex,
                       const wxString& ay_hex)
{
    if (refuse(key_fields_problem(key_field_set::public_list, id, name, domain, ax_hex, &ay_hex)))
        return false;
    if (!change_key_lists(
            {{key_list::public_names, true, name_line_canonical(utf8(id), utf8(name))},
             {key_list::public_keys, true,
              public_record_canonical(utf8(id), utf8(name), utf8(domain), utf8(ax_hex), utf8(ay_hex))}}))
        return false;
    // With "A1" as the remembered private key and "B2" as the public one, storing "A1" leaves "B2"
    // in place, while storing "C3" makes "C3" the default. The stored word "empty" counts as
    // nothing remembered.
    const bool none_remembered = default_pubkey_name.empty() || default_pubkey_name == translated("empty");
    if (none_remembered || id != default_privkey_name)
        default_pubkey_name = id;
    return true;
}

bool append_private_key(const wxString& id, const wxString& name, const wxString& domain,
                        const wxString& d_hidden_hex)
{
    if (refuse(key_fields_problem(key_field_set::private_list, id, name, domain, d_hidden_hex, nullptr)))
        return false;
    std::string record = private_record_append(utf8(id), utf8(name), utf8(domain), utf8(d_hidden_hex));
    const bool ok = change_key_lists({{key_list::private_names, true, private_name_append(utf8(id), utf8(name))},
                                      {key_list::private_keys, true, record}});
    // The record holds d, so it is wiped whether or not the commit succeeded.
    wipe_bytes(record);
    if (ok)
        default_privkey_name = id;
    return ok;
}

// The keys given replace the whole content of both lists, so a key left out is deleted. One
// refused key returns before the commit and leaves both lists as they were.
bool rewrite_public_lists(const std::vector<stored_public_key>& keys)
{
    std::string names, records;
    for (const stored_public_key& k : keys) {
        if (refuse(key_fields_problem(key_field_set::public_list, k.id, k.name, k.domain, k.ax, &k.ay)))
            return false;
        names += name_line_canonical(utf8(k.id), utf8(k.name));
        records += public_record_canonical(utf8(k.id), utf8(k.name), utf8(k.domain), utf8(k.ax), utf8(k.ay));
    }
    // Removing the last key still writes both lists, as blanks that read back as no entries.
    if (keys.empty())
        names = records = blank_list_bytes;
    return change_key_lists({{key_list::public_names, false, names}, {key_list::public_keys, false, records}});
}

// Entries first stored in the append form come out in the canonical one; the two differ only in
// white space, so the same readers take both.
bool rewrite_private_lists(const std::vector<stored_private_key>& keys)
{
    std::string names, records;
    for (const stored_private_key& k : keys) {
        if (refuse(key_fields_problem(key_field_set::private_list, k.id, k.name, k.domain, k.d, nullptr)))
            return false;
        names += name_line_canonical(utf8(k.id), utf8(k.name));
        records += private_record_canonical(utf8(k.id), utf8(k.name), utf8(k.domain), utf8(k.d));
    }
    if (keys.empty())
        names = records = blank_list_bytes;
    const bool ok =
        change_key_lists({{key_list::private_names, false, names}, {key_list::private_keys, false, records}});
    wipe_bytes(records);
    return ok;
}

// Each list is judged alone: if only one of a pair is missing, only that one is made. A failure is
// reported and the loop goes on to the next list.
int blank_missing_lists(const longnumber& key)
{
    int written = 0;
    const key_list pairs[2][2] = {{key_list::private_names, key_list::private_keys},
                                  {key_list::public_names, key_list::public_keys}};
    const char* const pair_done[2] = {"resetted and blanked private keys", "resetted and blanked public keys"};
    for (int pair = 0; pair < 2; ++pair) {
        int pair_written = 0;
        for (const key_list list : pairs[pair]) {
            if (list_present(list))
                continue;
            const wxString path = key_list_path(key_list_name(list));
            // Must stay after the list_present test: with unlocked lists the plaintext is the list
            // itself, and the sweep would remove it. It must also come before the creation, which
            // fails if a leftover still has the name.
            sweep_key_list_leftovers(list);
            if (!create_new_file(path, blank_list_bytes)) {
                newsbox(translated("could not write ") + translated(key_list_name(list)));
                continue;
            }
            ++pair_written;
            // Without locking, the blank plaintext just created is already the finished list.
            if (!secret_files_locked)
                continue;
            longnumber k(8);
            // Marked secret before assign, so the key's digits go into a number that already
            // carries the mark.
            k.set_secret();
            k.assign(key, 0);
            // The public key list goes straight into its authenticated form.
            const bool locked = list == key_list::public_keys ? lock_plaintext(path, k, translated("G_wrb_8y"), 0)
                                                              : lock_file(path, k, translated("Csqdjv_3_7"), 0);
            if (!locked) {
                newsbox(translated("could not lock ") + translated(key_list_name(list)));
                // A list meant to be locked must not stay behind as plaintext, so the new file is
                // removed when locking fails.
                const std::string n = narrow_file_name(path);
                ::unlink(n.c_str());
            }
        }
        if (pair_written)
            newsbox(translated(pair_done[pair]));
        written += pair_written;
    }
    return written;
}
