#pragma once
// One row per cipher name: everything any layer needs to know about a
// cipher, so that a name is looked up once where it enters (a dialog, a
// header reader, a lock) and the row travels down in its place. Names are
// compared exactly after the translation lookup.
//
// The first ciph_row_count rows are the "_ciph" dialog's choices in its
// order; the rows after them are ciphers that dialog does not offer.
//
// The file ciphers take a row (null: an unknown name, refused as before with
// the function's own message); their forms taking a name look it up once and
// forward, for the callers that hold only a name.
#include <wx/string.h>

enum class cipher_body {
    unknown,
    block,            // the block-mode body: the Feistel family and "aes"
    counter_threaded, // "F_cnt_1c", "F_cnt_1d", "G_wrb_8y"
    counter_single,   // "flight", "flightx"
    threefish,        // "threefish"
    chimera,          // "chimera"
};

struct lock_parameters {
    int h; // half-block (block modes) or block length (stream ciphers)
    int r; // round-function parameter
    int p; // Feistel rounds
};

// The parameters of a header cipher file ("algo: " / "MAC: " header over a
// secret file); mac_hash null for a cipher those files do not take.
struct cph_parameters {
    int h, r, p;
    const char* mac_hash;
};

// The algorithm number of every name outside the own family, "aes" included.
constexpr unsigned unknown_algorithm = 1001;

struct cipher_row {
    const char* name;   // the cipher name as files and headers carry it
    const char* suffix; // the suffix of its cipher files ("_c3", "_l", "_ae", ...)
    cipher_body body;
    unsigned algo;          // the algorithm number (unknown_algorithm outside the own family)
    unsigned stream_number; // the counter modes' keystream number; 0 for the others
    lock_parameters lock;   // the (h, r, p) of lock_file and unlock_file
    // The "_ciph" files: the dialog's entry (null: not offered), (h, r, p),
    // the MAC hash, and whether the older header's reader takes the name.
    const char* choice;
    int h, r, p;
    const char* mac_hash;
    bool legacy_header;
    cph_parameters cph;
    // The elliptic cipher files: the body's (h, r, p), whether the
    // encipherers offer the cipher and whether the decipherer reads it.
    lock_parameters ell;
    bool ell_offered;
    bool ell_readable;

    // "aes" is the one block-mode cipher outside the own family.
    bool is_aes() const { return body == cipher_body::block && algo == unknown_algorithm; }
};

// The "_ciph" dialog's choices: the first rows of the table.
constexpr int ciph_row_count = 18;
// Every row of the table.
constexpr int cipher_row_total = 22;

// The row of a cipher name; null for a name outside the table.
const cipher_row* find_cipher(const wxString& name);
// Row index of the table; null outside 0 to cipher_row_total - 1.
const cipher_row* cipher_row_at(int index);
