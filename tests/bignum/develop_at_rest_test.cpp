// The keyed at-rest transform lonu_encipher / lonu_decipher.
#include "bignum/longnumber.h"
#include "tests/bignum/develop_golden.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <vector>

using golden::number;
using golden::pattern;

namespace {

// Checks that lonu_decipher undoes lonu_encipher for the names in this table, over many value
// lengths and key sizes. Both work in place, so a test copies the plain value, transforms the copy
// and compares it with the original. value_of builds the inputs from a seed, which lets a test
// make the same value twice instead of copying it. Further tests cover refused names and lengths,
// the influence of each part of the key, and frozen results that keep stored data readable.
const char* const table_names[] = {"Tolvas_4",  "Tolvas_5",  "Tolvas_x2", "Tolvas_x5", "Tolvas_o2",
                                   "Tolvas_o5", "Tolvas_l",  "Tolvas_ls", "Uqvjhc_j8", "Tolvas_lc",
                                   "Tolvas_ld", "Tolvas_lb", "flight",    "flightx",   "threefish",
                                   "Csqdjv_3_7", "Tolvas_3", "chimera"};

// A value of exactly len significant bytes.
longnumber value_of(uint32_t len, uint32_t seed)
{
    auto v = pattern(len, seed);
    // Setting a bit makes the top byte nonzero, so the value really has len significant bytes.
    // Length 0 is left out because len - 1 would wrap; it gives the number zero. The buffer is
    // three bytes larger than the value, so the transform also meets unused space.
    if (len)
        v[len - 1] |= 1;
    return number(v, len + 3);
}

} // namespace

// Every length from 1 to 600, every name of the table in turn and keys of
// several sizes: deciphering undoes enciphering, directly and after the value
// went through the hex text and the lonufil file (which drop leading zeros).
TEST(lonu_encipher, decipher_undoes_it_also_through_the_stored_forms)
{
    temp_dir dir;
    const wxString file = dir.file("value.lonu");
    const uint32_t key_sizes[] = {0, 1, 7, 32, 64, 66, 200};
    for (uint32_t len = 1; len <= 600; ++len) {
        const char* name = table_names[len % (sizeof table_names / sizeof *table_names)];
        // The 18 names and 7 key sizes have no common factor, so lengths 1 to 126 already meet
        // every pair of the two once. Changing either count can lose this.
        longnumber key = value_of(key_sizes[len % 7], 5000 + len);
        const longnumber plain = value_of(len, len);
        longnumber c(8);
        c.assign(plain, 0);
        ASSERT_TRUE(c.lonu_encipher(key, name)) << len;
        EXPECT_NE(c.compare(plain), 0) << len;
        // Short values grow to at least 14 bytes: a plain value of 1 byte gives 14 or more, one of
        // 20 bytes gives 20 or more.
        EXPECT_GE(c.len, len < 14 ? 14u : len);

        longnumber direct(8);
        direct.assign(c, 0);
        ASSERT_TRUE(direct.lonu_decipher(key, name)) << len;
        EXPECT_EQ(direct.compare(plain), 0) << len << " " << name;

        wxString text;
        ASSERT_TRUE(c.to_hex(text, 0));
        longnumber from_text(8);
        ASSERT_TRUE(from_text.from_hex(text));
        ASSERT_TRUE(from_text.lonu_decipher(key, name)) << len;
        EXPECT_EQ(from_text.compare(plain), 0) << len << " via hex";

        // Only every fifth length goes through the disk.
        if (len % 5 == 0) {
            ASSERT_EQ(c.save_lonufil(file), 1);
            longnumber from_file(8);
            ASSERT_EQ(from_file.load_lonufil(file), 1);
            ASSERT_TRUE(from_file.lonu_decipher(key, name)) << len;
            EXPECT_EQ(from_file.compare(plain), 0) << len << " via lonufil";
        }
    }
}

TEST(lonu_encipher, zero_and_short_values_come_back)
{
    longnumber key = value_of(64, 1);
    // The lengths lie around the minimum of 14 bytes, plus the empty value: zero must come back as
    // zero although its cipher value is longer.
    for (uint32_t len : {0u, 1u, 2u, 13u, 14u, 15u}) {
        longnumber plain = value_of(len, 77 + len);
        longnumber c(8);
        c.assign(plain, 0);
        ASSERT_TRUE(c.lonu_encipher(key, "Tolvas_l"));
        wxString text;
        c.to_hex(text, 0);
        longnumber back(8);
        back.from_hex(text);
        ASSERT_TRUE(back.lonu_decipher(key, "Tolvas_l"));
        EXPECT_EQ(back.compare(plain), 0) << len;
    }
}

TEST(lonu_encipher, key_and_name_select_the_transform)
{
    const longnumber plain = value_of(40, 3);
    longnumber k1 = value_of(64, 4), k2 = value_of(64, 4);
    // Both keys come from the same seed, so this one bit is their only difference.
    k2.digits[10] ^= 1;
    // Enciphers a copy, so plain serves for all calls. The check is an EXPECT because ASSERT
    // leaves with a bare return, which does not compile in a lambda that returns a value.
    auto enc = [&](const longnumber& k, const char* name) {
        longnumber c(8);
        c.assign(plain, 0);
        EXPECT_TRUE(c.lonu_encipher(k, name));
        return c;
    };
    EXPECT_EQ(enc(k1, "Csqdjv_3_7").compare(enc(k1, "Csqdjv_3_7")), 0); // deterministic
    EXPECT_NE(enc(k1, "Csqdjv_3_7").compare(enc(k2, "Csqdjv_3_7")), 0);
    EXPECT_NE(enc(k1, "Csqdjv_3_7").compare(enc(k1, "Tolvas_o5")), 0);
    // The wrong key does not give the value back.
    longnumber c = enc(k1, "Tolvas_l");
    // Deciphering under the wrong key still reports success. The return value speaks only for the
    // name and the length, so a caller needs another check, such as a MAC, to notice a wrong key.
    ASSERT_TRUE(c.lonu_decipher(k2, "Tolvas_l"));
    EXPECT_NE(c.compare(plain), 0);
}

// Every name is keyed: for each key length, two keys and one-bit changes of
// the first and of the last key byte give four different cipher values, and
// only the right key gives the value back. (Names whose round function XORs
// its key in twice once gave one value under every key.)
TEST(lonu_encipher, every_name_depends_on_every_key_bit)
{
    const longnumber plain = value_of(64, 21);
    for (const char* name : table_names)
        for (uint32_t klen : {1u, 32u, 64u, 67u, 200u}) {
            const longnumber a = value_of(klen, 100 + klen), b = value_of(klen, 200 + klen);
            // Both start out equal to a, from the same seed, and then differ from it in one bit
            // each.
            longnumber first = value_of(klen, 100 + klen), last = value_of(klen, 100 + klen);
            first.digits[0] ^= 1;
            // With a key of one byte this is the same byte as digits[0], but the bits 0x01 and
            // 0x80 differ, so the keys stay apart.
            last.digits[klen - 1] ^= 0x80;
            const longnumber* keys[] = {&a, &b, &first, &last};
            std::vector<longnumber> out;
            for (const longnumber* k : keys) {
                longnumber c(8);
                c.assign(plain, 0);
                ASSERT_TRUE(c.lonu_encipher(*k, name)) << name;
                out.push_back(std::move(c));
            }
            // Compares each pair once, six pairs for the four keys.
            for (size_t i = 0; i < out.size(); ++i)
                for (size_t j = i + 1; j < out.size(); ++j)
                    EXPECT_NE(out[i].compare(out[j]), 0) << name << " key length " << klen << " keys " << i << "," << j;
            for (size_t i = 0; i < out.size(); ++i) {
                longnumber right(8), wrong(8);
                right.assign(out[i], 0);
                wrong.assign(out[i], 0);
                ASSERT_TRUE(right.lonu_decipher(*keys[i], name));
                // The wrong key is the next one in the list, and the last cipher value takes the
                // first key.
                ASSERT_TRUE(wrong.lonu_decipher(*keys[(i + 1) % out.size()], name));
                EXPECT_EQ(right.compare(plain), 0) << name << " key length " << klen;
                EXPECT_NE(wrong.compare(plain), 0) << name << " key length " << klen;
            }
        }
}

TEST(lonu_encipher, names_outside_the_table_are_refused)
{
    const longnumber key = value_of(32, 9);
    // Names must match exactly, so "tolvas_l" is refused while "Tolvas_l" is in the table. A
    // refusal returns false, prints a message and leaves the value as it was.
    for (const char* name : {"aes", "", "tolvas_l", "sha2"}) {
        longnumber v = value_of(20, 10);
        const longnumber before = value_of(20, 10);
        stdout_capture out;
        EXPECT_FALSE(v.lonu_encipher(key, name)) << name;
        EXPECT_FALSE(v.lonu_decipher(key, name)) << name;
        EXPECT_NE(out.text().find("roundfun ERROR!"), std::string::npos);
        EXPECT_EQ(v.compare(before), 0);
    }
}

TEST(lonu_decipher, refuses_what_encipher_cannot_have_made)
{
    const longnumber key = value_of(32, 11);
    // Lengths 1 and 13 are below the 14 bytes enciphering gives at least. 15 and 31 are long
    // enough and still refused, so the length check is more than a lower limit.
    for (uint32_t len : {1u, 13u, 15u, 31u}) {
        longnumber v = value_of(len, 12);
        const longnumber before = value_of(len, 12);
        stdout_capture out;
        EXPECT_FALSE(v.lonu_decipher(key, "Tolvas_l")) << len;
        EXPECT_EQ(v.compare(before), 0);
    }
}

// The key only is read, also its cached size.
TEST(lonu_encipher, leaves_the_key_alone)
{
    longnumber key = value_of(50, 13);
    const std::string before = golden::buffer(key);
    longnumber v = value_of(30, 14);
    ASSERT_TRUE(v.lonu_encipher(key, "Uqvjhc_j8"));
    ASSERT_TRUE(v.lonu_decipher(key, "Uqvjhc_j8"));
    EXPECT_EQ(golden::buffer(key), before);
}

TEST(lonu_encipher, secret_values_stay_secret)
{
    longnumber key = value_of(64, 15);
    longnumber v = value_of(20, 16);
    // The mark is set once and must survive both directions; a result built in a fresh buffer
    // would have to take it over.
    v.set_secret(true);
    ASSERT_TRUE(v.lonu_encipher(key, "Csqdjv_3_7"));
    EXPECT_EQ(v.secret, 1);
    ASSERT_TRUE(v.lonu_decipher(key, "Csqdjv_3_7"));
    EXPECT_EQ(v.secret, 1);
    EXPECT_EQ(v.compare(value_of(20, 16)), 0);
}

// Frozen cipher values: key lists, MACs and the pool file depend on them.
TEST(lonu_golden, at_rest_transform_is_frozen)
{
    golden::file g("lonu_encipher.txt");
    // Each row takes the next seed, so the 18 names with 6 lengths use 901 to 1008. A name or
    // length added in the middle shifts all later seeds and with them the inputs, and those rows
    // no longer match the frozen ones. New names belong at the end of the table.
    uint32_t seed = 900;
    for (const char* name : table_names)
        for (uint32_t len : {1u, 13u, 14u, 15u, 64u, 129u}) {
            longnumber key = value_of(64, 1);
            longnumber v = value_of(len, ++seed);
            // The row's text holds the plain input, so it must be built before v is enciphered in
            // place.
            const std::string k = std::string("name=") + name + " key=" + golden::buffer(key) +
                                  " in=" + golden::buffer(v);
            ASSERT_TRUE(v.lonu_encipher(key, name));
            v.setsize(1);
            g.check(k, golden::hex(v.digits, v.len));
        }
    // The rows above use a 64-byte key throughout; these freeze the handling of other key sizes,
    // the empty key included.
    for (uint32_t klen : {0u, 1u, 7u, 200u}) {
        longnumber key = value_of(klen, 40 + klen);
        longnumber v = value_of(128, 41);
        const std::string k = "name=Tolvas_l key=" + golden::buffer(key) + " in=" + golden::buffer(v);
        ASSERT_TRUE(v.lonu_encipher(key, "Tolvas_l"));
        g.check(k, golden::hex(v.digits, v.len));
    }
    g.expect_all_checked();
}
