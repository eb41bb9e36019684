#pragma once
// All-or-nothing replacement of several files of one folder (the secrets
// folder), as the recoding of the key lists needs it.
//
// Phase 1 prepares every new file in a staging folder of its own inside the
// folder ("recode_staging.~quorvant<d>", mode 0700); nothing outside it changes,
// and any failure removes it. Phase 2 commits: the originals are kept as
// hard links in the staging folder ("old.<name>"), a commit record naming
// every replacement is written, then each prepared file ("new.<name>") is
// renamed over its original, files that became stale are removed, and the
// staging folder goes last. A failed rename puts back what was replaced,
// after a rollback mark; when no mark can be written the commit goes
// forwards instead, so that this run and the recovery agree.
//
// The staging folder has the temporaries' name form ("recode_staging.~quorvant<d>",
// core/files/temporary_files.h), is held (flock) while its object works in
// it, and holds a mark "made" with a MAC under the session key (and, for a
// change of key, under the new key too) over the folder's name; the commit
// record and the rollback mark carry the same MACs.
//
// A run cut short (a crash, a power loss) leaves the staging folder behind;
// finish_interrupted_recoding completes a commit whose record was written
// (every prepared file is then whole), puts back one with a rollback mark,
// and removes a folder without a record, but only a folder whose mark and
// records it can verify under the key it is given, and only for the files a
// recoding writes. Anything else (another name, a mark or record without a
// valid MAC, a folder a running writer holds) is left as it is, and the user
// told. It leaves alone the staging folders this process is still working in.
#include "core/files/temporary_files.h"

#include <functional>
#include <string>
#include <vector>
#include <memory>
#include <wx/string.h>

class longnumber;

// Test hook, consulted before each step that can fail ("copy <name>",
// "unlock <name>", ..., "rename <k>"), after each rename ("renamed <k>") and
// before each file put back after a failed rename ("put back <k>"), before
// the rollback mark ("rollback"), a forward retry ("forward") and the
// record's removal after putting back ("remove record").
// fail makes the step fail as a real failure would; halt stops the commit
// there, as a crash would, leaving everything on disk as it is.
enum class recode_step_result { go_on, fail, halt };
using recode_step_hook = std::function<recode_step_result(const std::string& step)>;
void set_recode_step_hook(recode_step_hook hook); // empty: no hook
recode_step_result recode_step(const std::string& step);
inline bool recode_step_fails(const std::string& step)
{
    return recode_step(step) == recode_step_result::fail;
}

struct staging_entry;

class recode_staging {
public:
    // tell_user clear: commit() shows no message, the caller tells. The
    // folder's marks are made under session_key and, when given, next_key
    // (the key the files have after the commit).
    explicit recode_staging(const wxString& folder, bool tell_user = true, const longnumber* next_key = nullptr);
    ~recode_staging(); // removes the staging folder unless the commit kept it
    recode_staging(const recode_staging&) = delete;
    recode_staging& operator=(const recode_staging&) = delete;

    // Makes the staging folder; false when it cannot be made.
    bool open();
    // Path of a file inside the staging folder.
    wxString path_of(const std::string& name) const;
    // The same in its 8-bit form, for the file calls.
    std::string narrow_path_of(const std::string& name) const;
    // True when folder/name (or staging/name) is a regular file.
    bool in_folder(const std::string& name) const;
    bool in_staging(const std::string& name) const;
    // Copies the regular file folder/name to staging/name (mode 0600).
    bool copy_in(const std::string& name);
    // Links the regular file folder/name in as staging/name (copies it where
    // the folder takes no links): the very bytes in place, not a later file.
    bool link_in(const std::string& name);
    // Writes staging/name anew (mode 0600), checked to the disk.
    bool write(const std::string& name, const std::string& bytes);
    // The prepared file staging/prepared is to replace folder/target.
    bool stage(const std::string& prepared, const std::string& target);
    // folder/target is removed once every replacement is in place.
    void remove_at_commit(const std::string& target);

    enum class commit_result {
        done,        // every file replaced, staging folder gone
        failed,      // nothing replaced (or all put back), staging folder gone
        interrupted, // the hook halted it (as a crash would): left for recovery
        completes_later, // a failure after the record: the recovery finishes it forwards
        undone_later,    // putting back failed: the recovery puts the old files back
    };
    commit_result commit();
    // Removes the staging folder and everything in it.
    void discard();

private:
    commit_result give_up(const std::vector<staging_entry>& entries);
    commit_result tidy_up(const std::vector<staging_entry>& entries);
    commit_result keep(commit_result result);
    void forget_dir();
    void release_dir();

    std::string folder_;
    std::string dir_; // empty until open()
    held_folder dir_hold_; // holds the folder's lock
    std::vector<std::string> replaced_;
    std::vector<std::string> removed_;
    bool keep_ = false;
    bool tell_ = true;
    std::unique_ptr<longnumber> before_, after_;
};

// A file name that may be handed to stage() or written: one path component.
bool plain_file_name(const std::string& name);

// Finishes or removes every staging folder of the program's left in folder
// whose marks verify under key (session_key in the first form). False when
// one could not be finished (it is then left as it is, and the user told).
// under_other_key, when given, is set when a finished recoding left the
// files under the other of its two keys than key.
bool finish_interrupted_recoding(const wxString& folder);
bool finish_interrupted_recoding(const wxString& folder, const longnumber& key, bool* under_other_key);

// Where the bytes are that the file name of folder has once the interrupted
// recoding there is finished, when one is pending that replaces it; empty
// otherwise. For the login, whose own files may be halfway: nothing is
// verified or changed here.
wxString pending_recoding_path(const wxString& folder, const std::string& name);
