#pragma once
// The recipient's side for the encipher tests: a key pair, and a decipherment
// built only from the format layer, ecc's decap_file and the file-cipher
// readers, so that what the writer made is read back independently.
#include "bignum/longnumber.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/keys/keyrecords.h"

#include <string>

struct test_recipient {
    longnumber d;
    ell_pubkey pub;
};
// A fresh key pair on dom with that ID.
test_recipient make_recipient(const ellipdomain& dom, const wxString& id);

struct test_restore {
    bool ok = false;
    std::string why;          // what failed
    std::string header;       // the plaintext header (decapped when capped)
    size_t body_offset = 0;   // where the body starts
    std::string name;         // the restored file's bare name
    std::string bytes;        // its bytes
};
// cap_key: empty for an uncapped file, else "intrinsic" or the password.
// key_override: a body key to use instead of the one from d (least significant first).
test_restore restore_for_test(const std::string& cipher_path, const test_recipient& who, ellipdomain dom,
                              const std::string& cap_key = std::string(), bool legacy = false,
                              const std::string* key_override = nullptr);

// Logs a session in for the guard; undone by the destructor.
struct armed_session {
    armed_session();
    ~armed_session();
};
