/*
 * Reads and changes the four key lists through their ciphers. A reading sweeps leftovers, unlocks
 * the list beside its kept cipher, opens the plaintext and deletes it on finish. A change first
 * reads all its lists that way, then commits them in order; when one fails, the old bytes held in
 * memory are written back. Both depend on session_key, which is passed on only as copies, and on
 * secret_files_locked, which decides whether a cipher is involved at all.
 */
#include "keystore/list_access.h"

#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/lock_file.h"
#include "filecipher/plaintext_lock.h"
#include "filecipher/secrets_dir.h"
#include "filecipher/unlock_file.h"
#include "hashing/file_stream.h"
#include "keystore/key_lists.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

key_list_step_hook step_hook;

// With no hook set, each step is allowed.
bool step_allowed(const char* step, key_list list)
{
    return !step_hook || step_hook(step, key_list_name(list));
}

bool is_public_keys(key_list list)
{
    return list == key_list::public_keys;
}

// The lock functions refresh the key's size fields; they get a locked copy.
longnumber key_copy()
{
    longnumber copy(8);
    // Marked secret before the key is copied in, so the key's bytes never enter an unmarked
    // number.
    copy.set_secret();
    copy.assign(session_key, 0);
    return copy;
}

std::string narrow_path(key_list list)
{
    return narrow_file_name(key_list_path(key_list_name(list)));
}

bool exists(const wxString& path)
{
    const std::string n = narrow_file_name(path);
    struct stat st;
    // lstat does not follow links, so even a dangling link counts as existing.
    return !n.empty() && ::lstat(n.c_str(), &st) == 0;
}

void remove_plaintext(key_list list)
{
    const std::string n = narrow_path(list);
    if (!n.empty())
        ::unlink(n.c_str());
}

// The older "_c3" public key list: deciphered with its cipher kept, locked
// as "_cph", and only then removed.
bool convert_older_public_list(const wxString& path)
{
    newsbox(translated("This message may only appear upon first call after update from prior quorvant_b40 - else it "
                       "is an intruder alert!:\nProper authenticated Cipher of public key file does not exist.\nwill "
                       "search for legacy cipher and try conversion."));
    bool ok;
    {
        longnumber key = key_copy();
        ok = unlock_file_keep(path, key, translated("Csqdjv_3_7"), 0);
    }
    if (ok) {
        ::chmod(narrow_file_name(path).c_str(), 0600);
        longnumber key = key_copy();
        ok = lock_plaintext(path, key, translated("G_wrb_8y"), 0);
    }
    remove_plaintext(key_list::public_keys);
    if (!ok) {
        newsbox(translated("cannot unlock, fatal error."));
        return false;
    }
    const std::string older = narrow_file_name(path + translated("_c3"));
    if (!older.empty())
        ::unlink(older.c_str());
    throwmsg(translated("Conversion successful :-)"), 3);
    return true;
}

// Deciphers the list into its plaintext name, the cipher kept.
bool unlock_keeping_cipher(key_list list)
{
    if (!step_allowed("unlock", list))
        return false;
    const wxString path = key_list_path(key_list_name(list));
    bool ok;
    if (is_public_keys(list)) {
        // A conversion does not end the access: the new "_cph" file is then unlocked below like
        // any other, which also proves that it opens.
        if (!exists(path + translated("_cph")) && !convert_older_public_list(path))
            return false;
        longnumber key = key_copy();
        ok = unlock_plaintext_keep(path, key, translated("G_wrb_8y"), 0, 1);
    } else {
        longnumber key = key_copy();
        ok = unlock_file_keep(path, key, translated("Csqdjv_3_7"), 0);
    }
    if (!ok) {
        // A failed unlock may have written part of the plaintext already.
        remove_plaintext(list);
        return false;
    }
    ::chmod(narrow_path(list).c_str(), 0600);
    return true;
}

// One write may take fewer bytes than asked: if 6 of 10 go out, the next call starts at offset 6
// with 4 left. A return of 0 counts as failure, so the loop cannot spin.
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

// The complete new plaintext: temporary file, renamed to the plaintext name,
// locked (the lock replaces the cipher by rename). On failure the cipher is
// the old one and no plaintext is left.
bool commit_list(key_list list, const std::string& bytes)
{
    const std::string target = narrow_path(list);
    if (target.empty() || !step_allowed("write", list))
        return false;
    // Placed beside the target so that the rename stays within one file system. mkostemp replaces
    // the six X's in this buffer, and the ".new." part must match what sweep_key_list_leftovers
    // searches for.
    std::string temp = target + ".new.XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC); // O_EXCL, mode 0600
    if (fd < 0)
        return false;
    // Synced before the rename; otherwise a power loss could leave the list's name on a file whose
    // bytes never reached the disk.
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    // close can report a write error that was held back until now, so its result counts too.
    if (::close(fd) != 0)
        ok = false;
    if (ok && !step_allowed("rename", list))
        ok = false;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (!secret_files_locked)
        return true;
    if (!step_allowed("lock", list)) {
        remove_plaintext(list);
        return false;
    }
    const wxString path = key_list_path(key_list_name(list));
    longnumber key = key_copy();
    // Function and word must pair with those in unlock_keeping_cipher, or the next access could
    // not open the list.
    ok = is_public_keys(list) ? lock_plaintext(path, key, translated("G_wrb_8y"), 0)
                              : lock_file(path, key, translated("Csqdjv_3_7"), 0);
    if (!ok)
        remove_plaintext(list);
    return ok;
}

} // namespace

const char* key_list_name(key_list list)
{
    // There is no default label, so a compiler can warn when a new list is not handled here.
    switch (list) {
    case key_list::private_names:
        return private_name_list;
    case key_list::private_keys:
        return private_key_list;
    case key_list::public_names:
        return public_name_list;
    case key_list::public_keys:
        break;
    }
    return public_key_list;
}

bool key_lists_usable()
{
    if (logged_in)
        return true;
    newsbox(translated("not logged in\nthe key lists were not touched"));
    return false;
}

void set_key_list_step_hook(key_list_step_hook hook)
{
    step_hook = std::move(hook);
}

void wipe_bytes(std::string& bytes)
{
    // volatile keeps the compiler from dropping writes to memory that is not read again. Only
    // size() bytes are overwritten, so call this before the string is shortened.
    volatile char* p = bytes.empty() ? nullptr : &bytes[0];
    for (size_t i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    bytes.clear();
}

void sweep_key_list_leftovers(key_list list)
{
    if (!secret_files_locked)
        return; // the plaintext is then the list itself
    remove_plaintext(list);
    const std::string folder = narrow_file_name(secrets_dir);
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string temp_head = std::string(narrow_file_name(translated(key_list_name(list)))) + ".new.";
    while (const dirent* entry = ::readdir(dir)) {
        // Matches from the start of the name: "ell_knamfile.knf.new.Ab12Cd" goes when the private
        // name list is swept, but stays when the public one is.
        if (std::strncmp(entry->d_name, temp_head.c_str(), temp_head.size()) == 0)
            ::unlink((folder + "/" + entry->d_name).c_str());
    }
    ::closedir(dir);
}

key_list_reading::key_list_reading(key_list list) : list_(list)
{
    if (!key_lists_usable())
        return;
    if (secret_files_locked) {
        // Must come before the unlock, since it would delete a plaintext just made.
        sweep_key_list_leftovers(list);
        if (!unlock_keeping_cipher(list))
            return;
    }
    // Set before the open, so that finish() removes the plaintext even when opening it fails.
    unlocked_ = true;
    file_ = open_regular_file(key_list_path(key_list_name(list)));
}

key_list_reading::~key_list_reading()
{
    finish();
}

// Resets what it acts on, so the destructor's call after an explicit one does nothing.
void key_list_reading::finish()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // With the lists kept unlocked, the plaintext is the list itself and must stay.
    if (unlocked_ && secret_files_locked)
        remove_plaintext(list_);
    unlocked_ = false;
}

bool key_list_reading::read_all(std::string& out)
{
    out.clear();
    if (!file_)
        return false;
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file_)) > 0)
        out.append(block, n);
    // fread returns 0 at the end and on an error alike. A partial read must not pass as whole,
    // because change_key_lists writes these bytes back.
    const bool ok = !std::ferror(file_);
    std::memset(block, 0, sizeof block);
    return ok;
}

bool change_key_lists(const std::vector<key_list_change>& changes)
{
    if (!key_lists_usable())
        return false;
    // The old contents serve as the base for appends and as the copy to restore from, so they are
    // wiped only on the way out.
    std::vector<std::string> old(changes.size());
    auto wipe_all = [&old] {
        for (std::string& s : old)
            wipe_bytes(s);
    };
    // Every list must unlock and read before anything is written.
    for (size_t i = 0; i < changes.size(); ++i) {
        key_list_reading reading(changes[i].list);
        if (!reading.read_all(old[i])) {
            reading.finish();
            newsbox(translated("could not unlock ") + translated(key_list_name(changes[i].list)) +
                    translated("\nnothing was stored"));
            wipe_all();
            return false;
        }
    }
    for (size_t i = 0; i < changes.size(); ++i) {
        // Name a list once per call: old[i] was read before any write, so appending "a" and then
        // "b" to a list holding "x" would end as "xb".
        std::string bytes = changes[i].append ? old[i] + changes[i].bytes : changes[i].bytes;
        const bool ok = commit_list(changes[i].list, bytes);
        wipe_bytes(bytes);
        if (ok)
            continue;
        newsbox(translated("could not store in ") + translated(key_list_name(changes[i].list)) +
                translated("\nthe lists keep their old keys"));
        // The failed list too: a lock that enciphered but could not remove
        // the plaintext has already replaced its cipher.
        for (size_t j = i + 1; j-- > 0;) {
            // Goes from the failed list back to the first: a failure at i = 1 restores list 1,
            // then list 0. One failed restore does not stop the others.
            if (!commit_list(changes[j].list, old[j]))
                newsbox(translated("Alert! could not restore ") + translated(key_list_name(changes[j].list)) +
                        translated("\nmust clean up manually."));
        }
        wipe_all();
        return false;
    }
    wipe_all();
    return true;
}
