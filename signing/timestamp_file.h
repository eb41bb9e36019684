#pragma once
// The timestamp file ".ects": the signature head of a ".ecsg" over the
// developed digest, the separator "\n\nstamp_data: ", then the timefile.
//
// The digest signed: the significant bytes of H_F (the stamped file's hash)
// and of H_T (the timefile's), each least significant byte first, joined and
// developed in place by develop_o with 2 rounds, 3 paths, mode 2. The head's
// (r, s) signs that developed block by the head's hash name.
//
// Temporary files (timefile, developed digest, head) lie beside the
// timestamp file under unique names (O_EXCL, 0600) and are gone on every
// way out; the timestamp file itself is written through a temporary and a
// rename, so a failed join leaves an older one whole.
#include "session/globals.h"

#include <functional>
#include <string>
#include <vector>
#include <wx/string.h>

class ell_privkey;
class longnumber;

// The hashes the timestamp dialog offers: those a stamp may rest on.
struct stamp_hash_entry {
    const char* label; // the list's text
    const char* hash;  // the name written into the head
};
constexpr int stamp_hash_count = 6;
extern const stamp_hash_entry stamp_hash_entries[stamp_hash_count];
// The entry the default-hash setting selects ("sha512" for a setting not yet
// made or naming a hash no stamp may rest on).
int stamp_hash_preset(int default_hash_index);
// The entry's hash name; "skein" for an index outside the table.
wxString stamp_hash_name(int entry);

// The hash lengths in bytes the own family uses for a hash name: stamped
// file, timefile (the same table for the writer and the check).
struct stamp_hash_lengths {
    int stamped;
    int timefile;
};
stamp_hash_lengths stamp_lengths(const wxString& hash_name);

// H_F and H_T by hash name. An empty file of the own family counts with its
// empty-file value. False when either hash failed (the hashes say why).
bool stamp_hashes(const wxString& hash_name, const wxString& stamped, const wxString& timefile,
                  longnumber& h_f, longnumber& h_t);
// The joined bytes before the development.
std::vector<unsigned char> joined_digest(longnumber& h_f, longnumber& h_t);
// Joined and developed; false (after "Alarm! Error in timstamp!", 20 s) when
// the development failed.
bool developed_digest(longnumber& h_f, longnumber& h_t, std::vector<unsigned char>& out);

// "\n\nstamp_data: " (writer) and "\nstamp_data: " (the check's split).
wxString stamp_join_marker();
wxString stamp_split_marker();

// Steps a test can make fail, to see that nothing is left behind.
enum class stamp_step { hashing, development, signing, join, split };
using stamp_failure_hook = std::function<bool(stamp_step)>;
void set_stamp_failure_hook(stamp_failure_hook hook); // nullptr: nothing fails
bool stamp_step_fails(stamp_step step);

// A temporary file of the stamping or the check: base is the folder (with
// its separator, or empty) and a random hex name of n bytes from the pool.
wxString stamp_temp_base(const wxString& folder, int random_bytes);

struct stamp_request {
    wxString stamped;        // the stamped file
    wxString timestamp_file; // where the ".ects" goes
    wxString stamp_text;     // the three lines, built just before
    wxString hash_name;      // one of the table's names
};

enum class stamp_outcome {
    made,     // "Timestamp generated!"
    refused,  // a check before any file was made (message shown)
    failed,   // a step failed (message shown); temporaries removed
};

// Makes the timestamp file with key (the current private key). Refuses a
// hash no stamp may rest on, a placeholder key, a domain neither current nor listed, a missing stamped
// file and a timestamp file that is the stamped file itself.
stamp_outcome make_timestamp(const stamp_request& request, const ell_privkey& key);
