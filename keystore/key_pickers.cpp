/*
 * Turns a name list into rows for display and loads the key behind a chosen ID. The rows come from
 * one read-only access to a name list. A load looks the ID up in the matching key list, fills
 * local values from the record's fields, settles the key's domain against cur_domain and
 * domain_list, and writes to its destination last, so an early return leaves the destination as it
 * was.
 */
#include "keystore/key_pickers.h"

#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "keystore/key_fields.h"
#include "keystore/lists/key_lists.h"
#include "keystore/lists/list_access.h"
#include "keystore/lists/list_records.h"
#include "keystore/load_by_id.h"

#include <string>

namespace {

// FromUTF8 gives an empty string for bytes that are not valid UTF-8, so such a token shows up
// blank.
wxString decoded(const std::string& token)
{
    return wxString::FromUTF8(token.data(), token.size());
}

// An unreadable list and an empty one both give no rows; callers cannot tell them apart from the
// result.
std::vector<picker_row> rows_of(key_list list, const name_list_reader& reader)
{
    std::vector<picker_row> rows;
    key_list_reading reading(list);
    if (!reading.ok())
        return rows;
    for (const name_entry& e : read_name_list(reading.file(), reader)) {
        if (!e.whole)
            break;
        const wxString id = decoded(e.id);
        rows.push_back({id, id + translated("  ") + decoded(e.name)});
    }
    return rows;
}

} // namespace

std::vector<picker_row> private_picker_rows()
{
    return rows_of(key_list::private_names, private_picker_names);
}

std::vector<picker_row> public_picker_rows()
{
    return rows_of(key_list::public_names, public_picker_names);
}

std::vector<picker_row> public_manager_rows()
{
    return rows_of(key_list::public_names, public_manager_names);
}

std::vector<picker_row> private_manager_rows()
{
    return rows_of(key_list::private_names, private_manager_names);
}

int pick_private_key(const wxString& id)
{
    std::vector<std::string> fields;
    int failed = -1;
    const record_lookup got = look_up_record(key_list::private_keys, private_picker_reader, id, fields, failed);
    // A record with a missing field is not stopped here: privkey_from_record gets the index in
    // failed and deals with it.
    if (got == record_lookup::not_unlocked || got == record_lookup::not_found) {
        newsbox(translated("File read Error!"));
        return 0;
    }
    wxString work_id = id;
    wxString name;
    wxString domain_name;
    longnumber d(8);
    if (!privkey_from_record(fields, failed, "DomainName read Error!", name, domain_name, d))
        return 0;
    if (domain_name != cur_domain.name) {
        throwmsg(translated("warning! \n this key is intended for use with other than current domain!\nWill check if "
                            "domain is accessible!"),
                 2);
        ellipdomain dom;
        if (domain_list.get_by_name(dom, domain_name) < 0) {
            throwmsg(translated("keydomain not accessible!\nwill wrecklessly adopt for use in current domain\n I "
                                "recommend NOT TO USE This KEY, however"),
                     20);
            // Brings d into the current domain's range: with q = 7, a d of 10 becomes 3.
            d.lonumodulo_qqq(cur_domain.q_modul);
            d.setsize(1);
            d.makeroom(4);
            domain_name = cur_domain.name;
            // The suffix keeps the adopted key apart from the stored one: "abc" is loaded as
            // "abcx".
            work_id += translated("x");
        } else {
            domain_name = dom.name;
        }
    }
    cur_privkey.d.set_secret();
    cur_privkey.set(d, domain_name, work_id, name);
    cur_privkey.d.setsize(1);
    d.clear();
    throwmsg(translated("new private key accepted."), 2);
    return 1;
}

int pick_public_key(ell_pubkey& target, const wxString& id)
{
    std::vector<std::string> fields;
    int failed = -1;
    switch (look_up_record(key_list::public_keys, public_picker_reader, id, fields, failed)) {
    case record_lookup::not_unlocked:
        throwmsg(translated("unlocking public key file failed, aborting"), 3);
        return 0;
    case record_lookup::not_found:
        newsbox(translated("File read Error!"));
        return 0;
    case record_lookup::found:
    // A missing field goes on like a found record, because pubkey_from_record makes that refusal
    // itself.
    case record_lookup::field_missing:
        break;
    }
    // The neutral mark is the caller's record's own: reading never sets it.
    ell_pubkey work;
    work.assign(&target);
    work.id = id;
    if (!pubkey_from_record(work, fields, failed))
        return 0;
    // The point is checked on the key's own domain, which need not be the current one; working on
    // a local leaves cur_domain alone.
    ellipdomain dom;
    if (work.domname == cur_domain.name) {
        dom.assign(cur_domain);
    } else if (domain_list.get_by_name(dom, work.domname) < 0) {
        newsbox(translated("unknown key domain => key not usable!\nMust import domain first\nkey loading rejected!"));
        return 0;
    }
    if (!loaded_point_usable(work.a, dom))
        return 0;
    target.assign(&work);
    return 1;
}
