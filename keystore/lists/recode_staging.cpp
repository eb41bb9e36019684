#include "keystore/lists/recode_staging.h"

#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/files/regular_files.h"
#include "core/files/temporary_files.h"
#include "core/files/write_all.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "hashing/sha2_adapter.h"
#include "keystore/globals.h"
#include "keystore/lists/secret_lists.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct staging_entry {
    bool replace;      // else: remove
    std::string target;
    bool had_original; // replace: a file of that name was there before
};

namespace {

recode_step_hook step_hook;

const char* const staging_base = "recode_staging";
const char* const staging_prefix = "recode_staging.";
const char* const made_name = "made";
const char* const record_name = "commit";
const char* const rollback_name = "rollback";
const char* const made_head = "recoding staging";
const char* const record_head = "recoding commit";
const char* const rollback_head = "rollback";

std::string join(const std::string& dir, const std::string& name)
{
    return dir + "/" + name;
}

std::string base_name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The MAC that says this program wrote text into the staging folder dir:
// HMAC-SHA-512 under a session key over the folder's own name and the text,
// in hex. Empty without a key.
std::string staging_mac(const longnumber& key, const std::string& dir, const std::string& text)
{
    longnumber k(8);
    k.set_secret();
    k.assign(key, 0);
    const uint32_t n = k.setsize(1);
    if (n == 0 || !k.digits)
        return std::string();
    const std::string message = base_name(dir) + '\0' + text;
    unsigned char tag[64];
    if (sha4_hmac(k.digits, n, reinterpret_cast<const unsigned char*>(message.data()), message.size(), tag, 0) != 0)
        return std::string();
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : tag) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    secure_wipe(tag, sizeof tag);
    return hex;
}

bool same_text(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ct_equal_bytes(a.data(), b.data(), a.size());
}

// text followed by its MAC lines: under the key before the recoding, then
// (when another) under the key after it.
std::string with_macs(const std::string& text, const std::string& dir, const longnumber& before,
                      const longnumber& after)
{
    const std::string first = staging_mac(before, dir, text);
    const std::string second = staging_mac(after, dir, text);
    std::string out = text + "mac " + first + "\n";
    if (second != first)
        out += "mac " + second + "\n";
    return out;
}

// Which keys the MAC lines that follow body in stored are under, when key is
// one of them: 1 the key before the recoding, 2 the key after it, 3 both
// (one key throughout); -1 when key wrote none of them (not ours).
int mac_by(const std::string& stored, const std::string& body, const std::string& dir, const longnumber& key)
{
    if (stored.compare(0, body.size(), body) != 0)
        return -1;
    const std::string expected = staging_mac(key, dir, body);
    if (expected.empty())
        return -1;
    std::istringstream lines(stored.substr(body.size()));
    std::string line;
    std::vector<std::string> macs;
    while (std::getline(lines, line)) {
        if (line.compare(0, 4, "mac ") != 0 || macs.size() == 2)
            return -1;
        macs.push_back(line.substr(4));
    }
    for (size_t i = 0; i < macs.size(); ++i)
        if (same_text(macs[i], expected))
            return macs.size() == 1 ? 3 : 1 << i;
    return -1;
}

std::string narrow_text(const char* text)
{
    return narrow_file_name(translated(text));
}

// The only files a recoding replaces or removes in the secrets folder: the
// key lists in either locked form, the plaintext copy an older interrupted
// run left, the domain list's MAC and the three files of the login.
bool recoding_may_replace(const std::string& name)
{
    for (const secret_list& list : secret_lists) {
        const std::string plain = narrow_text(list.name);
        if (name == plain || name == plain + narrow_file_name(rest_suffix(rest_form::c3)) ||
            name == plain + narrow_file_name(rest_suffix(rest_form::cph)))
            return true;
    }
    for (const char* file : {"salt.txt", "old_salts.txt", "paphr_hash.tolva"})
        if (name == narrow_text(file))
            return true;
    return name == narrow_text("ellipse_list.els") + ".mac";
}

bool recoding_may_remove(const std::string& name)
{
    const std::string older =
        narrow_text(secret_lists[secret_list_count - 1].name) + narrow_file_name(older_rest_suffix());
    return name == older || name == narrow_text("ell_Keyfile.kyf_o");
}

std::string new_name(const std::string& target)
{
    return "new." + target;
}

std::string old_name(const std::string& target)
{
    return "old." + target;
}

bool is_regular(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool sync_dir(const std::string& dir)
{
    return sync_to_disk(dir, true);
}

// A new file (O_EXCL, 0600) with exactly these bytes, flushed to the disk.
bool write_new(const std::string& path, const std::string& bytes)
{
    return write_new_file(path, bytes.data(), bytes.size());
}

// Empties and removes a staging folder; true when it is gone. The commit
// record goes first, so that a folder half removed is never finished
// forwards; a record that stays keeps everything else (a rollback mark
// above all), so that the recovery still goes the way the record says.
bool remove_dir(const std::string& dir, bool hooked = false)
{
    const bool stuck = hooked && recode_step_fails("remove record");
    if (stuck || (::unlink(join(dir, record_name).c_str()) != 0 && errno != ENOENT))
        return false;
    ::unlink(join(dir, rollback_name).c_str());
    bool ok = true;
    // Plaintext may be among them: one that stays is a failure.
    for (const std::string& name : names_in_folder(dir))
        if (name != made_name && ::unlink(join(dir, name).c_str()) != 0 && errno != ENOENT)
            ok = false;
    // The mark that says the folder is ours goes last.
    if (!ok || (::unlink(join(dir, made_name).c_str()) != 0 && errno != ENOENT))
        return false;
    return ::rmdir(dir.c_str()) == 0 || errno == ENOENT;
}

// The staging folders this process is working in: a recovery running
// meanwhile (a list access) leaves them alone.
std::set<std::string>& live_dirs()
{
    static std::set<std::string> dirs;
    return dirs;
}


std::string record_text(const std::vector<staging_entry>& entries)
{
    std::string text = std::string(record_head) + "\n";
    for (const staging_entry& e : entries)
        text += e.replace ? "replace " + e.target + (e.had_original ? " 1\n" : " 0\n")
                          : "remove " + e.target + "\n";
    return text + "end\n";
}

bool parse_record(const std::string& text, std::vector<staging_entry>& entries)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != record_head)
        return false;
    while (std::getline(in, line)) {
        if (line == "end")
            return true;
        std::istringstream fields(line);
        std::string word, target, flag, extra;
        fields >> word >> target;
        if (!plain_file_name(target))
            return false;
        if (word == "replace" && recoding_may_replace(target) && (fields >> flag) && (flag == "0" || flag == "1") &&
            !(fields >> extra))
            entries.push_back({true, target, flag == "1"});
        else if (word == "remove" && recoding_may_remove(target) && !(fields >> extra))
            entries.push_back({false, target, false});
        else
            return false;
    }
    return false;
}

bool read_small_file(const std::string& path, std::string& out)
{
    return is_regular(path) && read_regular_file(path, (1u << 20) - 1, out) == read_refusal::none;
}

// The renames of a commit, forward: each prepared file still there goes in.
bool roll_forward(const std::string& folder, const std::string& dir,
                  const std::vector<staging_entry>& entries)
{
    bool ok = true;
    for (const staging_entry& e : entries)
        if (e.replace && exists(join(dir, new_name(e.target))) &&
            ::rename(join(dir, new_name(e.target)).c_str(), join(folder, e.target).c_str()) != 0)
            ok = false;
    if (!ok)
        return false;
    for (const staging_entry& e : entries)
        if (!e.replace && ::unlink(join(folder, e.target).c_str()) != 0 && errno != ENOENT)
            ok = false;
    return sync_dir(folder) && ok;
}

// Backwards: every original back in place, every file that was new removed.
// Entries not yet renamed are their own originals (renaming a file onto
// another link of itself changes nothing), so the whole list can be undone.
enum class undo { done, failed, halted };

undo roll_back(const std::string& folder, const std::string& dir,
               const std::vector<staging_entry>& entries, bool hooked)
{
    bool ok = true;
    for (size_t k = 0; k < entries.size(); ++k) {
        const staging_entry& e = entries[k];
        if (!e.replace)
            continue;
        const recode_step_result step =
            hooked ? recode_step("put back " + std::to_string(k + 1)) : recode_step_result::go_on;
        if (step == recode_step_result::halt)
            return undo::halted;
        if (step == recode_step_result::fail) {
            ok = false;
            continue;
        }
        const std::string target = join(folder, e.target);
        if (e.had_original) {
            const std::string old = join(dir, old_name(e.target));
            if (exists(old) && ::rename(old.c_str(), target.c_str()) != 0)
                ok = false;
        } else if (!exists(join(dir, new_name(e.target))) && ::unlink(target.c_str()) != 0 &&
                   errno != ENOENT) {
            ok = false;
        }
    }
    return sync_dir(folder) && ok ? undo::done : undo::failed;
}

void tell(bool on, const char* text)
{
    if (on)
        newsbox(translated(text));
}

} // namespace

void set_recode_step_hook(recode_step_hook hook)
{
    step_hook = std::move(hook);
}

recode_step_result recode_step(const std::string& step)
{
    return step_hook ? step_hook(step) : recode_step_result::go_on;
}

bool plain_file_name(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c == '/' || c <= ' ' || c == 127)
            return false;
    return true;
}

recode_staging::recode_staging(const wxString& folder, bool tell_user, const longnumber* next_key)
    : folder_(narrow_file_name(folder)), tell_(tell_user), before_(new longnumber(8)), after_(new longnumber(8))
{
    before_->set_secret();
    after_->set_secret();
    before_->assign(session_key, 0);
    after_->assign(next_key ? *next_key : session_key, 0);
}

recode_staging::~recode_staging()
{
    if (!keep_)
        discard();
    release_dir();
}

bool recode_staging::open()
{
    if (folder_.empty())
        return false;
    // Held while this object works in it, and marked as the program's:
    // only a folder with that mark is ever finished or removed.
    if (!dir_hold_.make(join(folder_, staging_base)))
        return false;
    const std::string dir = dir_hold_.name();
    if (!write_new(join(dir, made_name), with_macs(std::string(made_head) + "\n", dir, *before_, *after_))) {
        dir_hold_.release();
        ::unlink(join(dir, made_name).c_str());
        ::rmdir(dir.c_str());
        return false;
    }
    dir_ = dir;
    live_dirs().insert(dir_);
    return true;
}

wxString recode_staging::path_of(const std::string& name) const
{
    return wide_file_name(join(dir_, name));
}

std::string recode_staging::narrow_path_of(const std::string& name) const
{
    return join(dir_, name);
}

bool recode_staging::in_folder(const std::string& name) const
{
    return is_regular(join(folder_, name));
}

bool recode_staging::in_staging(const std::string& name) const
{
    return !dir_.empty() && is_regular(join(dir_, name));
}

bool recode_staging::copy_in(const std::string& name)
{
    return !dir_.empty() && plain_file_name(name) &&
           copy_to_new_file(join(folder_, name), join(dir_, name));
}

bool recode_staging::link_in(const std::string& name)
{
    if (dir_.empty() || !plain_file_name(name) || !is_regular(join(folder_, name)))
        return false;
    if (::link(join(folder_, name).c_str(), join(dir_, name).c_str()) == 0)
        return is_regular(join(dir_, name));
    return errno != EEXIST && copy_in(name);
}

bool recode_staging::write(const std::string& name, const std::string& bytes)
{
    // The record names are the staging folder's own.
    if (dir_.empty() || !plain_file_name(name) || name == record_name || name == rollback_name ||
        name == made_name || name.rfind(record_name, 0) == 0)
        return false;
    const std::string path = join(dir_, name);
    ::unlink(path.c_str());
    return write_new(path, bytes);
}

bool recode_staging::stage(const std::string& prepared, const std::string& target)
{
    if (!plain_file_name(prepared) || !plain_file_name(target) || !in_staging(prepared))
        return false;
    for (const std::string& t : replaced_)
        if (t == target)
            return false;
    // Whatever the lock functions wrote must be on the disk before the record says it is whole.
    if (!sync_to_disk(join(dir_, prepared), false) ||
        ::rename(join(dir_, prepared).c_str(), join(dir_, new_name(target)).c_str()) != 0)
        return false;
    replaced_.push_back(target);
    return true;
}

void recode_staging::remove_at_commit(const std::string& target)
{
    if (plain_file_name(target))
        removed_.push_back(target);
}

recode_staging::commit_result recode_staging::commit()
{
    if (dir_.empty())
        return commit_result::failed;
    std::vector<staging_entry> entries;
    for (const std::string& target : replaced_) {
        const std::string original = join(folder_, target);
        const bool had = exists(original);
        if (recode_step_fails("link " + target) ||
            (had && ::link(original.c_str(), join(dir_, old_name(target)).c_str()) != 0)) {
            tell(tell_, "could not prepare the replacement of the secret files\nrecoding rejected, no file was changed");
            discard();
            return commit_result::failed;
        }
        entries.push_back({true, target, had});
    }
    for (const std::string& target : removed_)
        entries.push_back({false, target, false});

    const std::string record = join(dir_, record_name);
    const std::string record_tmp = record + ".part";
    if (recode_step_fails("record") || !write_new(record_tmp, with_macs(record_text(entries), dir_, *before_, *after_)) ||
        ::rename(record_tmp.c_str(), record.c_str()) != 0 || !sync_dir(dir_)) {
        if (exists(record))
            return give_up(entries);
        tell(tell_, "could not write the commit record of the recoding\nrecoding rejected, no file was changed");
        discard();
        return commit_result::failed;
    }

    for (size_t k = 0; k < entries.size(); ++k) {
        const staging_entry& e = entries[k];
        if (!e.replace)
            continue;
        const std::string step = std::to_string(k + 1);
        const recode_step_result before = recode_step("rename " + step);
        if (before == recode_step_result::halt)
            return keep(commit_result::interrupted);
        if (before == recode_step_result::fail ||
            ::rename(join(dir_, new_name(e.target)).c_str(), join(folder_, e.target).c_str()) != 0)
            return give_up(entries);
        if (recode_step("renamed " + step) == recode_step_result::halt)
            return keep(commit_result::interrupted);
    }
    return tidy_up(entries);
}

recode_staging::commit_result recode_staging::give_up(const std::vector<staging_entry>& entries)
{
    // Undo: a rollback mark first, so that a crash now is finished backwards.
    const std::string mark = join(dir_, rollback_name);
    if (!recode_step_fails("rollback") &&
        write_new(mark, with_macs(std::string(rollback_head) + "\n", dir_, *before_, *after_)))
        sync_dir(dir_);
    if (!exists(mark)) {
        // Without the mark the recovery goes forwards, and so does this run:
        // putting anything back now would leave it a mix of old and new.
        if (!recode_step_fails("forward") && roll_forward(folder_, dir_, entries))
            return tidy_up(entries);
        tell(tell_, "could not replace all the secret files\n"
                    "the recoding folder in the secrets folder is kept\n"
                    "the change is completed at the next start:\n"
                    "from then on only the new passphrase opens the secret files");
        return keep(commit_result::completes_later);
    }
    const undo undone = roll_back(folder_, dir_, entries, true);
    if (undone == undo::halted)
        return keep(commit_result::interrupted);
    if (undone == undo::failed) {
        tell(tell_, "could not replace the secret files, nor put all old ones back\n"
                    "the recoding folder in the secrets folder is kept\n"
                    "the old files are put back at the next start");
        return keep(commit_result::undone_later);
    }
    if (!remove_dir(dir_, true)) {
        // The record and its rollback mark stay: the next start puts back again.
        tell(tell_, "could not replace the secret files\nthe old ones were put back\nrecoding rejected\n"
                    "the recoding folder in the secrets folder is removed at the next start");
        keep(commit_result::failed);
        return commit_result::failed;
    }
    tell(tell_, "could not replace the secret files\nthe old ones were put back\nrecoding rejected");
    forget_dir();
    return commit_result::failed;
}

recode_staging::commit_result recode_staging::tidy_up(const std::vector<staging_entry>& entries)
{
    bool clean = true;
    for (const staging_entry& e : entries)
        if (!e.replace && ::unlink(join(folder_, e.target).c_str()) != 0 && errno != ENOENT)
            clean = false;
    clean = sync_dir(folder_) && clean;
    // Done: the new files are in place. What is left is tidying up.
    if (!clean || !remove_dir(dir_)) {
        tell(tell_, "the secret files were recoded, but leftovers could not be removed\n"
                    "they are removed at the next start");
        return keep(commit_result::done);
    }
    forget_dir();
    return commit_result::done;
}

recode_staging::commit_result recode_staging::keep(commit_result result)
{
    keep_ = true;
    live_dirs().erase(dir_);
    release_dir();
    return result;
}

void recode_staging::forget_dir()
{
    live_dirs().erase(dir_);
    dir_.clear();
    release_dir();
}

void recode_staging::release_dir()
{
    dir_hold_.release();
}

void recode_staging::discard()
{
    if (!dir_.empty()) {
        remove_dir(dir_);
        forget_dir();
    }
}

namespace {

// Told once a run for each folder: a folder of the staging's name that the
// program cannot tell it made is never touched.
void tell_left_alone(const std::string& dir)
{
    static std::set<std::string> told;
    if (told.insert(dir).second)
        newsbox(translated("a folder in the secrets folder looks like an interrupted recoding,\n"
                           "but this program cannot tell that it made it:\n") +
                wide_file_name(dir) + translated("\nnothing in it was carried out or removed"));
}

bool read_if_there(const std::string& path, std::string& text, bool& there)
{
    there = exists(path);
    return !there || read_small_file(path, text);
}

enum class staging_state { absent, live, not_ours, ours };

// dir held in hold when ours and no running writer holds it.
staging_state look_at(const std::string& dir, const longnumber& key, held_folder& hold)
{
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0)
        return staging_state::absent;
    if (live_dirs().count(dir))
        return staging_state::live;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return staging_state::not_ours;
    const int held = hold.hold(dir);
    if (held < 0)
        return staging_state::not_ours;
    if (held == 0)
        return staging_state::live;
    std::string made;
    bool there = false;
    if (!read_if_there(join(dir, made_name), made, there) || !there ||
        mac_by(made, std::string(made_head) + "\n", dir, key) < 0) {
        hold.release();
        return staging_state::not_ours;
    }
    return staging_state::ours;
}

} // namespace

bool finish_interrupted_recoding(const wxString& folder)
{
    return finish_interrupted_recoding(folder, session_key, nullptr);
}

bool finish_interrupted_recoding(const wxString& folder, const longnumber& key, bool* under_other_key)
{
    if (under_other_key)
        *under_other_key = false;
    const std::string narrow = narrow_file_name(folder);
    if (narrow.empty())
        return false;
    // Folders of the name but not of the form are never the program's.
    for (const std::string& name : names_in_folder(narrow))
        if (name.compare(0, std::strlen(staging_prefix), staging_prefix) == 0 && !has_temporary_form(name))
            tell_left_alone(join(narrow, name));
    bool ok = true;
    for (int slot = 0; slot < temporary_slots; ++slot) {
        const std::string dir = join(narrow, temporary_name(staging_base, slot));
        held_folder hold;
        const staging_state state = look_at(dir, key, hold);
        if (state == staging_state::not_ours)
            tell_left_alone(dir);
        if (state != staging_state::ours)
            continue;
        std::string text, mark;
        std::vector<staging_entry> entries;
        bool has_record = false, has_mark = false;
        if (!read_if_there(join(dir, record_name), text, has_record) ||
            !read_if_there(join(dir, rollback_name), mark, has_mark)) {
            tell(true, "the record of an interrupted recoding cannot be read\nits folder in the secrets folder is kept for inspection");
            ok = false;
        } else if (!has_record) {
            // Interrupted while preparing: nothing outside the folder changed.
            if (!remove_dir(dir)) {
                tell(true, "an interrupted recoding of the secret files could not be finished\nits folder in the secrets folder is kept");
                ok = false;
            }
        } else {
            const size_t end = text.find("\nend\n");
            const std::string body = end == std::string::npos ? std::string() : text.substr(0, end + 5);
            const int record_key = body.empty() ? -1 : mac_by(text, body, dir, key);
            const int mark_key = has_mark ? mac_by(mark, std::string(rollback_head) + "\n", dir, key) : 3;
            if (record_key < 0 || mark_key < 0) {
                tell_left_alone(dir);
            } else if (!parse_record(body, entries)) {
                tell(true, "the record of an interrupted recoding cannot be read\nits folder in the secrets folder is kept for inspection");
                ok = false;
            } else {
                const bool done = has_mark ? roll_back(narrow, dir, entries, false) == undo::done
                                           : roll_forward(narrow, dir, entries);
                if (!done || !remove_dir(dir)) {
                    tell(true, "an interrupted recoding of the secret files could not be finished\nits folder in the secrets folder is kept");
                    ok = false;
                }
                // Forwards the files end under the key after the recoding, backwards under the one before.
                const int ends_under = has_mark ? 1 : 2;
                if (done && under_other_key && !(record_key & ends_under))
                    *under_other_key = true;
            }
        }
    }
    return ok;
}

wxString pending_recoding_path(const wxString& folder, const std::string& name)
{
    const std::string narrow = narrow_file_name(folder);
    if (narrow.empty() || !plain_file_name(name))
        return wxString();
    for (int slot = 0; slot < temporary_slots; ++slot) {
        const std::string dir = join(narrow, temporary_name(staging_base, slot));
        std::string text;
        bool has_record = false;
        if (live_dirs().count(dir) || !read_if_there(join(dir, record_name), text, has_record) || !has_record)
            continue;
        const size_t end = text.find("\nend\n");
        std::vector<staging_entry> entries;
        if (end == std::string::npos || !parse_record(text.substr(0, end + 5), entries))
            continue;
        const bool back = exists(join(dir, rollback_name));
        for (const staging_entry& e : entries) {
            if (!e.replace || e.target != name)
                continue;
            const std::string from = join(dir, back ? old_name(name) : new_name(name));
            // Not there: already put in place (or back).
            return wide_file_name(is_regular(from) ? from : join(narrow, name));
        }
    }
    return wxString();
}
