// Keyed hashing by name: the key salt, the developed key copy K, the key's
// capacity, and the keyed standard names against outside tools.
#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "core/mixing/keyed_develop.h"
#include "core/mixing/mixers.h"
#include "hashing/file_digests.h"
#include "hashing/hash_by_name.h"
#include "hashing/own_hashes.h"
#include "tests/hashing/hashing_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

using bytes = std::string;

// The value keeps its significant bytes while the buffer is widened to the given capacity. The
// tests rely on that difference, since some names key with the significant bytes and others with
// the whole buffer.
longnumber key_of(const bytes& value, uint32_t capacity)
{
    longnumber key(8);
    key.from_bytes(reinterpret_cast<const unsigned char*>(value.data()), int(value.size()));
    key.resize(capacity, 0);
    return key;
}

// K as the keyed hash makes it: a copy of the key, its significant bytes developed.
longnumber developed_copy(const longnumber& key)
{
    longnumber k(8);
    k.assign(key, 0);
    k.setsize(1);
    // These parameters must stay the same as those of the keyed hash, since the tests below
    // compare its results with values calculated under this copy.
    EXPECT_TRUE(develop_ln2(k.digits, int(k.len), 2, 3, 4, 1));
    return k;
}

// Returns out.len bytes even after a failure, which is recorded but does not stop the test.
bytes keyed(const std::string& file, const longnumber& key, const char* name, int b, uint32_t offset = 0)
{
    longnumber out(8);
    EXPECT_TRUE(get_lonu_keyed_hash(out, file, key, b, name, false, offset)) << name;
    return digit_bytes(out, out.len);
}


} // namespace

TEST(get_lonu_keyed_hash, skein_is_the_skein_mac_of_the_key_bytes)
{
    temp_dir dir;
    const std::string f = dir.file("in");
    write_bytes(f, "header|" + pattern_bytes(9000, 2));
    const bytes key_value = pattern_bytes(40, 3);
    const longnumber key = key_of(key_value, 512);
    const bytes got = keyed(f, key, "skein", 512, 7);
    longnumber direct(8);
    // The key has 40 significant bytes in a buffer of 512, and only the 40 go into the MAC; the
    // key itself is used, not its developed copy.
    ASSERT_TRUE(skein_mac_file_to_lonu(direct, f, 40, key.digits, false, 7));
    EXPECT_EQ(got, digit_bytes(direct, direct.len));
    // Skips only the comparison with the outside tool; the check against the direct call has
    // already run.
    if (!have_bouncy_castle())
        GTEST_SKIP() << "java with Bouncy Castle not installed";
    const auto want = skein_reference({{f, 7, to_hex(key_value)}});
    ASSERT_EQ(want.size(), 1u);
    EXPECT_EQ(to_hex(digit_bytes(direct, 128)), want[0]);
}

// "sha2" and "sha4" are HMACs over the file's digest keyed with K's whole buffer.
TEST(get_lonu_keyed_hash, sha2_and_sha4_are_hmac_under_the_developed_copy)
{
    temp_dir dir;
    const std::string f = dir.file("in");
    write_bytes(f, pattern_bytes(5000, 4));
    const longnumber key = key_of(pattern_bytes(32, 5), 36);
    const longnumber k = developed_copy(key);
    for (int bits : {256, 512}) {
        longnumber direct(8);
        ASSERT_TRUE(sha2_hmac_file_to_lonu(direct, f, k, bits, false, 0));
        EXPECT_EQ(keyed(f, key, bits == 256 ? "sha2" : "sha4", 512), digit_bytes(direct, direct.len));
        if (!have_command("openssl") || !have_command("sha256sum"))
            continue;
        // The MAC is taken over the raw digest bytes and not over the file, so the hex from the
        // tool is decoded and written to a file of its own for openssl.
        const std::string digest = from_hex(sha_reference(bits == 256 ? "sha256sum" : "sha512sum", {f}).at(0));
        write_bytes(dir.file("digest"), digest);
        std::string want = run_command("openssl mac -digest SHA" + std::to_string(bits) + " -macopt hexkey:" +
                                       to_hex(digit_bytes(k, k.capacity)) + " -in " + dir.file("digest") +
                                       " HMAC 2>/dev/null");
        want = want.substr(0, want.find_first_of("\r\n"));
        std::string got = to_hex(digit_bytes(direct, size_t(bits / 8)));
        // openssl prints the MAC in upper case.
        for (auto& c : got)
            c = char(toupper(c));
        EXPECT_EQ(got, want) << bits;
    }
}

TEST(get_lonu_keyed_hash, jh_is_jhmac_under_the_developed_copy)
{
    temp_dir dir;
    const std::string f = dir.file("in");
    write_bytes(f, pattern_bytes(5000, 6));
    const longnumber key = key_of(pattern_bytes(24, 7), 512);
    longnumber k = developed_copy(key);
    longnumber direct(8);
    ASSERT_TRUE(jhmac_file_to_lonu(direct, k, f, 512, false, 0));
    // The direct call runs under the copy built by the test, so equality shows that the copy, and
    // not the key as given, keys JH.
    EXPECT_EQ(keyed(f, key, "JH", 512), digit_bytes(direct, direct.len));
}

// The whole buffer salts the family: the same value in a wider buffer is another key.
TEST(get_lonu_keyed_hash, key_capacity_changes_the_value)
{
    temp_dir dir;
    const std::string f = dir.file("in");
    write_bytes(f, pattern_bytes(700, 8));
    const bytes value = pattern_bytes(20, 9);
    // Both keys are the same number of 20 bytes; they differ only in how many zero bytes follow it
    // in the buffer.
    const longnumber narrow = key_of(value, 64), wide = key_of(value, 80);
    for (const char* name : {"Tolvas_lc", "Tolvas_b", "Tolvas_x2", "sha2"})
        EXPECT_NE(keyed(f, narrow, name, 64), keyed(f, wide, name, 64)) << name;
    // skein keys with the significant bytes only.
    EXPECT_EQ(keyed(f, narrow, "skein", 64), keyed(f, wide, "skein", 64));
}

TEST(get_lonu_keyed_hash, keyed_family_differs_from_plain_and_between_keys)
{
    temp_dir dir;
    const std::string f = dir.file("in");
    write_bytes(f, pattern_bytes(300, 10));
    const longnumber a = key_of(pattern_bytes(20, 11), 64), b = key_of(pattern_bytes(20, 12), 64);
    for (const char* name : {"Tolvas_lx", "Tolvas_ld", "Tolvas_o2", "Tolvas_d"}) {
        longnumber plain(8);
        ASSERT_TRUE(get_lonu_hash(plain, f, 64, name, false, 0));
        const bytes ka = keyed(f, a, name, 64);
        EXPECT_NE(ka, digit_bytes(plain, plain.len)) << name;
        EXPECT_NE(ka, keyed(f, b, name, 64)) << name;
        // Repeated after a hash under the other key, so nothing of that key may linger and the
        // first must have come through unchanged.
        EXPECT_EQ(ka, keyed(f, a, name, 64)) << name;
    }
}

TEST(get_lonu_keyed_hash, own_hashes_are_enciphered_under_the_developed_copy)
{
    temp_dir dir;
    const std::string f = dir.file("in");
    write_bytes(f, pattern_bytes(500, 15));
    const longnumber key = key_of(pattern_bytes(20, 16), 64);
    const longnumber k = developed_copy(key);
    for (const char* name : {"Csqdjv_3_7", "Tolvas_3"}) {
        longnumber want(8);
        // The plain hash is made at 128 although the keyed call below asks for 512, so the length
        // asked for does not count here either. The digest is then enciphered in place, with the
        // hash's own name as the cipher's.
        ASSERT_TRUE((wxString(name) == "Tolvas_3" ? hash_file_tolvas_3 : hash_file_csqdjv_3_7)(want, f, 128, false, 0));
        ASSERT_TRUE(want.lonu_encipher(k, name));
        longnumber out(8);
        ASSERT_TRUE(get_lonu_keyed_hash(out, f, key, 512, name, false, 0));
        EXPECT_EQ(out.compare(want), 0) << name;
    }
}

TEST(get_lonu_keyed_hash, empty_body_gives_the_dummy_whatever_the_key)
{
    temp_dir dir;
    const std::string f = dir.file("in");
    write_bytes(f, "header");
    // The offset of 6 skips all of "header". Two keys of different value and width must lead to
    // the same dummy.
    for (const longnumber& key : {key_of("a key", 64), key_of(pattern_bytes(60, 1), 200)}) {
        for (const char* name : {"Tolvas_b", "sha4", "JH"}) {
            longnumber out(8);
            EXPECT_FALSE(get_lonu_keyed_hash(out, f, key, 64, name, false, 6));
            EXPECT_EQ(out.len, 107u);
            EXPECT_EQ(out.digits[0], 'E');
        }
    }
    longnumber out(8);
    message_log log;
    EXPECT_FALSE(get_lonu_keyed_hash(out, dir.file("missing"), key_of("k", 8), 64, "skein", true, 0));
    EXPECT_TRUE(log.has("T3:file to hash does not exist!\nDo Nothing.")) << log.all();
}

// One block: S(D1(S(pad(M), key buffer)), K buffer), S the salted develop and
// D1 the member's three rounds; the key enters first with its whole buffer, K
// last. "Tolvas_c" keeps the key-salted padded block: the final salt does not
// reach it.
TEST(get_lonu_keyed_hash, one_block_value_is_salted_by_the_key_then_by_the_copy)
{
    temp_dir dir;
    const std::string f = dir.file("in");
    const bytes body = pattern_bytes(50, 17);
    write_bytes(f, body);
    // 24 significant bytes in a buffer of 72: salting with only the significant part would give
    // another value.
    const longnumber key = key_of(pattern_bytes(24, 18), 72);
    const longnumber k = developed_copy(key);
    struct row {
        const char* name;
        bool (*round)(unsigned char*, int);  // null: no rounds and no final salt
    };
    // The rounds of the first two use neither the chaining block nor the padding count, so a plain
    // function of bytes and length can stand for them.
    const row rows[] = {
        {"Tolvas_x2", [](unsigned char* b, int n) { return develop_x(b, n, 2, 2); }},
        {"Tolvas_l", [](unsigned char* b, int n) { return develop_l_simple(b, n, 2); }},
        {"Tolvas_c", nullptr},
    };
    for (const row& r : rows) {
        bytes want = index_padded(body, 64);
        auto* w = reinterpret_cast<unsigned char*>(&want[0]);
        // Salts the block after it has been padded from 50 to 64 bytes and before any round; the
        // order decides the value.
        ASSERT_TRUE(co_develop_ln2(w, 64, key.digits, int(key.capacity), 2, 3, 1));
        if (r.round) {
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(r.round(w, 64));
            // The closing salt uses the developed copy with its whole buffer, where the opening
            // one used the key as given.
            ASSERT_TRUE(co_develop_ln2(w, 64, k.digits, int(k.capacity), 2, 3, 1));
        }
        bytes got = keyed(f, key, r.name, 64);
        // The number's len need not be 64, so the value is brought to the block length before
        // comparing.
        got.resize(64);
        EXPECT_EQ(to_hex(got), to_hex(want)) << r.name;
    }
}
