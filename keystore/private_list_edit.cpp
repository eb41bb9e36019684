#include "keystore/private_list_edit.h"

#include "core/messages.h"
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "ecc/keys/keyrecords.h"
#include "keystore/key_fields.h"
#include "keystore/kid_usage.h"
#include "keystore/lists/list_access.h"
#include "keystore/lists/list_records.h"
#include "keystore/lists/list_store.h"

#include <string>
#include <vector>

namespace {

wxString decoded(const std::string& token)
{
    return wxString::FromUTF8(token.data(), token.size());
}

void wipe_records(std::vector<std::vector<std::string>>& records)
{
    for (auto& r : records) {
        for (std::string& f : r)
            wipe_bytes(f);
    }
    records.clear();
}

// The whole private key list; false after a message.
bool read_private_list(std::vector<stored_private_key>& out)
{
    out.clear();
    key_list_reading reading(key_list::private_keys);
    if (!reading.ok()) {
        newsbox(translated("File read Error!"));
        return false;
    }
    std::vector<std::vector<std::string>> records;
    int failed = 0;
    if (!read_all_records(reading.file(), private_list_reader, records, &failed)) {
        static const char* const read_errors[] = {"Name read Error!", "Domain read Error!",
                                                  "Private Key d: read Error!"};
        newsbox(translated(read_errors[failed >= 0 && failed < 3 ? failed : 0]));
        return false;
    }
    for (const auto& r : records) {
        stored_private_key k;
        k.id = decoded(r[0]);
        k.name = decoded(r[1]);
        k.domain = decoded(r[2]);
        // d stays as stored (enciphered under the session key), only normalised.
        longnumber d(8);
        d.set_secret();
        if (!d.from_hex(decoded(r[3]))) {
            d.clear();
            wipe_records(records);
            out.clear();
            newsbox(translated("error reading Key d"));
            return false;
        }
        d.setsize(1);
        d.to_hex(k.d, 0);
        d.clear();
        out.push_back(k);
    }
    wipe_records(records);
    return true;
}

} // namespace

int delete_private_key(const wxString& id)
{
    std::vector<stored_private_key> keys;
    if (!read_private_list(keys))
        return 0;
    size_t at = 0;
    while (at < keys.size() && keys[at].id != id)
        ++at;
    if (at == keys.size()) {
        newsbox(translated("Error, Name not found???"));
        return 0;
    }
    keys.erase(keys.begin() + long(at));
    return rewrite_private_lists(keys) ? 1 : 0;
}

int save_public_key(ell_pubkey& working, const wxString& id, const wxString& name, const wxString& domain,
                    const wxString& ax, const wxString& ay)
{
    working.id = blanks_to_underscores(id);
    working.name = blanks_to_underscores(name);
    working.domname = blanks_to_underscores(domain);
    // A field that does not parse would leave the record's old coordinate
    // in place: a key the user never typed. Refused like a bad point.
    const bool parsed_x = working.a.x.from_hex(ax);
    const bool parsed_y = working.a.y.from_hex(ay);
    const bool parsed = parsed_x && parsed_y;
    working.a.x.setsize(1);
    working.a.x.makeroom(4);
    working.a.y.setsize(1);
    working.a.y.makeroom(4);
    working.a.neutral = 0;
    if (!parsed || !working.accept(true)) {
        throwmsg(translated("invalid public key"), 2);
        return 0;
    }
    wxString copy = working.id;
    if (!kid_free_pub(copy, 0)) {
        newsbox(working.id + translated("\nThis key ID is already in use for a Public Key\n Please use other ID!"));
        return 0;
    }
    copy = working.id;
    if (!kid_free_priv(copy, 0)) {
        throwmsg(working.id + translated("\nThis key ID is already used for a Private Key\nIf this is the "
                                         "corresponding Public Part-> derive in \"make new key\" dialog\nElse use "
                                         "other ID!\n Nothing done here!"),
                 20);
        return 0;
    }
    wxString xh, yh;
    longnumber x(working.a.x), y(working.a.y);
    x.to_hex(xh, 0);
    y.to_hex(yh, 0);
    if (!append_public_key(working.id, working.name, working.domname, xh, yh))
        return 0;
    newsbox(translated("public key saved to \nprotected internal storage!"));
    return 1;
}
