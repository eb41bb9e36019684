#include "keystore/lists/list_access.h"

#include "core/files/file_names.h"
#include "core/files/regular_files.h"
#include "core/files/temporary_files.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/globals.h"
#include "filecipher/lock/lock_file.h"
#include "filecipher/lock/plaintext_lock.h"
#include "filecipher/lock/unlock_file.h"
#include "keystore/globals.h"
#include "keystore/lists/key_lists.h"
#include "keystore/lists/recode_staging.h"
#include "keystore/lists/secret_lists.h"

#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

key_list_step_hook step_hook;

const key_list every_list[] = {key_list::private_names, key_list::private_keys, key_list::public_names,
                               key_list::public_keys};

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
    copy.set_secret();
    copy.assign(session_key, 0);
    return copy;
}

// The 8-bit names of one access, made once where it begins: the secrets
// folder and each list's plaintext and at-rest names.
struct list_files {
    std::string folder;
    std::string plain[4];
    std::string c3, cph, older;

    list_files()
        : folder(narrow_file_name(secrets_dir)), c3(narrow_file_name(translated("_c3"))),
          cph(narrow_file_name(translated("_cph"))), older(narrow_file_name(older_rest_suffix()))
    {
        for (const key_list list : every_list)
            plain[int(list)] = narrow_file_name(translated(key_list_name(list)));
    }
    const std::string& plain_name(key_list list) const { return plain[int(list)]; }
    // The name of the file the list is kept in: its cipher, or with the lists
    // kept unlocked the plaintext itself.
    std::string at_rest_name(key_list list) const
    {
        if (!secret_files_locked)
            return plain_name(list);
        return plain_name(list) + (is_public_keys(list) ? cph : c3);
    }
    // Empty when either has no 8-bit form: never a name at the root.
    std::string in_folder(const std::string& name) const
    {
        return folder.empty() || name.empty() ? std::string() : folder + "/" + name;
    }
};

bool exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// A regular file's bytes; false for anything else.
bool read_whole(const std::string& path, std::string& out)
{
    return read_regular_file(path, SIZE_MAX, out) == read_refusal::none;
}

// The older "_c3" public key list: unlocked in a staging folder, locked
// there as "_cph", and committed with the removal of the older form. Never
// once the "_cph" form has existed.
bool convert_older_public_list(const list_files& files)
{
    if (older_public_list_refused())
        return false;
    newsbox(translated("This message may only appear upon first call after update from prior quorvant_b40 - else it "
                       "is an intruder alert!:\nProper authenticated Cipher of public key file does not exist.\nwill "
                       "search for legacy cipher and try conversion."));
    const std::string& name = files.plain_name(key_list::public_keys);
    const std::string older = name + files.older;
    const std::string locked = name + files.cph;
    recode_staging staging(secrets_dir, false);
    bool ok = staging.open() && staging.copy_in(older);
    if (ok) {
        longnumber key = key_copy();
        ok = unlock_file_keep(staging.narrow_path_of(name), key, translated("Csqdjv_3_7"), 0);
    }
    if (ok) {
        longnumber key = key_copy();
        ok = lock_plaintext(staging.path_of(name), key, translated("G_wrb_8y"), 0) && staging.stage(locked, locked);
    }
    if (ok) {
        staging.remove_at_commit(older);
        ok = staging.commit() == recode_staging::commit_result::done;
    }
    if (!ok) {
        newsbox(translated("cannot unlock, fatal error."));
        return false;
    }
    mark_authenticated_public_list();
    throwmsg(translated("Conversion successful :-)"), 3);
    return true;
}

// The list's cipher is linked into the staging folder and unlocked there:
// the bytes unlocked are the bytes the commit checks.
bool unlock_into(recode_staging& staging, const list_files& files, key_list list, std::string& cipher)
{
    if (!step_allowed("unlock", list))
        return false;
    const std::string locked = files.at_rest_name(list);
    if (is_public_keys(list) && !exists(files.in_folder(locked)) && !convert_older_public_list(files))
        return false;
    if (!staging.link_in(locked) || !read_whole(staging.narrow_path_of(locked), cipher))
        return false;
    const std::string& name = files.plain_name(list);
    longnumber key = key_copy();
    const bool ok = is_public_keys(list)
                        ? unlock_plaintext_keep(staging.path_of(name), key, translated("G_wrb_8y"), 0, 1)
                        : unlock_file_keep(staging.narrow_path_of(name), key, translated("Csqdjv_3_7"), 0);
    if (ok && is_public_keys(list))
        mark_authenticated_public_list();
    return ok && staging.in_staging(name);
}

// The new plaintext written and locked in the staging folder, staged to
// replace the list's cipher.
bool prepare_list(recode_staging& staging, const list_files& files, key_list list, const std::string& bytes)
{
    const std::string& name = files.plain_name(list);
    if (!step_allowed("write", list) || !staging.write(name, bytes))
        return false;
    if (secret_files_locked) {
        if (!step_allowed("lock", list))
            return false;
        const wxString path = staging.path_of(name);
        longnumber key = key_copy();
        const bool locked = is_public_keys(list) ? lock_plaintext(path, key, translated("G_wrb_8y"), 0)
                                                 : lock_file(path, key, translated("Csqdjv_3_7"), 0);
        if (!locked || staging.in_staging(name))
            return false;
    }
    const std::string at_rest = files.at_rest_name(list);
    return step_allowed("rename", list) && staging.stage(at_rest, at_rest);
}

} // namespace

const char* key_list_name(key_list list)
{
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
    volatile char* p = bytes.empty() ? nullptr : &bytes[0];
    for (size_t i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    bytes.clear();
}

namespace {

void sweep_leftovers(const list_files& files, key_list list)
{
    const std::string& name = files.plain_name(list);
    if (name.empty())
        return;
    const std::string plain = files.in_folder(name);
    ::unlink(plain.c_str());
    // The temporaries of an unlock (plaintext), of a lock (either cipher),
    // and of the commits before the staging folder.
    const std::string targets[] = {plain, plain + files.c3, plain + files.cph, plain + ".new"};
    for (const std::string& target : targets)
        remove_leftovers_of(target);
}

void sweep_all_leftovers(const list_files& files)
{
    if (!secret_files_locked)
        return;
    finish_interrupted_recoding(secrets_dir);
    for (const key_list list : every_list)
        sweep_leftovers(files, list);
}

} // namespace

void sweep_key_list_leftovers(key_list list)
{
    if (!secret_files_locked)
        return; // the plaintext is then the list itself
    sweep_leftovers(list_files(), list);
}

void sweep_all_key_list_leftovers()
{
    sweep_all_leftovers(list_files());
}

key_list_reading::key_list_reading(key_list list) : list_(list)
{
    if (!key_lists_usable())
        return;
    if (!access_.ok()) {
        newsbox(secrets_folder_in_use_text() + translated("\nthe key lists were not touched"));
        return;
    }
    const list_files files;
    if (!secret_files_locked) {
        unlocked_ = true;
        const std::string path = files.in_folder(files.at_rest_name(list));
        struct stat st;
        read_refusal why;
        file_ = open_regular_file(path, st, why);
        if (file_ && !read_whole(path, cipher_))
            cipher_.clear();
        return;
    }
    sweep_all_leftovers(files);
    staging_.reset(new recode_staging(secrets_dir, false));
    if (!staging_->open() || !unlock_into(*staging_, files, list, cipher_)) {
        staging_.reset();
        return;
    }
    unlocked_ = true;
    struct stat st;
    read_refusal why;
    file_ = open_regular_file(staging_->narrow_path_of(files.plain_name(list)), st, why);
}

key_list_reading::~key_list_reading()
{
    finish();
}

void key_list_reading::finish()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    staging_.reset(); // the plaintext goes with its staging folder
    unlocked_ = false;
}

bool key_list_reading::read_all(std::string& out)
{
    out.clear();
    return file_ && read_to_end(file_, SIZE_MAX, out) == read_refusal::none;
}

bool change_key_lists(const std::vector<key_list_change>& changes)
{
    if (changes.empty())
        return true;
    if (!key_lists_usable())
        return false;
    // Held from the first read to the commit: nobody else writes in between.
    secrets_folder_access access;
    if (!access.ok()) {
        newsbox(secrets_folder_in_use_text() + translated("\nnothing was stored"));
        return false;
    }
    std::vector<std::string> old(changes.size()), ciphers(changes.size());
    auto wipe_all = [&old] {
        for (std::string& s : old)
            wipe_bytes(s);
    };
    auto names = [&changes] {
        wxString text;
        for (const key_list_change& c : changes)
            text += (text.empty() ? "" : ", ") + translated(key_list_name(c.list));
        return text;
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
        ciphers[i] = reading.cipher();
    }
    const list_files files;
    recode_staging staging(secrets_dir, false);
    bool ok = staging.open();
    for (size_t i = 0; ok && i < changes.size(); ++i) {
        std::string bytes = changes[i].append ? old[i] + changes[i].bytes : changes[i].bytes;
        ok = prepare_list(staging, files, changes[i].list, bytes);
        wipe_bytes(bytes);
    }
    wipe_all();
    if (!ok) {
        newsbox(translated("could not store in ") + names() + translated("\nthe lists keep their old keys"));
        return false;
    }
    if (!step_allowed("commit", changes.front().list)) {
        newsbox(translated("could not store in ") + names() + translated("\nthe lists keep their old keys"));
        return false;
    }
    // A cipher that is no longer the one read was written by someone else
    // meanwhile: committing would throw that away.
    for (size_t i = 0; i < changes.size(); ++i) {
        std::string now;
        if (!read_whole(files.in_folder(files.at_rest_name(changes[i].list)), now) || now != ciphers[i]) {
            newsbox(translated(key_list_name(changes[i].list)) +
                    translated(" was changed by another writer while it was being changed here\nnothing was stored"));
            return false;
        }
    }
    switch (staging.commit()) {
    case recode_staging::commit_result::done:
        return true;
    case recode_staging::commit_result::completes_later:
        // The record stands: the next access puts the new lists in place.
        newsbox(translated("the changed key lists could not all be put in place yet:\n") + names() +
                translated("\nthey are put in place at the next access to the key lists"));
        return true;
    case recode_staging::commit_result::undone_later:
        newsbox(translated("could not store in ") + names() +
                translated("\nthe old lists are put back at the next access to the key lists"));
        return false;
    case recode_staging::commit_result::failed:
    case recode_staging::commit_result::interrupted:
        break;
    }
    newsbox(translated("could not store in ") + names() + translated("\nthe lists keep their old keys"));
    return false;
}
