/*
 * Defines secret_files_locked, set from program start until something clears it.
 */
#include "session/session_switches.h"

unsigned char secret_files_locked = 1;
