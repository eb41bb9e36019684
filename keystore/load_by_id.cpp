/*
 * Fetches a stored key by ID in stages: the list is opened and searched for the record, its text
 * fields are turned into names and numbers, the domain is looked up, and only then is the caller's
 * key written. The public path also tests the point on its domain; the private path deciphers d
 * under session_key and clears its working copy. The lookup reports a failure as a result code and
 * leaves the message to its caller, while the conversion steps show their own.
 */
#include "keystore/load_by_id.h"

#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "keystore/globals.h"
#include "keystore/key_fields.h"
#include "keystore/lists/list_access.h"
#include "keystore/lists/list_records.h"

#include <vector>

namespace {

wxString decoded(const std::string& token)
{
    return wxString::FromUTF8(token.data(), token.size());
}

// The domain of that name, as the loaders accept it.
bool find_domain(const wxString& name, ellipdomain& out)
{
    if (name == cur_domain.name) {
        out.assign(cur_domain);
        return true;
    }
    if (domain_list.get_by_name(out, name) >= 0)
        return true;
    newsbox(translated("reject to load key based on unknown domain!\nmust import domain: ") + "\"" + name + "\"" +
            translated(" t first!"));
    return false;
}

// x from hex, normalised with four spare bytes.
bool parse_number(const std::string& token, longnumber& out)
{
    if (!out.from_hex(decoded(token)))
        return false;
    out.setsize(1);
    out.makeroom(4);
    return true;
}

void wipe_all(std::vector<std::string>& fields)
{
    for (std::string& f : fields)
        wipe_bytes(f);
}

} // namespace

record_lookup look_up_record(key_list list, const record_reader& reader, const wxString& id,
                             std::vector<std::string>& fields, int& missing_field)
{
    fields.clear();
    missing_field = -1;
    std::string wanted;
    // An ID that has no strict UTF-8 form is searched for as empty text. The list is still opened,
    // so one that cannot be unlocked is reported as such either way.
    if (!strict_utf8(id, wanted))
        wanted.clear();
    key_list_reading reading(list);
    if (!reading.unlocked())
        return record_lookup::not_unlocked;
    // A list that unlocked but does not open holds no key.
    if (!reading.ok() || !find_record(reading.file(), wanted, reader))
        return record_lookup::not_found;
    // A negative result means that all fields were read; otherwise it is the index of the one that
    // failed, which the callers use to pick a message: 2 for a public key gives "Pubkey Ax read
    // Error!".
    missing_field = read_record_fields(reading.file(), reader, fields);
    return missing_field < 0 ? record_lookup::found : record_lookup::field_missing;
}

int private_id_stored(const wxString& id)
{
    std::string wanted;
    if (!strict_utf8(id, wanted))
        wanted.clear();
    key_list_reading reading(key_list::private_names);
    if (!reading.ok())
        return -1;
    // A wanted text left empty by a failed conversion matches no entry, not even one with an empty
    // ID, so the answer is then 0.
    for (const name_entry& entry : read_name_list(reading.file(), decipher_id_names)) {
        if (!wanted.empty() && entry.id == wanted)
            return 1;
    }
    return 0;
}

bool pubkey_from_record(ell_pubkey& work, const std::vector<std::string>& fields, int failed)
{
    // The order must follow that of the record's fields, because failed is an index into both.
    static const char* const read_errors[] = {"Name read Error!", "Domain read Error!", "Pubkey Ax read Error!",
                                              "Pubkey Ay read Error!"};
    if (failed >= 0) {
        newsbox(translated(read_errors[failed]));
        return false;
    }
    work.name = decoded(fields[0]);
    work.domname = decoded(fields[1]);
    if (!parse_number(fields[2], work.a.x)) {
        newsbox(translated("error reading Ax"));
        return false;
    }
    if (!parse_number(fields[3], work.a.y)) {
        newsbox(translated("error reading Ay"));
        return false;
    }
    return true;
}

bool privkey_from_record(std::vector<std::string>& fields, int failed, const char* domain_error, wxString& name,
                         wxString& domain_name, longnumber& d)
{
    // Not static, unlike the public table: domain_error can differ from call to call, and a static
    // array would keep the first caller's text.
    const char* const read_errors[] = {"Name read Error!", domain_error, "Privkey d read Error!"};
    if (failed >= 0) {
        wipe_all(fields);
        newsbox(translated(read_errors[failed]));
        return false;
    }
    name = decoded(fields[0]);
    name.Replace(translated("_"), translated(" "));
    domain_name = decoded(fields[1]);
    d.set_secret();
    const bool parsed = d.from_hex(decoded(fields[2]));
    // Wiped before the result is tested, so the text of d is gone on either path.
    wipe_all(fields);
    if (!parsed) {
        newsbox(translated("error reading d"));
        return false;
    }
    // The stored hex is d in enciphered form, under the same cipher name that
    // import_private_export uses to store it; the two must stay equal or imported keys no longer
    // load.
    if (!d.lonu_decipher(session_key, translated("Csqdjv_3_7"))) {
        d.clear();
        newsbox(translated("error reading d"));
        return false;
    }
    d.setsize(1);
    d.makeroom(4);
    return true;
}

int load_pubkey_by_id(ell_pubkey& target, const wxString& id)
{
    std::vector<std::string> fields;
    int failed = -1;
    switch (look_up_record(key_list::public_keys, pubkey_by_id_reader, id, fields, failed)) {
    case record_lookup::not_unlocked:
        throwmsg(translated("could not unlock public key file!\naborting."), 4);
        return 0;
    case record_lookup::not_found:
        throwmsg(translated("Key not found/File read Error!"), 3);
        return 0;
    case record_lookup::found:
    // A missing field goes on to pubkey_from_record, which picks the message from failed.
    case record_lookup::field_missing:
        break;
    }
    ell_pubkey work;
    work.id = id;
    if (!pubkey_from_record(work, fields, failed))
        return 0;
    // The record carries no neutral flag, so it is set here, before loaded_point_usable looks at
    // the point.
    work.a.neutral = 0;
    ellipdomain dom;
    if (!find_domain(work.domname, dom))
        return 0;
    if (!loaded_point_usable(work.a, dom))
        return 0;
    target.assign(&work);
    return 1;
}

int load_privkey_by_id(ell_privkey& target, const wxString& id)
{
    std::vector<std::string> fields;
    int failed = -1;
    const record_lookup got = look_up_record(key_list::private_keys, privkey_by_id_reader, id, fields, failed);
    if (got == record_lookup::not_unlocked || got == record_lookup::not_found) {
        throwmsg(translated("Private Key not found/File read Error!"), 3);
        return 0;
    }
    wxString name;
    wxString domain_name;
    longnumber d(8);
    if (!privkey_from_record(fields, failed, "Domain read Error!", name, domain_name, d))
        return 0;
    ellipdomain dom;
    if (!find_domain(domain_name, dom)) {
        d.clear();
        return 0;
    }
    // Marked secret before set() hands over the deciphered d, so the mark is already in place when
    // the number arrives.
    target.d.set_secret();
    target.set(d, dom.name, id, name);
    target.d.setsize(1);
    d.clear();
    throwmsg(translated("new private key accepted."), 2);
    return 1;
}

bool loaded_point_usable(const ellpoint& point, ellipdomain& dom)
{
    switch (public_point_check(point, dom)) {
    case public_point_fault::none:
        return true;
    case public_point_fault::off_curve:
        captioned_box(translated("Message"),
                      translated("key is incompatible with own domain!?!\n will not load!\nresetting to last valid key"));
        return false;
    case public_point_fault::neutral:
        captioned_box(translated("Message"),
                      translated("key is neutral element!?!\n will not load!\nresetting to last valid key"));
        return false;
    // Takes the remaining faults, and would take one added later, so a new kind of fault is
    // refused rather than let through.
    default:
        captioned_box(translated("Message"),
                      translated("key is no usable public key!?!\n will not load!\nresetting to last valid key"));
        return false;
    }
}
