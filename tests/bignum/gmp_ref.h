#pragma once
// Test-only bridge between longnumber and GMP, the reference for every result.
#include "bignum/longnumber.h"

#include <gmpxx.h>
#include <random>
#include <string>
#include <vector>

inline mpz_class to_mpz(const longnumber& x)
{
    mpz_class r;
    uint32_t n = x.capacity;
    while (n && x.digits[n - 1] == 0)
        --n;
    mpz_import(r.get_mpz_t(), n, -1, 1, 0, 0, x.digits);
    return r;
}

// A longnumber holding v, with `room` spare bytes above its length.
inline longnumber from_mpz(const mpz_class& v, uint32_t room = 4)
{
    size_t n = 0;
    std::vector<unsigned char> bytes((mpz_sizeinbase(v.get_mpz_t(), 2) + 7) / 8 + 1);
    mpz_export(bytes.data(), &n, -1, 1, 0, 0, v.get_mpz_t());
    longnumber x(uint32_t(n + room));
    for (size_t i = 0; i < n; ++i)
        x.digits[i] = bytes[i];
    x.setsize(1);
    return x;
}

// Random operands: uniform bits, plus patterns that stress carries.
class operand_source {
public:
    explicit operand_source(uint64_t seed) : rng_(seed) {}

    uint64_t word() { return rng_(); }
    int below(int n) { return int(rng_() % uint64_t(n)); }

    mpz_class bits(int nbits)
    {
        if (nbits <= 0)
            return 0;
        mpz_class r = 0;
        const int kind = below(8);
        for (int i = 0; i < nbits; i += 64) {
            uint64_t w = rng_();
            if (kind == 0)
                w = ~uint64_t(0);
            else if (kind == 1)
                w = (rng_() & 7) == 0 ? rng_() : 0;
            else if (kind == 2)
                w = (rng_() & 1) ? ~uint64_t(0) : 0;
            mpz_class piece;
            mpz_import(piece.get_mpz_t(), 1, -1, 8, 0, 0, &w);
            r = (r << 64) | piece;
        }
        r >>= (((nbits + 63) / 64) * 64 - nbits);
        mpz_setbit(r.get_mpz_t(), nbits - 1); // exactly nbits bits
        return r;
    }

    // A random size from 1 to max_bits, small sizes and word edges favoured.
    int size(int max_bits = 4096)
    {
        const int k = below(4);
        if (k == 0)
            return 1 + below(130);
        if (k == 1) {
            const int w = 64 * (1 + below(max_bits / 64));
            return w - below(2);
        }
        return 1 + below(max_bits);
    }

private:
    std::mt19937_64 rng_;
};
