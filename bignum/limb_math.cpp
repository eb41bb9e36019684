// Limb kernels: the word-level arithmetic under longnumber.
#include "bignum/limb_math.h"

#include <cstdlib>

#include "core/secure_memory.h"

namespace lnum {

uint32_t scan_len(const unsigned char* p, uint32_t n)
{
    if (!p)
        return 0;
    // Word steps over the zero top, then bytes.
    while (n >= 8) {
        u64 w;
        std::memcpy(&w, p + n - 8, 8);
        if (w)
            break;
        n -= 8;
    }
    while (n && p[n - 1] == 0)
        --n;
    return n;
}

int32_t top_bit_of(const unsigned char* p, uint32_t n)
{
    if (n == 0)
        return -1;
    return int32_t((n - 1) * 8 + 31 - __builtin_clz(unsigned(p[n - 1])));
}

int compare_bytes(const unsigned char* a, const unsigned char* b, uint32_t n)
{
    while (n >= 8) {
        u64 x, y;
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        if (x != y)
            return x < y ? -1 : 1;
        n -= 8;
    }
    while (n) {
        --n;
        if (a[n] != b[n])
            return a[n] < b[n] ? -1 : 1;
    }
    return 0;
}

} // namespace lnum
