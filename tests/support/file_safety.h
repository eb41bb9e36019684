#pragma once
// What the file tests of every writer share: a table of a user's own files
// of every near shape planted beside a writer's target, a kill before every
// file-system call of a writer, and a search of a folder for plaintext by
// the files' contents (not their names).
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Plants, in folder, files of a user's own whose names come near the
// temporaries of base: six-character and ".backup"/".signed" endings, names
// that share the base, the temporary form with a wrong digit or case, and
// the exact temporary form as a hard link, a symlink, a folder (and, run as
// root, another user's file); some older and some newer than this run.
class near_shapes {
public:
    near_shapes(const std::string& folder, const std::string& base);
    // Every planted file still there, byte for byte (links as links).
    void expect_all_there() const;
    const std::vector<std::string>& names() const { return names_; }

private:
    std::string folder_;
    std::vector<std::string> names_;
    std::vector<std::string> regular_;
};

// Runs writer in a child process that is killed just before its file-system
// call k (the file_step hook of core/files/file_steps.h), for k = 0, 1, ...
// until a child runs through; after each killed child, after(k) runs in this
// process. Gives the number of calls the writer makes (-1 when a child
// neither died nor ran through, or the writer failed).
int kill_at_every_file_call(const std::function<bool()>& writer, const std::function<void(int k)>& after);

// The regular files under folder (sub-folders included) whose bytes contain
// needle, by path relative to folder; the names in except are left out.
std::set<std::string> files_holding(const std::string& folder, const std::string& needle,
                                    const std::set<std::string>& except = {});

// The whole check for one writer: killed before each of its file-system
// calls in turn, then run again to the end (again, in this process); after
// each, no file under folder holds needle unless may_hold(its relative
// path) allows it (the plain file, the restored output), and no name of the
// temporaries' form is left anywhere under folder; reset() then brings the
// folder back to where the writer starts. Gives the number of calls (the
// kill points); 0 and failures when the writer never ran through.
int expect_no_plaintext_after_any_kill(const std::string& folder, const std::string& needle,
                                       const std::function<bool()>& writer, const std::function<bool()>& again,
                                       const std::function<bool(const std::string&)>& may_hold,
                                       const std::function<void()>& reset);

// A plaintext of at least n bytes, every line of it holding plaintext_marker.
extern const char* const plaintext_marker;
std::string marked_plaintext(size_t n);

// A reset for the check above: removes the files of folder which(name) picks
// (a decipherment's restored files, so that the next run restores anew).
std::function<void()> removing(const std::string& folder, const std::function<bool(const std::string&)>& which);
