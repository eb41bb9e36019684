#include "keystore/public_list_edit.h"

#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "keystore/kid_usage.h"
#include "keystore/lists/list_access.h"
#include "keystore/lists/list_records.h"
#include "keystore/pell_file.h"

#include <string>

namespace {

wxString decoded(const std::string& token)
{
    return wxString::FromUTF8(token.data(), token.size());
}

// The token as a number, back in the number's own hex form.
bool normalised_hex(const std::string& token, wxString& out)
{
    longnumber n(8);
    if (!n.from_hex(decoded(token)))
        return false;
    n.setsize(1);
    return n.to_hex(out, 0) != 0;
}

int first_of(const std::vector<stored_public_key>& keys, const wxString& id)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

bool to_pubkey(const stored_public_key& k, ell_pubkey& out)
{
    ell_pubkey work;
    work.id = k.id;
    work.name = k.name;
    work.domname = k.domain;
    if (!work.a.x.from_hex(k.ax) || !work.a.y.from_hex(k.ay))
        return false;
    work.a.x.setsize(1);
    work.a.x.makeroom(4);
    work.a.y.setsize(1);
    work.a.y.makeroom(4);
    work.a.neutral = 0;
    out.assign(&work);
    return true;
}

// The manager's read of the whole list: its own message when it fails.
bool read_list(std::vector<stored_public_key>& keys)
{
    if (setkylist(keys))
        return true;
    throwmsg(translated("error, could not read keylist"), 4);
    return false;
}

} // namespace

bool setkylist(std::vector<stored_public_key>& out)
{
    out.clear();
    key_list_reading reading(key_list::public_keys);
    if (!reading.ok())
        return false;
    std::vector<std::vector<std::string>> records;
    int failed = 0;
    if (!read_all_records(reading.file(), public_list_reader, records, &failed)) {
        static const char* const read_errors[] = {"Name read Error!", "Domain read Error!", "Pubkey Ax read Error!",
                                                  "Pubkey Ay read Error!"};
        newsbox(translated(read_errors[failed >= 0 && failed < 4 ? failed : 0]));
        return false;
    }
    static const char* const number_errors[] = {"error reading Ax", "error reading Ay"};
    for (const auto& r : records) {
        stored_public_key k;
        k.id = decoded(r[0]);
        k.name = decoded(r[1]);
        k.domain = decoded(r[2]);
        for (int i = 0; i < 2; ++i) {
            if (!normalised_hex(r[3 + i], i == 0 ? k.ax : k.ay)) {
                newsbox(translated(number_errors[i]));
                out.clear();
                return false;
            }
        }
        out.push_back(k);
    }
    return true;
}

bool store_kylist(const std::vector<stored_public_key>& keys)
{
    return rewrite_public_lists(keys);
}

int move_public_key(const wxString& id, list_move how)
{
    std::vector<stored_public_key> keys;
    if (!read_list(keys))
        return 0;
    if (keys.size() < 2)
        return 0;
    const int at = first_of(keys, id);
    if (at < 0) {
        newsbox(translated("Error, Name not found???"));
        return 0;
    }
    const int last = static_cast<int>(keys.size()) - 1;
    const bool upward = how == list_move::up || how == list_move::top;
    if (upward && at == 0) {
        newsbox(translated("Already on top\ndo nothing"));
        return 0;
    }
    if (!upward && at == last) {
        newsbox(translated("Already on bottom\ndo nothing"));
        return 0;
    }
    const stored_public_key moved = keys[at];
    switch (how) {
    case list_move::up:
        std::swap(keys[at], keys[at - 1]);
        break;
    case list_move::down:
        std::swap(keys[at], keys[at + 1]);
        break;
    case list_move::top:
        keys.erase(keys.begin() + at);
        keys.insert(keys.begin(), moved);
        break;
    case list_move::bottom:
        keys.erase(keys.begin() + at);
        keys.push_back(moved);
        break;
    }
    return store_kylist(keys) ? 1 : 0;
}

int delete_public_key(const wxString& id)
{
    std::vector<stored_public_key> keys;
    if (!read_list(keys))
        return 0;
    const int at = first_of(keys, id);
    if (at < 0) {
        newsbox(translated("Error, Name not found???"));
        return 0;
    }
    keys.erase(keys.begin() + at);
    if (!store_kylist(keys))
        return 0;
    if (cur_pubkey.id == id) {
        bool replaced = false;
        for (const stored_public_key& k : keys) {
            if (k.id != id) {
                replaced = to_pubkey(k, cur_pubkey);
                break;
            }
        }
        if (!replaced)
            throwmsg(translated("warning messed up default key :-/"), 5);
    }
    return 1;
}

int find_public_key(const wxString& id, stored_public_key& out)
{
    std::vector<stored_public_key> keys;
    if (!read_list(keys))
        return 0;
    const int at = first_of(keys, id);
    if (at < 0) {
        newsbox(translated("Error, Name not found???"));
        return 0;
    }
    out = keys[at];
    return 1;
}

int export_public_key(const wxString& id, const wxString& path)
{
    if (path.empty())
        return 0; // a cancelled chooser says nothing
    if (path.length() > pell_write_path_limit) {
        throwmsg(translated("more than 800 byte Filename! Are you nuts?\naborting."), 5);
        return 0;
    }
    stored_public_key k;
    if (!find_public_key(id, k))
        return 0;
    ell_pubkey key;
    if (!to_pubkey(k, key))
        return 0;
    if (!export_stored_pubkey(key, path))
        return 0;
    throwmsg(translated("Public key exported to \n\n") + path, 5);
    return 1;
}

int import_public_pell(const wxString& path)
{
    if (path.empty()) {
        captioned_box(translated("Message"), translated("importfile doesn't exist!\nDo nothing!"));
        return 0;
    }
    ell_pubkey key;
    if (!load_pell(key, path)) {
        captioned_box(translated("Message"), translated("invalid importfile\nDo nothing!"));
        return 0;
    }
    key.a.neutral = 0;
    ellipdomain dom;
    if (key.domname == cur_domain.name) {
        dom.assign(cur_domain);
    } else if (domain_list.get_by_name(dom, key.domname) < 0) {
        captioned_box(translated("Message"), translated("claimed key domain is not known\n will not load!"));
        return 0;
    }
    // Checked as read (the curve test would reduce a coordinate in place);
    // accept below names every other refusal.
    if (public_point_check(key.a, dom) == public_point_fault::off_curve) {
        captioned_box(translated("Message"), translated("key is incompatible with claimed domain\n will not load!"));
        return 0;
    }
    if (!key.accept(true)) {
        throwmsg(translated("invalid public key"), 2);
        return 0;
    }
    wxString id = key.id;
    if (!kid_free_pub(id, 0)) {
        newsbox(key.id + translated("\nThis key ID is already in use for a Public Key\n Please use other ID!"));
        return 0;
    }
    if (!kid_free_priv(id, 0)) {
        throwmsg(key.id + translated("\nThis key ID is already used for a Private Key\nIf this is the corresponding "
                                     "Public Part-> derive in \"make new key\" dialog\nElse use other ID!\n Nothing "
                                     "done here!"),
                 20);
        return 0;
    }
    wxString ax, ay;
    key.a.x.to_hex(ax, 0);
    key.a.y.to_hex(ay, 0);
    return append_public_key(key.id, key.name, key.domname, ax, ay) ? 1 : 0;
}
