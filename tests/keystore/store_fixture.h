#pragma once
// A secrets folder holding the four key lists locked under a test key, the
// session logged in; restored to the start-up state afterwards.
#include "keystore/lists/list_access.h"
#include "tests/support/test_util.h"

#include <memory>
#include <string>
#include <vector>

class ell_privkey;

struct key_store {
    temp_dir dir;
    // older_public: the public key list in its older "_c3" form.
    key_store(const std::string& private_names, const std::string& private_keys, const std::string& public_names,
              const std::string& public_keys, bool older_public = false);
    ~key_store();

    std::string at_rest(key_list list) const; // the cipher file's name
    std::string cipher(key_list list) const { return read_bytes(dir.file(at_rest(list))); }
    // The plaintext, deciphered from a copy of the cipher in another folder.
    std::string plain(key_list list) const;
    // Every name in the folder, sorted.
    std::vector<std::string> names() const;
    std::vector<std::string> four_at_rest() const;
};

// A store as a first run leaves it for these keys, before any settings: each
// private key under its ID with the holder "Holder_<ID>", its public half
// under "pub_<ID>", in the order given.
std::unique_ptr<key_store> store_of_keys(const std::vector<const ell_privkey*>& keys);
