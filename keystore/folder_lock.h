#pragma once
// One running instance per secrets folder: an advisory lock (flock) on the
// folder itself, so that no file is added to it. The session takes it with
// its login (or first run) and keeps it until the process ends; any other
// access to the key lists takes it for that access alone. A lock taken by
// another process is never waited for: the caller is refused and says so.
//
// A child made by fork does not inherit it as its own: it has to take it
// like any other process.
#include <wx/string.h>

// True when afterwards this process holds the lock on secrets_dir for the
// rest of the session. False when another running instance holds it.
bool hold_secrets_folder();
// True when this process holds it for the session (hold_secrets_folder).
bool secrets_folder_held();
// Ends the session's hold.
void release_secrets_folder();

// What the refusal says.
wxString secrets_folder_in_use_text();

// The lock for one access, unless the session holds it already. Nested
// accesses of one process share it.
class secrets_folder_access {
public:
    secrets_folder_access();
    ~secrets_folder_access();
    secrets_folder_access(const secrets_folder_access&) = delete;
    secrets_folder_access& operator=(const secrets_folder_access&) = delete;

    // False: another running instance holds the folder.
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};
