#pragma once
// A secrets folder for the recoding tests: two private and two public keys in
// the key store's two-line record layout, locked under K1, and a domain list
// with its MAC under K1. The "_cph" form is played by a stand-in over
// lock_file (see recode_fixture.cpp), so that these tests do not depend on
// the header cipher's own.
#include "bignum/longnumber.h"

#include <map>
#include <string>
#include <vector>

#include "tests/support/test_util.h"

struct fixture_key {
    std::string id, name, domain;
    const char* scalar_hex;
};

class recode_fixture {
public:
    // older_public: the public key list in the older "_c3" form.
    explicit recode_fixture(bool older_public = false, bool empty_lists = false);
    ~recode_fixture();

    longnumber k1{8}, k2{8}, k3{8};
    temp_dir dir;
    std::string list_path;  // ellipse_list.els
    std::vector<fixture_key> private_keys;
    std::string private_list_text;

    // Every file of the folder with its bytes (folders marked "<dir>").
    std::map<std::string, std::string> snapshot() const;
    bool has_staging_folder() const;

    // The plaintext of a list unlocked under key (from a scratch copy; the
    // folder is not touched); false when it does not unlock.
    bool read_list(const std::string& name, const longnumber& key, std::string& out) const;
    // Locks a plaintext as the list `name` under key in its at-rest form.
    void lock_list(const std::string& name, const std::string& text, const longnumber& key,
                   bool older_form = false);
    bool mac_verifies(const longnumber& key) const;
};

