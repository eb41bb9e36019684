#pragma once
// Process-wide values of the GnuPG front-end: what the version choice found,
// the run limits, the child started last, the key listings and the dialogs'
// timings.
#include <cstddef>
#include <wx/arrstr.h>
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

// Time limits of one run in milliseconds; a child past its limit is killed.
// Time spent in the passphrase request does not count.
extern int gpg_time_limit_ms;        // ordinary commands
extern int gpg_keygen_time_limit_ms; // key generation

// What one run keeps of the child's output (both streams together, bytes as
// read and lines collected); a child printing more is stopped.
extern size_t gpg_output_limit_bytes;
extern size_t gpg_output_limit_lines;

// The child started last and how it ended (gnupg/gpg_runner.h).
struct gpg_child_record;
extern gpg_child_record gpg_process;

// GnuPG's private and public keys: entry i of every array of one side
// describes the same key; the display lines feed the list boxes. Every call
// lists anew; nothing is stored on disk.
extern wxArrayString priv_keyids, priv_uids, priv_algos, priv_keylens, priv_keylines, priv_fprs;
extern wxArrayString pub_keyids, pub_uids, pub_algos, pub_keylens, pub_keylines;
extern int sel_priv_index;
extern wxString sel_priv_keyid;
extern int sel_pub_index;
extern wxString sel_pub_keyid;

// How long a run goes on before the busy window shows (short runs show
// nothing); tests set 0.
extern int gpg_busy_after_ms;
// The tick of the dialogs' closing timers (1000 ms; tests shorten it).
extern int gpg_dialog_tick_ms;
