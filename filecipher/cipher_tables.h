#pragma once
// The name forms of the whole-file ciphers' row fields: the suffix each
// name's cipher files carry, which body it writes, and the (h, r, p) that
// locking and unlocking use.
#include "core/mixing/cipher_rows.h"
#include <wx/string.h>

// The forms below take a name and look it up once (core/mixing/cipher_rows.h);
// code holding a cipher_row reads its fields instead.

// Which body a cipher name writes; unknown for a name outside the table.
cipher_body cipher_body_of(const wxString& name);

// The suffix of the name's cipher files ("_c3", "_l", "_ae", ...); false for
// an unknown name (suffix is then left empty).
bool algo_suffix(const wxString& name, wxString& suffix);
// The same, with an empty text for an unknown name.
wxString algo_suffix(const wxString& name);

// True for "aes".
bool is_aes(const wxString& name);

// The (h, r, p) that locking and unlocking use: the row's lock parameters;
// a name outside the table gets (65, 2, 4), as "Csqdjv_3_7" and "Tolvas_3" do.
lock_parameters lock_parameters_of(const wxString& name);
lock_parameters lock_parameters_of(const cipher_row* row);

// The longest path lock_file and unlock_file take, in characters.
constexpr size_t lock_path_limit = 800;
