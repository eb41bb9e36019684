/*
 * Keeps each idle period in a function-local static, returned by reference so assignments last.
 */
#include "signing/dialogs/signing_seams.h"

int& signing_idle_period()
{
    static int period = 6000;
    return period;
}

int& timestamp_idle_period()
{
    static int period = 30000;
    return period;
}
