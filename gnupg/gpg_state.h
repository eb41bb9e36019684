#pragma once
// Process-wide GnuPG choice: the command word every command starts with and
// what the version choice found on the search path.
#include <cstddef>
#include <wx/string.h>

// "none " (off, at start), "gpg ", "gpg2 ", or "none" (off after a failure).
extern wxString gpg_prefix;
// Whether the version choice looked for the programs, and what it found.
extern bool gpg_probed;
extern bool gpg1_found;
extern bool gpg2_found;
// The programs found for GnuPG 1 and GnuPG 2, told apart by the version each
// prints ("gpg" may be either); empty when not found.
extern wxString gpg1_program;
extern wxString gpg2_program;

// The program named by gpg_prefix ("gpg", "gpg1" or "gpg2"), or an empty text while
// the front-end is off: no command is started then.
wxString gpg_program();

// Time limits of one run in milliseconds; a child past its limit is killed.
// Time spent in the passphrase request does not count.
extern int gpg_time_limit_ms;        // ordinary commands
extern int gpg_keygen_time_limit_ms; // key generation

// What one run keeps of the child's output (both streams together, bytes as
// read and lines collected); a child printing more is stopped.
extern size_t gpg_output_limit_bytes;
extern size_t gpg_output_limit_lines;

// After a failed run: says so for 2 seconds, switches the front-end off
// ("none") and forgets what the probe found.
void gpg_disable();
