// The one-way developments of a number: stated constructions, edges, golden values.
#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "tests/bignum/develop_golden.h"
#include "tests/support/test_util.h"

#include <cstring>
#include <gtest/gtest.h>

using golden::number;
using golden::pattern;

namespace {

// The warning tests search for this as a substring of captured stdout, so it must match the
// printed text byte for byte, including the spaces after the line breaks.
const char* const weak = "Warning!!!\n Random Longnumber too short\n WEAK random numbers!";

// Copies count bytes starting at from, without a bounds check: the caller keeps from + count
// within the capacity.
std::vector<unsigned char> bytes_of(const longnumber& n, uint32_t from, uint32_t count)
{
    return std::vector<unsigned char>(n.digits + from, n.digits + from + count);
}

} // namespace

// The check value of the login: a 64-byte key in a 66-byte buffer, 5 rounds,
// no salt, 32 bytes out: the two-copy development of all 66 bytes, offsets 17..48.
TEST(develop_salt2, worked_example_keeps_offsets_17_to_48)
{
    auto key = pattern(64, 7);
    // A nonzero top byte makes the significant length exactly 64, whatever the pattern produced.
    key[63] |= 1;
    longnumber k = number(key, 66);
    std::vector<unsigned char> block(key);
    // The two spare zero bytes of the 66-byte buffer are part of the input, so the expected block
    // needs them too.
    block.resize(66, 0);
    ASSERT_TRUE(develop_l_simple(block.data(), 66, 5));

    ASSERT_EQ(k.develop_salt2(5, nullptr, 32, 0, 0), 1);
    EXPECT_EQ(k.capacity, 32u);
    // The output is cut from the middle: (66 - 32) / 2 = 17 bytes are dropped at each end, and
    // begin + 49 is the exclusive end.
    EXPECT_EQ(bytes_of(k, 0, 32), std::vector<unsigned char>(block.begin() + 17, block.begin() + 49));
}

// The placeholder key: 7 bytes in a 7-byte buffer make W = 32, the bytes repeated.
TEST(develop_salt2, short_key_is_repeated_up_to_the_output_length)
{
    const std::vector<unsigned char> word = {'p', 'l', 'a', 'c', 'e', 'h', 'o'};
    longnumber k = number(word, 7);
    std::vector<unsigned char> block(32);
    // 32 is four full words and four bytes more, so the block ends in "plac". The output is as
    // long as the block, so nothing is cut off.
    for (size_t i = 0; i < 32; ++i)
        block[i] = word[i % 7];
    ASSERT_TRUE(develop_l_simple(block.data(), 32, 5));
    ASSERT_EQ(k.develop_salt2(5, nullptr, 32, 0, 0), 1);
    EXPECT_EQ(bytes_of(k, 0, 32), block);
}

// With a salt: buffer, salt bytes, then both repeated and XORed up to W;
// develop_salt develops that block with develop_o (2 paths, mode 0).
TEST(develop_salt, block_is_buffer_salt_then_repeats)
{
    const auto own = pattern(10, 1);
    const auto salty = pattern(6, 2);
    longnumber v = number(own, 12); // two zero bytes above the value
    longnumber s = number(salty, 6);
    // The lengths are taken from setsize rather than assumed, because a pattern may end in a zero
    // byte and the repeats run over the significant bytes.
    const uint32_t own_len = v.setsize(1), salt_len = s.setsize(1);
    const uint32_t W = 40, out = 20;
    std::vector<unsigned char> block(W, 0);
    std::memcpy(block.data(), v.digits, 12);
    std::memcpy(block.data() + 12, s.digits, salt_len);
    // The index counts from the start of the block and does not restart after the salt. With
    // lengths 10 and 6, i = 18 combines value byte 8 with salt byte 0.
    for (uint32_t i = 12 + salt_len; i < W; ++i)
        block[i] = v.digits[i % own_len] ^ s.digits[i % salt_len];
    ASSERT_TRUE(develop_o(block.data(), int(W), 3, 2, 0));

    ASSERT_EQ(v.develop_salt(3, &s, out, W, 0), 1);
    EXPECT_EQ(bytes_of(v, 0, out),
              std::vector<unsigned char>(block.begin() + (W - out) / 2, block.begin() + (W + out) / 2));
    EXPECT_EQ(s.capacity, 6u); // the salt is only read
}

// The three candidates are capacity plus salt (10 + 4), the output length (8) and the requested
// minimum (3). The cut then starts at (14 - 8) / 2 = 3.
TEST(develop_salt, working_length_is_the_largest_of_three)
{
    // capacity + salt = 14 is the largest: the output is the middle 8 of 14.
    longnumber v = number(pattern(10, 3), 10);
    longnumber s = number(pattern(4, 4), 4);
    std::vector<unsigned char> block(14);
    std::memcpy(block.data(), v.digits, 10);
    std::memcpy(block.data() + 10, s.digits, 4);
    ASSERT_TRUE(develop_o(block.data(), 14, 2, 2, 0));
    ASSERT_EQ(v.develop_salt(2, &s, 8, 3, 0), 1);
    EXPECT_EQ(bytes_of(v, 0, 8), std::vector<unsigned char>(block.begin() + 3, block.begin() + 11));
}

// Both calls arrive at a working length of 1, the first through the capacity and the output
// length, the second through the capacity and the minimum. Each must return 0 before it touches
// the bytes or the capacity.
TEST(develop_salt, too_short_working_length_changes_nothing)
{
    longnumber v(1);
    v.digits[0] = 9;
    v.setsize(1);
    EXPECT_EQ(v.develop_salt(3, nullptr, 1, 0, 0), 0);
    EXPECT_EQ(v.develop_salt2(3, nullptr, 0, 1, 0), 0);
    EXPECT_EQ(v.digits[0], 9);
    EXPECT_EQ(v.capacity, 1u);
}

// With capacity 8 and no salt, the output length decides: 20 warns, 25 stays quiet. A short length
// is still developed and returns 1; the warning does not refuse it.
TEST(develop_salt, short_working_length_warns_when_asked)
{
    longnumber v = number(pattern(8, 5), 8);
    stdout_capture out;
    EXPECT_EQ(v.develop_salt(2, nullptr, 20, 0, 1), 1);
    EXPECT_NE(out.text().find(weak), std::string::npos);
    // A fresh number is needed, since the first call has already changed v.
    longnumber w = number(pattern(8, 5), 8);
    stdout_capture quiet;
    EXPECT_EQ(w.develop_salt(2, nullptr, 25, 0, 1), 1);
    EXPECT_EQ(quiet.text().find(weak), std::string::npos);
}

TEST(develop_lonu, develops_the_significant_bytes_in_place)
{
    auto value = pattern(30, 6);
    // The nonzero top byte fixes the length at 30, so the ten spare bytes stay outside the input
    // and must still be zero afterwards.
    value[29] = 0x80;
    longnumber v = number(value, 40);
    std::vector<unsigned char> expect(value);
    ASSERT_TRUE(develop_o(expect.data(), 30, 2, 2, 0));
    ASSERT_EQ(v.develop_lonu(2, 0), 1);
    EXPECT_EQ(bytes_of(v, 0, 30), expect);
    EXPECT_EQ(v.capacity, 40u);
    for (uint32_t i = 30; i < 40; ++i)
        EXPECT_EQ(v.digits[i], 0);
}

// Lengths 0 and 1 are refused without a warning even when one is asked for. Length 24 is the last
// that warns, 25 the first that does not, and a zero flag silences the warning at 24.
TEST(develop_lonu, edges_of_length_and_warning)
{
    struct row {
        uint32_t len;
        int warn;
        int result;
        bool warned;
    } rows[] = {{0, 1, 0, false}, {1, 1, 0, false}, {2, 1, 1, true}, {24, 1, 1, true},
                {25, 1, 1, false}, {24, 0, 1, false}};
    for (const row& r : rows) {
        auto value = pattern(r.len, r.len);
        // Sets the exact length; the guard is needed because with length 0 the index r.len - 1
        // would wrap around.
        if (r.len)
            value[r.len - 1] = 0x7f;
        // The two spare bytes show that refusal goes by the significant length: length 1 has a
        // 3-byte buffer and is still refused, by develop_lonu2 as well.
        longnumber v = number(value, r.len + 2);
        longnumber w = number(value, r.len + 2);
        stdout_capture out;
        EXPECT_EQ(v.develop_lonu(2, r.warn), r.result) << r.len;
        EXPECT_EQ(out.text().find(weak) != std::string::npos, r.warned) << r.len;
        EXPECT_EQ(w.develop_lonu2(2, 0), r.result) << r.len;
        if (!r.result) {
            EXPECT_EQ(v.compare(number(value, r.len + 2)), 0);
            EXPECT_EQ(w.compare(number(value, r.len + 2)), 0);
        }
    }
}

// develop_lonu2 reads the whole buffer: the same value in a larger buffer
// develops differently, and the result keeps the value's length.
TEST(develop_lonu2, whole_buffer_is_the_input)
{
    auto value = pattern(20, 8);
    value[19] = 0x55;
    longnumber a = number(value, 20), b = number(value, 24);
    std::vector<unsigned char> expect(value);
    // The expected input is all 24 bytes, but only the lowest 20 developed bytes are kept and the
    // four above them are cleared.
    expect.resize(24, 0);
    ASSERT_TRUE(develop_l_simple(expect.data(), 24, 3));
    ASSERT_EQ(a.develop_lonu2(3, 0), 1);
    ASSERT_EQ(b.develop_lonu2(3, 0), 1);
    EXPECT_NE(a.compare(b), 0);
    EXPECT_EQ(bytes_of(b, 0, 20), std::vector<unsigned char>(expect.begin(), expect.begin() + 20));
    // An upper bound, not an equality, because the developed top byte may happen to be zero.
    EXPECT_LE(b.len, 20u);
    for (uint32_t i = 20; i < 24; ++i)
        EXPECT_EQ(b.digits[i], 0);
}

TEST(develop_ln2_lonu, sizes_outside_two_to_32000_are_refused)
{
    // The capacity of 4 would be within the limits; the single significant byte is what gets
    // refused.
    longnumber one = number({5}, 4);
    stdout_capture out;
    EXPECT_EQ(one.develop_ln2_lonu(nullptr, 0), 0);
    EXPECT_NE(out.text().find("irregular lonu-size, aborting"), std::string::npos);
    EXPECT_EQ(one.digits[0], 5);

    auto big = pattern(32001, 9);
    // A nonzero last byte keeps the length at 32001, just over the limit. The same step below
    // holds the accepted case at exactly 32000.
    big.back() = 1;
    longnumber b = number(big, 32001);
    EXPECT_EQ(b.develop_ln2_lonu(nullptr, 0), 0);

    auto ok = pattern(32000, 9);
    ok.back() = 1;
    longnumber c = number(ok, 32000);
    EXPECT_EQ(c.develop_ln2_lonu(nullptr, 0), 1);
    EXPECT_NE(c.compare(number(ok, 32000)), 0);
}

TEST(develop_ln2_lonu, is_the_threaded_develop_ln2)
{
    auto value = pattern(300, 10);
    value.back() = 0xee;
    longnumber v = number(value, 310);
    std::vector<unsigned char> expect(value);
    ASSERT_TRUE(develop_ln2(expect.data(), 300, 2, 3, 1, 1));
    // The number is passed as its own first argument, and the result must still equal develop_ln2
    // run on its 300 significant bytes alone.
    ASSERT_EQ(v.develop_ln2_lonu(&v, 0), 1);
    EXPECT_EQ(bytes_of(v, 0, 300), expect);
}

// Frozen outputs of every development with the parameters the system uses.
TEST(develop_golden, all_developments_are_frozen)
{
    golden::file g("lonu_develop.txt");
    // Each call of input takes the next seed, so the order of the loops is part of the frozen
    // data. Adding or moving a case changes the inputs after it, and their keys are then no longer
    // found in the golden file.
    uint32_t seed = 100;
    auto input = [&](uint32_t len, uint32_t cap) {
        auto v = pattern(len, ++seed);
        // Sets a bit in the top byte so that the significant length is exactly len.
        if (len)
            v[len - 1] |= 0x40;
        return number(v, cap);
    };
    auto key_of = [](const char* op, const longnumber& in, const std::string& params) {
        return std::string(op) + " " + params + " in=" + golden::buffer(in);
    };
    for (int rounds : {1, 2, 5})
        for (uint32_t len : {2u, 17u, 24u, 25u, 64u, 128u, 600u}) {
            longnumber v = input(len, len + 4);
            // The key must be built before the development, which overwrites the buffer that the
            // key records.
            const std::string key = key_of("develop_lonu", v, "rounds=" + std::to_string(rounds));
            v.develop_lonu(rounds, 0);
            g.check(key, golden::buffer(v));
        }
    for (int rounds : {2, 5})
        for (auto lc : {std::pair<uint32_t, uint32_t>{2, 2}, {17, 20}, {64, 66}, {128, 128}, {600, 604}}) {
            longnumber v = input(lc.first, lc.second);
            const std::string key = key_of("develop_lonu2", v, "rounds=" + std::to_string(rounds));
            v.develop_lonu2(rounds, 0);
            g.check(key, golden::buffer(v));
        }
    // The rows let different terms set the working length: 66 from the capacity, 32 from the
    // output, 12 + 300 = 312 mostly from the salt, and 100 from the minimum.
    struct salted {
        uint32_t len, cap, salt_len, out, min;
    } cases[] = {{64, 66, 0, 32, 0}, {7, 7, 0, 32, 0}, {32, 36, 32, 64, 0}, {128, 128, 40, 128, 0},
                 {10, 12, 300, 16, 0}, {20, 20, 5, 24, 100}};
    for (int which = 0; which < 2; ++which)
        for (const salted& c : cases)
            for (int rounds : {3, 5}) {
                longnumber v = input(c.len, c.cap);
                // A case without salt still draws a number here and so uses up a seed; the
                // capacity of 1 only avoids an empty buffer.
                longnumber s = input(c.salt_len, c.salt_len ? c.salt_len : 1);
                const std::string key =
                    key_of(which ? "develop_salt2" : "develop_salt", v,
                           "rounds=" + std::to_string(rounds) + " out=" + std::to_string(c.out) +
                               " min=" + std::to_string(c.min) + " salt=" +
                               (c.salt_len ? golden::buffer(s) : std::string("none")));
                const longnumber* sp = c.salt_len ? &s : nullptr;
                if (which)
                    v.develop_salt2(rounds, sp, c.out, c.min, 0);
                else
                    v.develop_salt(rounds, sp, c.out, c.min, 0);
                g.check(key, golden::buffer(v));
            }
    for (uint32_t len : {2u, 17u, 128u, 512u, 1000u}) {
        longnumber v = input(len, len + 4);
        // The empty parameter text leaves two spaces before "in=", and the golden keys are matched
        // exactly.
        const std::string key = key_of("develop_ln2_lonu", v, "");
        v.develop_ln2_lonu(nullptr, 0);
        g.check(key, golden::buffer(v));
    }
    g.expect_all_checked();
}
