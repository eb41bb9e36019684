#pragma once
// The key autoload of the decipher dialog: once a header is read, the key it
// names is loaded when the private name list holds its ID.
#include "pkcipher/decipher_state.h"

enum class autoload_result {
    loaded,      // the key is now cur_privkey
    load_failed, // listed, but did not load ("could not load private key :-(")
    not_stored,  // "private_key_id: <id> not in store! no autoload ..."
};
// The name list is read through the key-list layer (its cipher stays as it
// is); a list that cannot be read counts as not holding the ID.
autoload_result autoload_key(decipher_state& s);
