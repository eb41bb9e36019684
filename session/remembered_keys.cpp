/*
 * Picks an ID from the stored rows, loads that key by it and remembers the ID. The private and
 * public loaders work alike but independently, so load_remembered_keys still tries the public key
 * when the private one fails.
 */
#include "session/remembered_keys.h"

#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "keystore/key_pickers.h"
#include "keystore/load_by_id.h"
#include "session/globals.h"

#include <vector>

namespace {

// The remembered ID when the rows hold it, else the first row's; empty for no rows.
wxString stored_choice(const std::vector<picker_row>& rows, const wxString& remembered)
{
    for (const picker_row& row : rows)
        if (row.id == remembered)
            return remembered;
    return rows.empty() ? wxString() : rows.front().id;
}

} // namespace

int load_remembered_privkey()
{
    const wxString id = stored_choice(private_picker_rows(), default_privkey_name);
    // A failed load returns before default_privkey_name changes, so the earlier choice stays
    // remembered.
    if (id.empty() || !load_privkey_by_id(cur_privkey, id))
        return 0;
    default_privkey_name = id;
    return 1;
}

void load_remembered_keys()
{
    load_remembered_privkey();
    load_remembered_pubkey();
}

int load_remembered_pubkey()
{
    const wxString id = stored_choice(public_picker_rows(), default_pubkey_name);
    if (id.empty() || !load_pubkey_by_id(cur_pubkey, id))
        return 0;
    default_pubkey_name = id;
    return 1;
}
