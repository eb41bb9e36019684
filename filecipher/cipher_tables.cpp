/*
 * Answers questions about a cipher by its name. Each function gets the table row from find_cipher
 * and returns one of its fields, or a fixed fallback when there is no row.
 */
#include "filecipher/cipher_tables.h"
#include "core/translate.h"

cipher_body cipher_body_of(const wxString& name)
{
    const cipher_row* row = find_cipher(name);
    return row ? row->body : cipher_body::unknown;
}

bool algo_suffix(const wxString& name, wxString& suffix)
{
    suffix.clear();
    const cipher_row* row = find_cipher(name);
    if (!row)
        return false;
    suffix = row->suffix;
    return true;
}

wxString algo_suffix(const wxString& name)
{
    // The result of the call below can be ignored, since a failed lookup leaves this text empty.
    wxString suffix;
    algo_suffix(name, suffix);
    return suffix;
}

bool is_aes(const wxString& name)
{
    const cipher_row* row = find_cipher(name);
    return row && row->is_aes();
}

lock_parameters lock_parameters_of(const cipher_row* row)
{
    static const lock_parameters unlisted = {65, 2, 4};
    return row ? row->lock : unlisted;
}

lock_parameters lock_parameters_of(const wxString& name)
{
    return lock_parameters_of(find_cipher(name));
}
