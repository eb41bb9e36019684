// The bodies as defined: the IV block undone gives the IV, and every data
// block is the plaintext XOR the keystream of IV + j.
#include "core/mixing/develop.h"
#include "core/mixing/keyed_develop.h"
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/cntmode.h"
#include "filecipher/modes/threefish_file.h"
#include "primitives/threefish.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Rebuilds cipher bodies and keystream blocks from smaller pieces (counters, develop functions,
// Threefish blocks) and compares them with what the engines and file functions give. For
// counter-mode files, check_body recovers the IV from the first h bytes, XORs the rest with the
// plaintext to lay the keystream bare, and checks it block by block against keystream_at. The
// other tests cover the window taken from a short block, counter wrap-around, parameters that
// leave the output alone, and the two halves of chimera. The pointer returned here is valid only
// while the string lives unchanged.
const unsigned char* u(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Starts a new counter for each call, so a block can be computed without those before it; j = 0
// uses the IV itself.
std::string keystream_at(const std::string& iv, uint64_t j, int h, const std::string& key, int r, unsigned number)
{
    stream_counter c{size_t(h)};
    c.set(u(iv), iv.size());
    c.add(j);
    std::string out(size_t(h), '\0');
    EXPECT_TRUE(cntmode_keystream(c, h, u(key), int(key.size()), r, number,
                                  reinterpret_cast<unsigned char*>(&out[0])));
    return out;
}

// The keystream of a counter-mode body, from its own definition.
void check_body(const std::string& name, int h, const std::string& key, int r, int e)
{
    temp_dir dir;
    const unsigned number = cntmode_number(name);
    ASSERT_NE(number, 0u);
    // Six full blocks and a 3-byte tail: 27 bytes at h = 4, 2883 at h = 480.
    const std::string plain = pattern_bytes(6 * size_t(h) + 3, uint32_t(h));
    write_bytes(dir.file("p"), plain);
    ASSERT_TRUE(encipher_file_cntmode_mt(dir.file("p"), u(key), int(key.size()), r, h, e, name, false));
    const std::string body = read_bytes(dir.file("p") + cntmode_suffix(name).utf8_string());
    ASSERT_EQ(body.size(), plain.size() + size_t(h));
    // The body is passed whole, but the IV block is just its first h bytes.
    std::string iv(size_t(h), '\0');
    ASSERT_TRUE(cntmode_iv_block(iv_direction::backward, h, u(key), int(key.size()), e, number, u(body),
                                 reinterpret_cast<unsigned char*>(&iv[0])));
    // Forward again gives the stored block.
    std::string again(size_t(h), '\0');
    ASSERT_TRUE(cntmode_iv_block(iv_direction::forward, h, u(key), int(key.size()), e, number, u(iv),
                                 reinterpret_cast<unsigned char*>(&again[0])));
    EXPECT_EQ(again, body.substr(0, size_t(h)));
    // With e below 1 the IV is stored as it is; otherwise the stored block must differ from it.
    if (e < 1)
        EXPECT_EQ(iv, body.substr(0, size_t(h)));
    else
        EXPECT_NE(iv, body.substr(0, size_t(h)));
    const std::string ks = xor_bytes(body.substr(size_t(h)), plain);
    // The last round compares the tail: at h = 4, j = 6 starts at byte 24 of 27, substr yields 3
    // bytes, and the wanted block is cut to match.
    for (uint64_t j = 0; j * size_t(h) < ks.size(); ++j) {
        const std::string want = keystream_at(iv, j, h, key, r, number);
        const std::string got = ks.substr(size_t(j) * size_t(h), size_t(h));
        EXPECT_EQ(to_hex(got), to_hex(want.substr(0, got.size()))) << name << " block " << j;
    }
}

} // namespace

TEST(stream_structure, counter_mode_bodies_follow_their_definition)
{
    for (const char* name : {"F_cnt_1c", "F_cnt_1d", "G_wrb_8y", "flight", "flightx"}) {
        SCOPED_TRACE(name);
        check_body(name, 480, pattern_bytes(40, 1), 3, 2);
        check_body(name, 4, "abc", 4, 2);
        // The e = 0 run takes the branch of check_body in which the stored block is the IV.
        check_body(name, 4, "abc", 4, 0);
    }
}

TEST(stream_structure, keystream_window_of_a_short_block)
{
    // h = 4: the 4 counter bytes then the key bytes, developed; bytes from
    // keylen / 2 on are the block.
    const std::string counter_bytes = "\x11\x22\x33\x44";
    // One counter serves all cases below without being set again, which works because
    // cntmode_keystream does not advance it.
    stream_counter c(4);
    c.set(u(counter_bytes), 4);
    struct develop_case {
        unsigned number;
        bool (*develop)(unsigned char*, int, int);
    };
    // Pairs each engine number with the develop call it must equal. The lambdas give the functions
    // one signature; the last two ignore r.
    const develop_case cases[] = {
        {9, [](unsigned char* b, int n, int r) { return develop_ln(b, n, r, 3, 1, 1); }},
        {10, [](unsigned char* b, int n, int r) { return develop_ln2_mt(b, n, r, 4, 1, 1); }},
        {11, [](unsigned char* b, int n, int r) { return develop_ln2(b, n, r, 2, 1, 1); }},
        {15, [](unsigned char* b, int n, int) { return dev_flight(b, n); }},
        {16, [](unsigned char* b, int n, int) { return dev_flightx(b, n, 1, 1.5); }},
    };
    for (const develop_case& d : cases) {
        // Key lengths 3, 2 and 0 make work areas of 7, 6 and 4 bytes, with the window starting at
        // byte 1, 1 and 0. An odd length rounds down.
        for (const std::string& key : {std::string("xyz"), std::string("xy"), std::string()}) {
            SCOPED_TRACE(std::to_string(d.number) + " key " + std::to_string(key.size()));
            std::string work = counter_bytes + key;
            ASSERT_TRUE(d.develop(reinterpret_cast<unsigned char*>(&work[0]), int(work.size()), 4));
            std::string got(4, '\0');
            ASSERT_TRUE(cntmode_keystream(c, 4, u(key), int(key.size()), 4, d.number,
                                          reinterpret_cast<unsigned char*>(&got[0])));
            EXPECT_EQ(to_hex(got), to_hex(work.substr(key.size() / 2, 4)));
        }
    }
}

TEST(stream_structure, counters_wrap)
{
    temp_dir dir;
    const std::string key = pattern_bytes(24, 2);
    // Counter modes: from an IV of all 0xFF the second block comes from zeros.
    for (const char* name : {"F_cnt_1c", "F_cnt_1d", "G_wrb_8y", "flight", "flightx"}) {
        SCOPED_TRACE(name);
        const int h = 480;
        // Zero data deciphers to the bare keystream, and e = 0 below makes the stored 0xFF bytes
        // the IV itself.
        write_bytes(dir.file("w_1c"), std::string(size_t(h), '\xff') + std::string(2 * size_t(h) + 9, '\0'));
        ASSERT_TRUE(decipher_file_cntmode_mt(0, dir.file("w_1c"), dir.file("ks"), u(key), int(key.size()), 3, h,
                                             0, name, false));
        const std::string ks = read_bytes(dir.file("ks"));
        ASSERT_EQ(ks.size(), 2 * size_t(h) + 9);
        const std::string zeros(size_t(h), '\0');
        // Adding 1 to an IV of all 0xFF drops the carry and leaves zeros, so block 1 must equal
        // block 0 of a zero IV.
        EXPECT_EQ(to_hex(ks.substr(size_t(h), size_t(h))),
                  to_hex(keystream_at(zeros, 0, h, key, 3, cntmode_number(name))));
        EXPECT_EQ(to_hex(ks.substr(0, size_t(h))),
                  to_hex(keystream_at(std::string(size_t(h), '\xff'), 0, h, key, 3, cntmode_number(name))));
    }
    // Threefish: the first block already uses IV + 1, which is zero.
    write_bytes(dir.file("w_tf"), std::string(128, '\xff') + std::string(200, '\0'));
    // No output path is passed: the result is read below from the input's path without its suffix.
    ASSERT_TRUE(decipher_file_cntmode(0, dir.file("w_tf"), u(key), int(key.size()), 3, 128, 0, "threefish", false));
    threefish_file_key tf;
    ASSERT_TRUE(threefish_file_key_load(u(key), int(key.size()), tf));
    std::string first(128, '\0');
    const std::string zero(128, '\0');
    // The expected first block is the plain encryption of a zero block, with no counter involved.
    threefish_encrypt_block_bytes(tf.get(), u(zero), reinterpret_cast<unsigned char*>(&first[0]));
    EXPECT_EQ(to_hex(read_bytes(dir.file("w")).substr(0, 128)), to_hex(first));
}

TEST(stream_structure, parameters_that_change_nothing)
{
    // r is not used by flight, flightx, threefish and chimera, nor e beyond
    // being at least 1; for F_cnt_1c r does matter.
    temp_dir dir;
    const std::string key = pattern_bytes(50, 9);
    const std::string plain = pattern_bytes(2000, 9);
    for (const stream_name& c : all_stream_names()) {
        if (c.h == 480)
            continue;
        SCOPED_TRACE(c.name);
        write_bytes(dir.file("p"), plain);
        ASSERT_TRUE(encipher_by(c, dir.file("p"), key, false, 2, 3));
        const std::string cipher = dir.file("p") + c.suffix;
        ASSERT_TRUE(decipher_by(c, cipher, dir.file("a"), key, false, 2, 3));
        // Same file and key, but r is 7 where the writer used 3.
        ASSERT_TRUE(decipher_by(c, cipher, dir.file("b"), key, false, 2, 7));
        const std::string name = c.name;
        const bool r_free = name == "flight" || name == "flightx" || name == "threefish" || name == "chimera";
        // Checks both directions: the outputs must agree for the names listed and must differ for
        // any other name that gets here.
        EXPECT_EQ(read_bytes(dir.file("a")) == read_bytes(dir.file("b")), r_free);
        if (r_free) {
            // The file was written with e = 2, so reading it with 5 shows that the two values act
            // alike for these names.
            ASSERT_TRUE(decipher_by(c, cipher, dir.file("e"), key, false, 5, 3));
            EXPECT_EQ(read_bytes(dir.file("e")), plain);
        }
    }
}

TEST(stream_structure, chimera_keystream_from_its_parts)
{
    // Block j is A_j XOR B_j, with c1 going 4 and c2 one per block.
    const std::string key = pattern_bytes(70, 4);
    chimera_keyset keys;
    ASSERT_TRUE(chimera_keys(u(key), int(key.size()), keys));
    const std::string iv = pattern_bytes(512, 8);
    stream_counter c1, c2;
    ASSERT_TRUE(chimera_counters(u(iv), c1, c2));
    // c1 and c2 are carried from round to round by chimera_keystream, while the expected value is
    // worked out afresh from the IV and j.
    for (int j = 0; j < 3; ++j) {
        std::string block(512, '\0');
        ASSERT_TRUE(chimera_keystream(*keys.k1.get(), keys.k2.data(), c1, c2,
                                      reinterpret_cast<unsigned char*>(&block[0])));
        std::string a;
        // Four 128-byte Threefish blocks fill the 512 bytes of the first half. Their counter
        // starts from the first 128 bytes of the IV.
        for (int i = 0; i < 4; ++i) {
            stream_counter t(128);
            t.set(u(iv), 128);
            // Counting starts at IV + 1: block 0 takes 1 to 4, block 2 takes 9 to 12.
            t.add(uint64_t(1 + 4 * j + i));
            std::string part(128, '\0');
            threefish_encrypt_block_bytes(keys.k1.get(), t.bytes(), reinterpret_cast<unsigned char*>(&part[0]));
            a += part;
        }
        // The second counter spans all 512 bytes of the IV, so both counters start from the same
        // leading bytes; block 2 uses IV + 3.
        stream_counter t2(512);
        t2.set(u(iv), 512);
        t2.add(uint64_t(1 + j));
        // Key bytes come first and the counter after them. All 1024 bytes are developed together,
        // but only the second 512 enter the XOR.
        std::string work = std::string(reinterpret_cast<const char*>(keys.k2.data()), 512) +
                           std::string(reinterpret_cast<const char*>(t2.bytes()), 512);
        ASSERT_TRUE(dev_flight_w(reinterpret_cast<unsigned char*>(&work[0]), 1024, 1));
        EXPECT_EQ(to_hex(block), to_hex(xor_bytes(a, work.substr(512)))) << "block " << j;
    }
}
