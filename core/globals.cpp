/*
 * Holds the process-wide message switch, set from the start until something clears it.
 */
#include "core/globals.h"

unsigned char gui_mode = 1;
