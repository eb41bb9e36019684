/*
 * Builds a throwaway secrets folder for tests: four key lists are written as plaintext, locked
 * under one test key, and the session is marked as logged in. The constructor points the global
 * secrets_dir and session_key at this store, so code under test finds it, and the destructor
 * resets the folder name and the login flag. Reading back goes through at_rest, which picks the
 * cipher file's name, and plain, which unlocks a copy elsewhere. store_of_keys derives the four
 * texts from private keys. Because the globals are shared, two stores must not be in use at once.
 */
#include "tests/keystore/store_fixture.h"

#include "bignum/longnumber.h"
#include "ecc/keys/keyrecords.h"
#include "filecipher/globals.h"
#include "filecipher/lock/lock_file.h"
#include "filecipher/lock/plaintext_lock.h"
#include "filecipher/lock/unlock_file.h"
#include "keystore/globals.h"
#include "keystore/lists/list_records.h"

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>

namespace {

const char* const test_key_hex = "5a5b5c5d5e5f606162636465666768696a6b6c6d";

wxString wide(const std::string& s)
{
    return wxString::FromUTF8(s.c_str());
}

// v is taken by value because setsize alters it before the conversion, while store_of_keys passes
// members of const keys.
std::string hex_text(longnumber v)
{
    wxString out;
    v.setsize(1);
    v.to_hex(out, 0);
    return out.utf8_string();
}

} // namespace

key_store::key_store(const std::string& private_names, const std::string& private_keys,
                     const std::string& public_names, const std::string& public_keys, bool older_public)
{
    secrets_dir = wide(dir.path());
    session_key.from_hex(test_key_hex);
    logged_in = 1;
    const std::pair<key_list, const std::string*> lists[] = {{key_list::private_names, &private_names},
                                                            {key_list::private_keys, &private_keys},
                                                            {key_list::public_names, &public_names},
                                                            {key_list::public_keys, &public_keys}};
    for (const auto& l : lists) {
        const std::string path = dir.file(key_list_name(l.first));
        write_bytes(path, *l.second);
        longnumber k(session_key);
        // The public key list alone has two possible forms, so older_public changes nothing for
        // the other three, which go through lock_file either way.
        if (l.first == key_list::public_keys && !older_public)
            EXPECT_TRUE(lock_plaintext(wide(path), k, "G_wrb_8y", 0));
        else
            EXPECT_TRUE(lock_file(wide(path), k, "Csqdjv_3_7", 0));
    }
}

key_store::~key_store()
{
    secrets_dir = "x_secrets";
    logged_in = 0;
}

std::string key_store::at_rest(key_list list) const
{
    // The folder is looked at on each call, so the answer follows a list that changes from "_c3"
    // to "_cph" during a test.
    return std::string(key_list_name(list)) +
           (list == key_list::public_keys && file_exists(dir.file("e_ell_Keyfile.kyf_cph")) ? "_cph" : "_c3");
}

std::string key_store::plain(key_list list) const
{
    temp_dir scratch;
    const std::string locked = at_rest(list);
    if (!file_exists(dir.file(locked)))
        return "<missing>";
    write_bytes(scratch.file(locked), cipher(list));
    const wxString path = wide(scratch.file(key_list_name(list)));
    longnumber k(8);
    // The key comes from the constant and not from session_key, so the result does not depend on
    // what a test did to the session.
    k.from_hex(test_key_hex);
    const bool ok = locked.size() > 4 && locked.substr(locked.size() - 4) == "_cph"
                        ? unlock_plaintext(path, k, "G_wrb_8y", 0, 1, 1)
                        : unlock_file(path, k, "Csqdjv_3_7", 0, 1);
    return ok ? read_bytes(scratch.file(key_list_name(list))) : "<undecipherable>";
}

std::vector<std::string> key_store::names() const
{
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.path().c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                out.push_back(n);
        }
        ::closedir(d);
    }
    // readdir promises no order; sorting lets tests compare the result with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> key_store::four_at_rest() const
{
    std::vector<std::string> out = {"e_ell_Keyfile.kyf_cph", "e_ell_knamfile.knf_c3", "ell_Keyfile.kyf_c3",
                                    "ell_knamfile.knf_c3"};
    // The mark that the public key list has had its authenticated form.
    if (file_exists(dir.file("e_ell_Keyfile.kyf_cph_seen")))
        out.insert(out.begin() + 1, "e_ell_Keyfile.kyf_cph_seen");
    return out;
}

std::unique_ptr<key_store> store_of_keys(const std::vector<const ell_privkey*>& keys)
{
    longnumber test_key(8);
    test_key.from_hex(test_key_hex);
    std::string names, records, pub_names, pubs;
    for (const ell_privkey* k : keys) {
        // Enciphering works in place, so it is done on a copy and the caller's key stays usable.
        longnumber hidden(k->d);
        EXPECT_TRUE(hidden.lonu_encipher(test_key, "Csqdjv_3_7"));
        const std::string id = k->id.utf8_string(), name = "Holder_" + id;
        names += name_line_canonical(id, name);
        records += private_record_canonical(id, name, k->domname.utf8_string(), hex_text(hidden));
        pub_names += name_line_canonical("pub_" + id, name);
        pubs += public_record_canonical("pub_" + id, name, k->domname.utf8_string(), hex_text(k->a.x),
                                        hex_text(k->a.y));
    }
    return std::unique_ptr<key_store>(new key_store(names, records, pub_names, pubs));
}
