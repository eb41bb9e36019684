// longnumber bits and plain arithmetic: counting, shifting, products.
#include "bignum/limb_math.h"
#include "bignum/longnumber.h"
#include "core/messages.h"
#include "core/translate.h"

#include <cstring>

using namespace lnum;

// Rescans the whole buffer and writes the cached size, so it is not for operands shared between
// threads.
int longnumber::topbit()
{
    setsize(1);
    return top_bit;
}

// Gives the index of the highest set bit, not a count: 5 (binary 101) gives 2, and zero gives -1.
int longnumber::bitcount()
{
    return topbit();
}

int longnumber::testbit(int index) const
{
    if (index < 0)
        return 0;
    const uint32_t byte = uint32_t(index) / 8;
    // Bits above the value read as 0, whatever the capacity. Index 10, for example, means bit 2 of
    // byte 1.
    if (byte >= sig_len(*this))
        return 0;
    return (digits[byte] >> (index % 8)) & 1;
}

int longnumber::is_3mod4() const
{
    if (sig_len(*this) == 0)
        return 0;
    return (digits[0] & 3) == 3 ? 1 : 0;
}

int longnumber::increment()
{
    if (lean)
        drop_lean();
    for (uint32_t i = 0; i < capacity; ++i) {
        // A byte that wraps to 0 passes the carry on; the first one that does not ends the loop.
        if (++digits[i] != 0) {
            // The cached size changes only when the carry reaches the top byte or beyond. From
            // 0xff, byte 1 becomes 1, so len goes to 2 and top_bit to 8.
            if (size_valid && i >= len) {
                len = i + 1;
                top_bit = top_bit_of(digits, len);
            } else if (size_valid && i + 1 == len) {
                top_bit = top_bit_of(digits, len);
            }
            return 1;
        }
    }
    // The carry ran off the end: the buffer wrapped to zero.
    len = 0;
    top_bit = -1;
    size_valid = 1;
    newsbox(translated("increment ERROR"));
    return 0;
}

int longnumber::decrement()
{
    const uint32_t n = sig_len(*this);
    if (n == 0) {
        newsbox(translated("decrementERROR"));
        return 0;
    }
    if (lean)
        drop_lean();
    for (uint32_t i = 0; i < n; ++i) {
        // Tests the byte before subtracting: a 0 turns into 0xff and borrows from the next. The
        // value is not zero, so the borrow ends within n bytes.
        if (digits[i]-- != 0)
            break;
    }
    len = scan_len(digits, n);
    top_bit = top_bit_of(digits, len);
    size_valid = 1;
    return 1;
}

int longnumber::append(const longnumber& other)
{
    const uint32_t old = capacity;
    const uint32_t extra = other.capacity;
    if (extra == 0)
        return 1;
    // Copy first: other may be this number.
    limbs tmp;
    if (!tmp.reserve(limbs_for(extra)))
        return 0;
    if (other.secret || secret)
        tmp.set_wipe();
    std::memcpy(tmp.data(), other.digits, extra);
    // The new bytes start at the old capacity, not at len. Capacities 4 and 2 give 6, with other's
    // bytes at 4 and 5.
    if (!resize(old + extra, 0))
        return 0;
    std::memcpy(digits + old, tmp.data(), extra);
    if (lean)
        drop_lean();
    setsize(1);
    return 1;
}

int longnumber::shiftleft1()
{
    return shiftbits(1);
}

int longnumber::shiftbits(int n)
{
    if (n == 0)
        return 1;
    limbs a;
    const size_t an = load(*this, a);
    if (!a.ok())
        return 0;
    if (n > 0) {
        // Whole limbs and leftover bits are handled apart: n = 70 gives ls 1 and bs 6. The extra
        // top limb takes the bits shifted out.
        const size_t ls = size_t(n) / 64;
        const unsigned bs = unsigned(n % 64);
        limbs r(an + ls + 1);
        if (!r.ok())
            return 0;
        if (secret)
            r.set_wipe();
        std::memset(r.data(), 0, ls * sizeof(u64));
        r[an + ls] = lshift(r.data() + ls, a.data(), an, bs);
        return store(*this, r.data(), an + ls + 1) ? 1 : 0;
    }
    // Widened before negation, because the smallest int has no positive counterpart.
    const size_t rs = size_t(-(long long)n) / 64;
    const unsigned bs = unsigned((-(long long)n) % 64);
    if (rs >= an)
        return store(*this, a.data(), 0) ? 1 : 0;
    rshift(a.data(), a.data() + rs, an - rs, bs);
    return store(*this, a.data(), an - rs) ? 1 : 0;
}

int longnumber::squeeze(const longnumber& other)
{
    limbs a, b, r;
    const size_t an = norm(a.data(), load(*this, a));
    const size_t bn = norm(b.data(), load(other, b));
    // The product goes to its own buffer and needs at most an + bn limbs. Both operands are loaded
    // first, so other may be this number.
    if (!a.ok() || !b.ok() || !r.reserve(an + bn + 1))
        return 0;
    if (secret || other.secret)
        r.set_wipe();
    mul(r.data(), a.data(), an, b.data(), bn);
    return store(*this, r.data(), an + bn) ? 1 : 0;
}
