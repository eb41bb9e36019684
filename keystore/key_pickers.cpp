#include "keystore/key_pickers.h"

#include "core/messages.h"
#include "core/translate.h"
#include "ecc/current.h"
#include "keystore/key_fields.h"
#include "keystore/key_lists.h"
#include "keystore/list_access.h"
#include "keystore/list_records.h"
#include "keystore/load_by_id.h"

#include <string>

namespace {

wxString decoded(const std::string& token)
{
    return wxString::FromUTF8(token.data(), token.size());
}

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

void wipe_all(std::vector<std::string>& fields)
{
    for (std::string& f : fields)
        wipe_bytes(f);
}

bool parse_number(const std::string& token, longnumber& out)
{
    if (!out.from_hex(decoded(token)))
        return false;
    out.setsize(1);
    out.makeroom(4);
    return true;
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
    if (got == record_lookup::not_unlocked || got == record_lookup::not_found) {
        newsbox(translated("File read Error!"));
        return 0;
    }
    static const char* const read_errors[] = {"Name read Error!", "DomainName read Error!", "Privkey d read Error!"};
    if (failed >= 0) {
        wipe_all(fields);
        newsbox(translated(read_errors[failed]));
        return 0;
    }
    wxString work_id = id;
    wxString name = decoded(fields[0]);
    name.Replace(translated("_"), translated(" "));
    wxString domain_name = decoded(fields[1]);
    longnumber d(8);
    d.set_secret();
    const bool parsed = d.from_hex(decoded(fields[2]));
    wipe_all(fields);
    if (!parsed) {
        newsbox(translated("error reading d"));
        return 0;
    }
    if (!d.lonu_decipher(session_key, translated("Csqdjv_3_7"))) {
        d.clear();
        newsbox(translated("error reading d"));
        return 0;
    }
    d.setsize(1);
    d.makeroom(4);
    if (domain_name != cur_domain.name) {
        throwmsg(translated("warning! \n this key is intended for use with other than current domain!\nWill check if "
                            "domain is accessible!"),
                 2);
        ellipdomain dom;
        if (domain_list.get_by_name(dom, domain_name) < 0) {
            throwmsg(translated("keydomain not accessible!\nwill wrecklessly adopt for use in current domain\n I "
                                "recommend NOT TO USE This KEY, however"),
                     20);
            d.lonumodulo_qqq(cur_domain.q_modul);
            d.setsize(1);
            d.makeroom(4);
            domain_name = cur_domain.name;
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
    case record_lookup::field_missing:
        break;
    }
    static const char* const read_errors[] = {"Name read Error!", "Domain read Error!", "Pubkey Ax read Error!",
                                              "Pubkey Ay read Error!"};
    if (failed >= 0) {
        newsbox(translated(read_errors[failed]));
        return 0;
    }
    // The neutral mark is the caller's record's own: reading never sets it.
    ell_pubkey work;
    work.assign(&target);
    work.id = id;
    work.name = decoded(fields[0]);
    work.domname = decoded(fields[1]);
    if (!parse_number(fields[2], work.a.x)) {
        newsbox(translated("error reading Ax"));
        return 0;
    }
    if (!parse_number(fields[3], work.a.y)) {
        newsbox(translated("error reading Ay"));
        return 0;
    }
    ellipdomain dom;
    if (work.domname == cur_domain.name) {
        dom.assign(cur_domain);
    } else if (domain_list.get_by_name(dom, work.domname) < 0) {
        newsbox(translated("unknown key domain => key not usable!\nMust import domain first\nkey loading rejected!"));
        return 0;
    }
    if (!work.a.on_curve(dom)) {
        captioned_box(translated("Message"),
                      translated("key is incompatible with own domain!?!\n will not load!\nresetting to last valid key"));
        return 0;
    }
    if (work.a.neutral) {
        captioned_box(translated("Message"),
                      translated("key is neutral element!?!\n will not load!\nresetting to last valid key"));
        return 0;
    }
    target.assign(&work);
    return 1;
}
