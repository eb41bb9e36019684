/*
 * Fills a buffer from the shared random pool piece by piece and gives up with false at the first
 * piece the pool refuses.
 */
#include "ecc/rsa/rsa_random.h"

#include "bignum/globals.h"
#include "bignum/randpool.h"

bool rsa_random_bytes(unsigned char* out, size_t count)
{
    while (count) {
        // Larger counts are split so that n fits an int.
        const int n = count > (1u << 30) ? (1 << 30) : (int)count;
        if (!random_pool.fill_bytes(n, out))
            return false; // the pool could not be primed
        out += n;
        count -= (size_t)n;
    }
    return true;
}
