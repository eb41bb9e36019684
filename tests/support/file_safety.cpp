/*
 * Plants files whose names nearly match the program's temporary names and later checks that they
 * survived, and tests writers by killing them at one file call after another. The kill sweep runs
 * the writer in a child with a hook that counts file calls and raises SIGKILL at the chosen one,
 * then hands control to a callback in the parent. The plaintext check builds on that sweep: after
 * each kill it reruns the work, searches the folder for a marker text and leftover temporary
 * names, and resets for the next round.
 */
#include "tests/support/file_safety.h"
#include "core/files/file_steps.h"
#include "core/files/temporary_files.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each ending is appended to the base name, so base "a.txt" gives "a.txt.Ab12Cd". The entries with
// a leading dot and tilde vary one detail at a time, such as a doubled digit, a capital or a
// trailing space.
const char* const user_endings[] = {
    ".Ab12Cd", ".abcdef", ".123456", ".backup", ".signed", ".ecsg.backup", ".bak", ".backup1", "~", ".~1~",
    ".~quorvant", ".~quorvant8", ".~quorvant00", ".~quorvantA", ".~Quorvant0", ".quorvant0", "~quorvant0",
    ".~quorvant0.txt", ".~quorvant0 ", "_1c.Ab12Cd", "_ciph.Ab12Cd", "_hl.Ab12Cd", "_pl.Ab12Cd",
    ".Ab12Cd.Zz99Yy", "_old", "2",
};
const char* const user_names[] = {"notes.backup", "mywallet.backup", "keys.export", "s2nd_1a2b3c4d5e6f.Ab12Cd"};

// Sets access and modification time alike; a negative offset lies in the past. A symlink would
// have its own times changed, not its target's.
void set_age(const std::string& path, long seconds_from_now)
{
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += seconds_from_now;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The count starts at 0, so -1 matches no call.
int kill_at = -1;
int calls = 0;

void kill_at_the_chosen_call(file_call)
{
    // The comparison uses the count before the increment: with kill_at 3, three calls pass and the
    // fourth raises the signal.
    if (calls++ == kill_at)
        ::raise(SIGKILL);
}

} // namespace

near_shapes::near_shapes(const std::string& folder, const std::string& base) : folder_(folder)
{
    // The content is built from the name, which lets expect_all_there recompute it without storing
    // the bytes.
    auto plant = [&](const std::string& name) {
        write_bytes(folder_ + "/" + name, "a user's own file: " + name);
        names_.push_back(name);
        regular_.push_back(name);
    };
    for (const char* ending : user_endings)
        plant(base + ending);
    for (const char* name : user_names)
        plant(name);
    plant("x" + base);
    // Older than this run, and newer.
    set_age(folder_ + "/" + base + ".Ab12Cd", -365L * 24 * 3600);
    set_age(folder_ + "/" + base + ".backup", 24 * 3600);
    set_age(folder_ + "/" + base + ".signed", -3);
    // The exact form, but a hard link of a user's file, a symlink, a folder.
    plant(base + ".linked");
    const std::string hard = temporary_name(base, 5);
    // The link goes into names_ but not regular_, because its bytes carry the ".linked" name and
    // would fail the content comparison.
    if (::link((folder_ + "/" + base + ".linked").c_str(), (folder_ + "/" + hard).c_str()) == 0)
        names_.push_back(hard);
    plant(base + ".pointed_at");
    const std::string soft = temporary_name(base, 6);
    // The target is relative, so it resolves inside the folder that holds the link.
    if (::symlink((base + ".pointed_at").c_str(), (folder_ + "/" + soft).c_str()) == 0)
        names_.push_back(soft);
    const std::string dir = temporary_name(base, 7);
    if (::mkdir((folder_ + "/" + dir).c_str(), 0700) == 0) {
        names_.push_back(dir);
        write_bytes(folder_ + "/" + dir + "/inside", "a user's own file: inside");
    }
    // A staging folder of the user's own.
    if (::mkdir((folder_ + "/recode_staging.mine").c_str(), 0700) == 0) {
        names_.push_back("recode_staging.mine");
        write_bytes(folder_ + "/recode_staging.mine/commit", "recoding commit\nremove " + base + "\nend\n");
        write_bytes(folder_ + "/recode_staging.mine/mine.txt", "a user's own file: mine");
    }
    // Giving a file to another owner normally needs root, so other users run without this shape.
    if (::geteuid() == 0) {
        const std::string other = temporary_name(base, 4);
        write_bytes(folder_ + "/" + other, "a user's own file: " + other);
        if (::chown((folder_ + "/" + other).c_str(), 65534, 65534) == 0) {
            names_.push_back(other);
            regular_.push_back(other);
        }
    }
}

void near_shapes::expect_all_there() const
{
    for (const std::string& name : regular_) {
        struct stat st;
        EXPECT_EQ(::lstat((folder_ + "/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(read_bytes(folder_ + "/" + name), "a user's own file: " + name) << name;
    }
    for (const std::string& name : names_) {
        struct stat st;
        // A missing name ends the function here, since st would hold nothing usable for the checks
        // below.
        ASSERT_EQ(::lstat((folder_ + "/" + name).c_str(), &st), 0) << name;
        if (S_ISLNK(st.st_mode)) {
            EXPECT_TRUE(file_exists(folder_ + "/" + name)) << name; // the file it points at too
        } else if (S_ISDIR(st.st_mode)) {
            for (const std::string inner : {"inside", "mine.txt", "commit"})
                if (file_exists(folder_ + "/" + name + "/" + inner))
                    EXPECT_FALSE(read_bytes(folder_ + "/" + name + "/" + inner).empty()) << name << "/" << inner;
            EXPECT_FALSE(folder_names(folder_ + "/" + name).empty()) << name;
        } else if (name.find(".~quorvant5") != std::string::npos) {
            // Two links means that both the planted name and its hard link still exist.
            EXPECT_EQ(st.st_nlink, 2u) << name;
        }
    }
    if (file_exists(folder_ + "/recode_staging.mine"))
        EXPECT_EQ(read_bytes(folder_ + "/recode_staging.mine/mine.txt"), "a user's own file: mine");
}

// Returns the number of hooked calls in a full run: if the writer makes 5, k = 0 to 4 are killed
// and k = 5 finishes, returning 5. A child that ends any other way, or a writer still being killed
// after 2000 rounds, gives -1.
int kill_at_every_file_call(const std::function<bool()>& writer, const std::function<void(int k)>& after)
{
    for (int k = 0; k < 2000; ++k) {
        std::string printed;
        const int ended = run_in_child(
            [&] {
                // Set inside the child's function, so each round counts from zero.
                kill_at = k;
                calls = 0;
                set_file_step_hook(kill_at_the_chosen_call);
                return writer();
            },
            printed);
        if (ended == 1)
            return k;
        if (ended != -1)
            return -1;
        after(k);
    }
    return -1;
}

// Paths in the result and in except are relative to folder. A directory error ends the walk and
// returns what was found so far.
std::set<std::string> files_holding(const std::string& folder, const std::string& needle,
                                    const std::set<std::string>& except)
{
    std::set<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // is_regular_file follows symlinks, so links need the separate test to be skipped.
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        const std::string rel = std::filesystem::relative(it->path(), folder, ec).string();
        if (except.count(rel))
            continue;
        if (read_bytes(it->path().string()).find(needle) != std::string::npos)
            found.insert(rel);
    }
    return found;
}

// The order matters: again() must run before the search, as only what remains after recovery is
// judged, and reset() comes last to prepare the folder for the next kill.
int expect_no_plaintext_after_any_kill(const std::string& folder, const std::string& needle,
                                       const std::function<bool()>& writer, const std::function<bool()>& again,
                                       const std::function<bool(const std::string&)>& may_hold,
                                       const std::function<void()>& reset)
{
    const int calls = kill_at_every_file_call(writer, [&](int k) {
        SCOPED_TRACE("killed before file-system call " + std::to_string(k));
        EXPECT_TRUE(again());
        for (const std::string& path : files_holding(folder, needle))
            EXPECT_TRUE(may_hold(path)) << path << " holds plaintext";
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            EXPECT_FALSE(has_temporary_form(it->path().string())) << it->path().string() << " left";
        reset();
    });
    // Zero calls fails too, because then no kill was ever tried.
    EXPECT_GT(calls, 0);
    return calls < 0 ? 0 : calls;
}

const char* const plaintext_marker = "the plaintext secret, line ";

std::string marked_plaintext(size_t n)
{
    std::string text;
    for (int i = 0; text.size() < n; ++i)
        text += plaintext_marker + std::to_string(i) + "\n";
    return text;
}

std::function<void()> removing(const std::string& folder, const std::function<bool(const std::string&)>& which)
{
    // Captures copies, so the returned function stays valid after the arguments are gone.
    return [folder, which] {
        for (const std::string& name : folder_names(folder))
            if (which(name))
                std::filesystem::remove(folder + "/" + name);
    };
}
