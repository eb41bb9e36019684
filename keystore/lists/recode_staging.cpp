#include "keystore/lists/recode_staging.h"

#include "core/files/file_names.h"
#include "core/files/write_all.h"
#include "core/messages.h"
#include "core/translate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

struct staging_entry {
    bool replace;      // else: remove
    std::string target;
    bool had_original; // replace: a file of that name was there before
};

namespace {

recode_step_hook step_hook;

const char* const staging_prefix = "recode_staging.";
const char* const record_name = "commit";
const char* const rollback_name = "rollback";
const char* const record_head = "recoding commit";

std::string join(const std::string& dir, const std::string& name)
{
    return dir + "/" + name;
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

bool sync_path(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool sync_dir(const std::string& dir)
{
    return sync_path(dir, O_RDONLY | O_DIRECTORY);
}

// A new file (O_EXCL, 0600) with exactly these bytes, flushed to the disk.
bool write_new(const std::string& path, const std::string& bytes)
{
    return write_new_file(path, bytes.data(), bytes.size());
}

bool copy_regular(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            ok = false;
        if (r <= 0)
            break;
        if (!write_all(out, buf.data(), size_t(r))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    if (!ok)
        ::unlink(to.c_str());
    return ok;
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
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                ::unlink(join(dir, name).c_str());
        }
        ::closedir(d);
    }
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
        if (word == "replace" && (fields >> flag) && (flag == "0" || flag == "1") && !(fields >> extra))
            entries.push_back({true, target, flag == "1"});
        else if (word == "remove" && !(fields >> extra))
            entries.push_back({false, target, false});
        else
            return false;
    }
    return false;
}

bool read_small_file(const std::string& path, std::string& out)
{
    if (!is_regular(path))
        return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out.size() < (1u << 20))
        out.append(buf, n);
    const bool ok = !std::ferror(f) && out.size() < (1u << 20);
    std::fclose(f);
    return ok;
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

recode_staging::recode_staging(const wxString& folder, bool tell_user)
    : folder_(narrow_file_name(folder)), tell_(tell_user)
{
}

recode_staging::~recode_staging()
{
    if (!keep_)
        discard();
}

bool recode_staging::open()
{
    if (folder_.empty())
        return false;
    std::string pattern = join(folder_, std::string(staging_prefix) + "XXXXXX");
    if (!::mkdtemp(&pattern[0])) // mode 0700
        return false;
    dir_ = pattern;
    live_dirs().insert(dir_);
    return true;
}

wxString recode_staging::path_of(const std::string& name) const
{
    return wide_file_name(join(dir_, name));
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
           copy_regular(join(folder_, name), join(dir_, name));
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
        name.rfind(record_name, 0) == 0)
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
    if (!sync_path(join(dir_, prepared), O_RDONLY) ||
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
    if (recode_step_fails("record") || !write_new(record_tmp, record_text(entries)) ||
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
    if (!recode_step_fails("rollback") && write_new(mark, "rollback\n"))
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
    return result;
}

void recode_staging::forget_dir()
{
    live_dirs().erase(dir_);
    dir_.clear();
}

void recode_staging::discard()
{
    if (!dir_.empty()) {
        remove_dir(dir_);
        forget_dir();
    }
}

bool finish_interrupted_recoding(const wxString& folder)
{
    const std::string narrow = narrow_file_name(folder);
    if (narrow.empty())
        return false;
    std::vector<std::string> found;
    if (DIR* d = ::opendir(narrow.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            struct stat st;
            if (name.compare(0, std::strlen(staging_prefix), staging_prefix) == 0 &&
                !live_dirs().count(join(narrow, name)) &&
                ::lstat(join(narrow, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                found.push_back(join(narrow, name));
        }
        ::closedir(d);
    }
    bool ok = true;
    for (const std::string& dir : found) {
        std::string text;
        std::vector<staging_entry> entries;
        const bool has_record = exists(join(dir, record_name));
        if (!has_record) {
            // Interrupted while preparing: nothing outside the folder changed.
            if (!remove_dir(dir))
                ok = false;
            continue;
        }
        if (!read_small_file(join(dir, record_name), text) || !parse_record(text, entries)) {
            tell(true, "the record of an interrupted recoding cannot be read\nits folder in the secrets folder is kept for inspection");
            ok = false;
            continue;
        }
        const bool done = exists(join(dir, rollback_name))
                              ? roll_back(narrow, dir, entries, false) == undo::done
                              : roll_forward(narrow, dir, entries);
        if (!done || !remove_dir(dir)) {
            tell(true, "an interrupted recoding of the secret files could not be finished\nits folder in the secrets folder is kept");
            ok = false;
        }
    }
    return ok;
}
