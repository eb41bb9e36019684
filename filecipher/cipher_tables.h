#pragma once
// The cipher-name tables of the whole-file ciphers: the suffix each name's
// cipher files carry, which body it writes, and the (h, r, p) that locking and
// unlocking use. Names are compared exactly after the translation lookup.
//
// The lock table is the one of lock_file and unlock_file only: the header
// cipher files, the passphrase cipher files and the appended ciphers keep
// tables of their own on purpose, and their files are not interchangeable.
#include <wx/string.h>

enum class cipher_body {
    unknown,
    block,            // the block-mode body: the Feistel family and "aes"
    counter_threaded, // "F_cnt_1c", "F_cnt_1d", "G_wrb_8y"
    counter_single,   // "flight", "flightx"
    threefish,        // "threefish"
    chimera,          // "chimera"
};

// Which body a cipher name writes; unknown for a name outside the 22 rows.
cipher_body cipher_body_of(const wxString& name);

// The suffix of the name's cipher files ("_c3", "_l", "_ae", ...); false for
// an unknown name (suffix is then left empty).
bool algo_suffix(const wxString& name, wxString& suffix);
// The same, with an empty text for an unknown name.
wxString algo_suffix(const wxString& name);

// True for "aes".
bool is_aes(const wxString& name);

struct lock_parameters {
    int h; // half-block (block modes) or block length (stream ciphers)
    int r; // round-function parameter
    int p; // Feistel rounds
};

// The lock table: (h, r, p) by name; every name it does not list, among them
// "Csqdjv_3_7" and "Tolvas_3", gets (65, 2, 4).
lock_parameters lock_parameters_of(const wxString& name);

// The longest path lock_file and unlock_file take, in characters.
constexpr size_t lock_path_limit = 800;
