// Scalars for point multiplication: a longnumber as 64-bit limbs, and its
// signed-binary split into plus and minus bits.
#include "ecc/curve/mult_engine.h"

#include <cstring>

namespace ecc_detail {

uint32_t significant_bytes(const longnumber& v)
{
    uint32_t n = v.capacity;
    while (n && !v.digits[n - 1])
        --n;
    return n;
}

scalar_bits scalar_limbs(const longnumber& v)
{
    const uint32_t bytes = significant_bytes(v);
    scalar_bits limbs((bytes + 7) / 8 + 1, 0);
    std::memcpy(limbs.data(), v.digits, bytes);
    return limbs;
}

namespace {

void set_bit(scalar_bits& v, int i)
{
    v[size_t(i) >> 6] |= uint64_t(1) << (i & 63);
}

void clear_bit(scalar_bits& v, int i)
{
    v[size_t(i) >> 6] &= ~(uint64_t(1) << (i & 63));
}

int top_bit(const scalar_bits& v)
{
    for (size_t i = v.size(); i-- > 0;) {
        if (v[i])
            return int(i * 64) + 63 - __builtin_clzll(v[i]);
    }
    return -1;
}

} // namespace

void split_signed_binary(const longnumber& k, int t, split_scalar& out)
{
    // Room for bits up to t + 3, so that the look-ahead reads zeros above the top.
    const size_t limbs = size_t(t + 3) / 64 + 1;
    scalar_bits bits = scalar_limbs(k);
    bits.resize(limbs, 0);
    out.plus = bits;
    out.minus.assign(limbs, 0);
    int low = 0;
    while (!limb_bit(bits, low))
        ++low;
    bool run = false;
    for (int i = low; i <= t + 1; ++i) {
        const int b0 = limb_bit(bits, i), b1 = limb_bit(bits, i + 1), b2 = limb_bit(bits, i + 2);
        if (!run) {
            if (b0 && b1 && b2) {
                clear_bit(out.plus, i);
                set_bit(out.minus, i);
                run = true;
            }
        } else if (b0) {
            clear_bit(out.plus, i);
        } else if (b1 && b2) {
            set_bit(out.minus, i); // a single zero between two runs
        } else {
            set_bit(out.plus, i);
            run = false;
        }
    }
    out.mask.resize(limbs);
    for (size_t i = 0; i < limbs; ++i)
        out.mask[i] = out.plus[i] | out.minus[i];
    const int tp = top_bit(out.plus), tm = top_bit(out.minus);
    out.rounds_top = tp > tm ? tp : tm;
}

} // namespace ecc_detail
