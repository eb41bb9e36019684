/*
 * Reads a cipher name's algorithm number from the cipher table.
 */
#include "core/mixing/algo_number.h"

unsigned algo_number(const wxString& name)
{
    const cipher_row* row = find_cipher(name);
    return row ? row->algo : unknown_algorithm;
}
