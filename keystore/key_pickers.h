#pragma once
// What the two key pickers do besides showing a window: their rows, read
// from a name list without rewriting it, and the load of the chosen key.
// A load changes its target only after every check has passed.
#include <vector>
#include <wx/string.h>

class ell_pubkey;

struct picker_row {
    wxString id;
    wxString label; // ID, two blanks, holder's name as stored
};

// The private name list's rows (" id: %500s Name: %500s \n"), up to the
// first entry that does not read whole. Empty when the list cannot be read.
std::vector<picker_row> private_picker_rows();
// The public name list's rows (" id: %1000s Name: %1000s\n").
std::vector<picker_row> public_picker_rows();

// The list managers' rows (" id: %500s Name: %500s\n").
std::vector<picker_row> public_manager_rows();
std::vector<picker_row> private_manager_rows();

// The private picker's load: the first record of that ID becomes
// cur_privkey ("new private key accepted."). A key on a domain that is
// neither current nor listed is adopted for the current domain: d mod q,
// the current domain's name, the ID followed by "x". 1 loaded; 0 after a
// message, cur_privkey unchanged.
int pick_private_key(const wxString& id);

// The public picker's load into the caller's record: refused (target
// unchanged) for a missing field, a bad number, an unknown domain, a point
// off its curve, or a target marked neutral. 1 loaded, silent.
int pick_public_key(ell_pubkey& target, const wxString& id);
