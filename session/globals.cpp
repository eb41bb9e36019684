/*
 * Defines the session's process-wide values in their starting state; both big numbers are marked
 * secret as they are constructed.
 */
#include "session/globals.h"

namespace {

longnumber secret_number()
{
    longnumber n(8);
    n.set_secret();
    return n;
}

} // namespace

int32_t last_activity_time = 0;
unsigned char quit_requested = 0;
longnumber login_salt = secret_number();
int32_t stretchfactor = 1;
longnumber scratch_longnumber = secret_number();

unsigned char local_mode = 1;
int default_hash_index = -1;
