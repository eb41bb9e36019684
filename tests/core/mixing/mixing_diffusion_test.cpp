// Diffusion: flipping one input bit must change close to half of the output
// bits, on average, for every transform with the parameters its callers pass.
#include "tests/core/mixing/mixing_cases.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Enough flipped bits per length for a stable average, few enough to stay fast.
int trials_for(int n)
{
    return n <= 2 ? 200 : n <= 17 ? 60 : n <= 128 ? 16 : n <= 512 ? 6 : 2;
}

double flipped_percent(const mixing_case& c, int n, std::mt19937& rng)
{
    long long flipped = 0, total = 0;
    for (int t = 0; t < trials_for(n); ++t) {
        bytes a(static_cast<size_t>(n));
        for (unsigned char& x : a)
            x = static_cast<unsigned char>(rng());
        bytes b = a;
        const unsigned bit = rng() % (8u * static_cast<unsigned>(n));
        b[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
        if (!c.run(a.data(), n) || !c.run(b.data(), n))
            return -1;
        for (size_t i = 0; i < a.size(); ++i)
            flipped += __builtin_popcount(a[i] ^ b[i]);
        total += 8 * n;
    }
    return 100.0 * static_cast<double>(flipped) / static_cast<double>(total);
}

} // namespace

TEST(mixing_diffusion, half_the_bits_change)
{
    std::mt19937 rng(20240613);
    for (const mixing_case& c : mixing_cases()) {
        if (!c.full_diffusion)
            continue;
        for (int len : {2, 17, 128, 512, 4096}) {
            int n = c.even_only && len % 2 ? len + 1 : len;
            n = n < c.min_len ? c.min_len : n;
            const double p = flipped_percent(c, n, rng);
            EXPECT_GE(p, 45.0) << c.name << " @" << n;
            EXPECT_LE(p, 55.0) << c.name << " @" << n;
        }
    }
}
