#pragma once
// The temporaries of the staged writers: "<target>.XXXXXX" beside the target.
// A writer holds an advisory lock (flock) on its temporary for as long as it
// works on it. One that no running writer holds was left by a kill, perhaps
// with plaintext in it: it is removed the next time that target is written.
#include <string>

// Makes a new private file "<base>.XXXXXX" (O_EXCL, mode 0600, close-on-exec)
// and gives its path in name; -1 when none can be made. It is not locked.
int make_temporary(const std::string& base, std::string& name);

// make_temporary for a writer that holds no lock on its work file, and then
// removes what a killed earlier run left under the same base (see
// remove_temporaries_of_earlier_runs).
int make_unheld_temporary(const std::string& base, std::string& name);

// Makes the temporary beside target (O_EXCL, mode 0600) and locks it; its
// path in name. -1 when none can be made.
int make_held_temporary(const std::string& target, std::string& name);

// Removes every "<target>.XXXXXX" (six letters or digits) of this user that
// no running writer holds, keep excepted.
void remove_stale_temporaries(const std::string& target, const std::string& keep = std::string());

// The same for the work files of writers that hold no lock on them: only
// those last written before this run of the program began (a kill ended
// their writer; a writer of this run is never older), keep excepted.
void remove_temporaries_of_earlier_runs(const std::string& target, const std::string& keep = std::string());

// The same as remove_stale_temporaries for every such file in folder, whatever its target: for the
// program's own folders, at start-up.
void remove_stale_temporaries_in(const std::string& folder);
