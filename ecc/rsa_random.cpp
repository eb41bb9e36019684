#include "ecc/rsa_random.h"

#include <sys/random.h>

// Interim source until the random pool is in the build.
void rsa_random_bytes(unsigned char* out, size_t count)
{
    while (count) {
        const ssize_t got = getrandom(out, count, 0);
        if (got <= 0)
            continue;
        out += got;
        count -= (size_t)got;
    }
}
