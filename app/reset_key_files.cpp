/*
 * Has missing key lists blanked under session_key and reports success unconditionally.
 */
#include "app/reset_key_files.h"

#include "keystore/globals.h"
#include "session/first_run.h"
#include "session/session_state.h"

bool reset_missing_key_files()
{
    blank_missing_lists(session_key);
    return true;
}
