#pragma once
// "Do Decipher": the whole decipherment of the cipher file the dialog's file
// field names. An unreadable plain header means a NADA cap: it is lifted
// with the current key ("intrinsic"), then with keys the user types into the
// cap question, until a header comes out or the user gives up. The header's
// cipher name then picks the road: the block roads (decipher_block_modes.h) or the
// own road through decipher_appended for the counter modes and stream
// ciphers, whose restored compound is split here.
#include "pkcipher/decipher_state.h"

#include <wx/string.h>

enum class decipher_way { block, own };

// The driver's cipher names (exact, after the translation lookup): the block
// names, and the own road's with its (h, r, p). Null for any other name,
// "Csqdjv_3_7" and "Tolvas_3" among them.
// A view of the cipher's row (core/mixing/cipher_rows.h).
struct decipher_row {
    const char* name;
    decipher_way way;
    int h, r, p;
    const cipher_row* cipher;
};
const decipher_row* decipher_row_of(const wxString& cipher_name);
const decipher_row* decipher_row_of(const cipher_row* cipher);

// True when a file was restored (a compound's split may still have failed).
bool do_decipher(decipher_state& s, const wxString& field_text, bool enforce);
