#pragma once
// Finding GnuPG on the search path and telling its version, and the logic of
// the version choice (the dialog only shows it).
#include <wx/arrstr.h>
#include <wx/string.h>

// True when `which` finds the program.
bool gpg_which(const wxString& name);
// The major version in a "--version" first line ("gpg (GnuPG) 2.2.40" -> 2),
// 0 when there is none. On some systems `gpg` is GnuPG 2: the name says nothing.
int gpg_version_major(const wxString& first_line);
// The major version of the program gpg_prefix names, asked once per program
// and search path; 0 when it cannot be run.
int gpg_program_major();
// GnuPG 2 asks for passphrases through its agent: commands that answer them
// on the command channel need "--pinentry-mode loopback" there.
bool gpg_needs_loopback();

// The version choice: item 0 "disable GnuPG", 1 GnuPG 1, 2 GnuPG 2. Looks for
// gpg, gpg1 and gpg2 unless that was done and places each by its own version
// line (gpg1_program, gpg2_program), presetting gpg_prefix (the program
// called gpg first, else GnuPG 1); says so when none is there.
void gnupg_probe();
// The three item texts, with the version lines of the programs found.
wxArrayString gnupg_choice_items();
// The item gpg_prefix stands for.
int gnupg_preset_item();
// A refused item (program not found) gives its message and the item to
// select instead; an allowed one comes back unchanged.
int gnupg_checked_item(int item);
// Sets gpg_prefix to the item's program and gives the dialog's result: 10 for "disable
// GnuPG", 1 or 2 for a program, 0 when nothing is selected (prefix unchanged).
int gnupg_apply_item(int item);
