// Bits and plain arithmetic against GMP.
#include "bignum/longnumber.h"
#include "gmp_ref.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

// Compares longnumber with GMP: each test draws numbers from a seeded operand_source, does the
// same operation on both sides and compares the results through from_mpz and to_mpz. Edge cases
// such as zero, a full buffer or a number combined with itself are written out by hand. The fixed
// seeds make a failure repeatable.
TEST(arith, bits_match_gmp)
{
    operand_source src(0xb175);
    for (int i = 0; i < 300; ++i) {
        const mpz_class v = i == 0 ? mpz_class(0) : src.bits(src.size());
        longnumber x = from_mpz(v);
        const int top = v == 0 ? -1 : int(mpz_sizeinbase(v.get_mpz_t(), 2)) - 1;
        ASSERT_EQ(x.topbit(), top);
        ASSERT_EQ(x.bitcount(), top);
        for (int k = 0; k < 20; ++k) {
            const int bit = src.below(top + 70);
            ASSERT_EQ(x.testbit(bit), mpz_tstbit(v.get_mpz_t(), bit));
        }
        ASSERT_EQ(x.is_3mod4(), v % 4 == 3 ? 1 : 0);
    }
    EXPECT_EQ(longnumber(4).testbit(-1), 0);
}

TEST(arith, shifts_and_products_match_gmp)
{
    operand_source src(0x51f7);
    for (int i = 0; i < 300; ++i) {
        const mpz_class a = src.bits(src.size()), b = src.bits(src.size());
        const int n = src.below(300);
        longnumber x = from_mpz(a, 0);
        x.shiftbits(n);
        ASSERT_EQ(to_mpz(x), mpz_class(a << n));
        // Undoes the left shift and drops three more bits, which leaves a >> 3.
        x.shiftbits(-n - 3);
        ASSERT_EQ(to_mpz(x), mpz_class(a >> 3));
        longnumber y = from_mpz(a, 0);
        y.shiftleft1();
        ASSERT_EQ(to_mpz(y), mpz_class(a * 2));
        longnumber z = from_mpz(a, 0);
        z.squeeze(from_mpz(b));
        ASSERT_EQ(to_mpz(z), mpz_class(a * b));
        // The argument is the number being changed, so squaring in place must not read digits
        // already overwritten.
        z.squeeze(z);
        ASSERT_EQ(to_mpz(z), mpz_class(a * b * a * b));
    }
    longnumber small = from_mpz(5);
    small.shiftbits(-100);
    EXPECT_EQ(to_mpz(small), 0);
}

TEST(arith, increment_and_decrement_carry_through_the_buffer)
{
    longnumber x(4);
    // The value is 0xffffff in a buffer of four bytes, so the carry runs through three bytes into
    // the last one.
    x.digits[0] = x.digits[1] = x.digits[2] = 0xff;
    x.setsize(1);
    EXPECT_EQ(x.increment(), 1);
    EXPECT_EQ(to_mpz(x), 0x1000000);
    EXPECT_EQ(x.len, 4u);
    EXPECT_EQ(x.decrement(), 1);
    EXPECT_EQ(to_mpz(x), 0xffffff);
    EXPECT_EQ(x.len, 3u);
    x.fill(0xff);
    {
        stdout_capture out;
        EXPECT_EQ(x.increment(), 0);
        EXPECT_EQ(out.text(), "increment ERROR");
    }
    longnumber zero(4);
    {
        stdout_capture out;
        EXPECT_EQ(zero.decrement(), 0);
        EXPECT_EQ(out.text(), "decrementERROR");
    }
    EXPECT_EQ(to_mpz(zero), 0);
    operand_source src(0x11c);
    for (int i = 0; i < 100; ++i) {
        const mpz_class v = src.bits(src.size(300));
        longnumber a = from_mpz(v);
        a.increment();
        ASSERT_EQ(to_mpz(a), mpz_class(v + 1));
        a.decrement();
        a.decrement();
        ASSERT_EQ(to_mpz(a), mpz_class(v - 1));
        // GMP reports one bit for zero, which would give one byte, but len is 0 there. The factor
        // handles v = 1, where v - 1 is zero.
        ASSERT_EQ(a.len, (mpz_sizeinbase(mpz_class(v - 1).get_mpz_t(), 2) + 7) / 8 * (v != 1));
    }
}

TEST(arith, append_concatenates_whole_buffers)
{
    longnumber a(3), b(2);
    a.digits[0] = 1;
    b.digits[0] = 7;
    b.digits[1] = 9;
    a.setsize(1);
    b.setsize(1);
    // The second buffer goes behind all three bytes of the first, not behind its one used byte,
    // hence the two zeros in want.
    EXPECT_EQ(a.append(b), 1);
    EXPECT_EQ(a.capacity, 5u);
    const unsigned char want[] = {1, 0, 0, 7, 9};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.digits[i], want[i]);
    EXPECT_EQ(a.len, 5u);
    a.append(a);
    EXPECT_EQ(a.capacity, 10u);
    EXPECT_EQ(a.digits[5], 1);
    EXPECT_EQ(a.digits[9], 9);
}
