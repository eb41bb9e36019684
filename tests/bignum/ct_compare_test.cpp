// The constant-time comparisons of secret numbers against compare(): the
// same answers whatever the two buffers' capacities, a difference found at
// every byte position.
#include "bignum/ct_compare.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

longnumber with_bytes(const std::vector<unsigned char>& bytes, uint32_t capacity)
{
    longnumber n(capacity);
    for (size_t i = 0; i < bytes.size() && i < capacity; ++i)
        n.digits[i] = bytes[i];
    n.setsize(1);
    return n;
}

} // namespace

TEST(ConstantTimeCompare, EqualAndUnequalAtEveryBytePosition)
{
    std::mt19937 gen(7);
    for (uint32_t n : {1u, 20u, 48u, 64u, 512u}) {
        std::vector<unsigned char> v(n);
        for (auto& b : v)
            b = (unsigned char)(gen() | 1);
        // The same value in buffers of other sizes (zeros above it).
        for (uint32_t extra : {0u, 1u, 9u}) {
            const longnumber a = with_bytes(v, n), b = with_bytes(v, n + extra);
            EXPECT_TRUE(ct_equal(a, b)) << n << "+" << extra;
            EXPECT_TRUE(ct_equal(b, a)) << n << "+" << extra;
            EXPECT_FALSE(ct_below(a, b));
            for (uint32_t at = 0; at < n + extra; ++at) {
                longnumber c(b);
                c.digits[at] ^= 0x40;
                c.setsize(1);
                EXPECT_FALSE(ct_equal(a, c)) << n << "+" << extra << " at " << at;
                EXPECT_FALSE(ct_equal(c, a)) << n << "+" << extra << " at " << at;
                EXPECT_EQ(ct_below(a, c), a.compare(c) < 0) << n << " at " << at;
                EXPECT_EQ(ct_below(c, a), c.compare(a) < 0) << n << " at " << at;
            }
        }
    }
    longnumber zero(4), other_zero(32);
    EXPECT_TRUE(ct_equal(zero, other_zero));
    EXPECT_FALSE(ct_below(zero, other_zero));
}
