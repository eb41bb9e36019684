// The prime search behind "Make Prime".
#include "bignum/prime_search.h"
#include "gmp_ref.h"

#include <gtest/gtest.h>

TEST(prime_search, makes_probable_primes_of_the_asked_size)
{
    // The sizes sit on both sides of the 8-bit and 64-bit boundaries.
    for (int bits : {8, 9, 63, 64, 65, 256, 521}) {
        longnumber p(8);
        ASSERT_EQ(make_probable_prime(bits, p, 20), 1);
        const mpz_class v = to_mpz(p);
        // In base 2 the size is exact, so 9 bits means a value from 256 to 511.
        EXPECT_EQ(mpz_sizeinbase(v.get_mpz_t(), 2), size_t(bits));
        EXPECT_NE(mpz_probab_prime_p(v.get_mpz_t(), 30), 0) << v.get_str(16);
    }
}

TEST(prime_search, refuses_sizes_outside_the_range)
{
    longnumber p(8);
    // The preset 9 shows that a refused call leaves its output alone.
    p.setint(9);
    EXPECT_EQ(make_probable_prime(7, p), 0);
    EXPECT_EQ(make_probable_prime(4097, p), 0);
    EXPECT_EQ(make_probable_prime(-5, p), 0);
    EXPECT_EQ(to_mpz(p), 9);
}
