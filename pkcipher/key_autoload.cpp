/*
 * Loads the private key a header names, asking the name list first so that an unlisted key is told
 * apart from a listed one that fails to load.
 */
#include "pkcipher/key_autoload.h"

#include "core/messages.h"
#include "core/translate.h"
#include "keystore/load_by_id.h"

autoload_result autoload_key(decipher_state& s)
{
    if (private_id_stored(s.header_kid) == 1) {
        if (load_private_key(s, s.header_kid))
            return autoload_result::loaded;
        newsbox(translated("could not load private key :-("));
        return autoload_result::load_failed;
    }
    newsbox(translated("private_key_id: ") + s.header_kid +
            translated(" not in store! no autoload\n must guess and load decipher key later on!"));
    return autoload_result::not_stored;
}
