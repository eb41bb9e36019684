/*
 * Draws scalars by masking random bytes to the bound's bit length and redrawing until the value is
 * non-zero and below the bound.
 */
#include "ecc/curve/ecc_random.h"

#include "bignum/globals.h"
#include "bignum/randpool.h"
#include "core/secure_memory.h"

int random_scalar(longnumber& k, const longnumber& bound)
{
    uint32_t n = bound.capacity;
    while (n && !bound.digits[n - 1])
        --n;
    if (n == 0 || (n == 1 && bound.digits[0] < 2))
        return 0;
    int top = 7;
    while (!(bound.digits[n - 1] >> top))
        --top;
    // With a top byte of 0x1A, top ends at 4 and the mask is 0x1F.
    const unsigned char top_mask = (unsigned char)((2u << top) - 1);
    secure_bytes draw(n);
    k.set_secret(true);
    for (;;) {
        if (!random_pool.fill_bytes(int(n), draw.data()))
            return 0;
        draw[n - 1] &= top_mask; // as many bits as the bound has
        k.from_bytes(draw.data(), int(n));
        k.setsize(1);
        if (k.len != 0 && k.compare(bound) < 0)
            return 1;
    }
}
