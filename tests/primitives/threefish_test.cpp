/*
 * Checks the Threefish block cipher at 256, 512 and 1024 bits against published vectors and
 * against itself. A small parser turns the "name: value" text of the vector file into records,
 * which are run through the byte and word forms in both directions and later through the
 * many-block form for 1024 bits. Other tests inspect the key record after threefish_set_key, and
 * use filled buffers to show which bytes a call writes. Each cipher call works from a key record
 * that threefish_set_key has filled beforehand.
 */
#include "primitives/threefish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "tests/primitives/vectors.h"
#include "tests/support/test_util.h"

namespace {

struct tf_vector {
    unsigned bits = 0;
    std::string comment;
    bytes key, tweak, plain, cipher;
};

// "word64" values are words written most significant digit first; the others are bytes.
bytes value_bytes(std::string text)
{
    // The prefix has to be cut off before scanning, because the d, 6 and 4 in it are hex digits
    // themselves.
    const bool words = text.rfind("word64", 0) == 0;
    if (!words) return from_hex(text);
    bytes out;
    std::string word;
    // The added space ends the last word, which would otherwise never be flushed.
    text = text.substr(6) + " ";
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            bytes be = from_hex(word);
            // Reversing each word gives its little-endian bytes: 0706050403020100 becomes 00 01 02
            // up to 07.
            out.insert(out.end(), be.rbegin(), be.rend());
            word.clear();
        }
    }
    return out;
}

// Collects "name: value" lines in a map until a "Test" line closes the entry. The map is then
// emptied, so each entry has to bring its own Name, Key, Plaintext and Ciphertext.
std::vector<tf_vector> load_vectors()
{
    std::vector<tf_vector> out;
    std::map<std::string, std::string> fields;
    std::string last;
    for (auto line : read_lines(test_data("threefish/cryptopp_TestVectors_threefish.txt"))) {
        if (line.empty() || line[0] == '#') continue;
        const size_t colon = line.find(':');
        // A line that starts with a blank continues the last field, and this is tested before the
        // colon so that a colon in such a line starts no new field.
        const bool continued = !fields.empty() && !last.empty() && (line[0] == ' ' || line[0] == '\t');
        if (continued) {
            fields[last] += " " + line;
        } else if (colon != std::string::npos) {
            last = line.substr(0, colon);
            fields[last] = line.substr(colon + 1);
        }
        // Removes the backslash that marks a continued line, before the next line is joined to the
        // value.
        for (auto& [name, value] : fields)
            while (!value.empty() && (value.back() == '\\' || value.back() == ' ')) value.pop_back();
        if (last == "Test") {
            tf_vector v;
            // Takes the number after the first hyphen, so "Threefish-512" gives 512.
            v.bits = static_cast<unsigned>(std::stoul(fields["Name"].substr(fields["Name"].find('-') + 1)));
            v.comment = fields["Comment"];
            // Leading spaces must go because value_bytes looks for "word64" at index 0. For a
            // missing or blank field the search finds nothing and substr throws std::out_of_range,
            // so a broken entry can't pass as an empty value.
            auto trim = [](std::string s) { return s.substr(s.find_first_not_of(' ')); };
            v.key = value_bytes(trim(fields["Key"]));
            // An entry without a tweak is read as one with 16 zero bytes.
            v.tweak = fields.count("Tweak") ? value_bytes(trim(fields["Tweak"])) : bytes(16, 0);
            v.plain = value_bytes(trim(fields["Plaintext"]));
            v.cipher = value_bytes(trim(fields["Ciphertext"]));
            EXPECT_EQ(trim(fields["Test"]), "Encrypt");
            out.push_back(v);
            // Without this, a tweak would carry over into a following entry that has none.
            fields.clear();
            last.clear();
        }
    }
    return out;
}

} // namespace

// Every published entry (blocks in ECB order), both directions, word and byte
// forms, separate buffers and in place.
TEST(threefish, published_vectors)
{
    const auto vectors = load_vectors();
    ASSERT_EQ(vectors.size(), 10u); // every "Test:" entry of the file
    std::map<unsigned, int> per_size;
    for (const auto& v : vectors) {
        SCOPED_TRACE("Threefish-" + std::to_string(v.bits) + " " + v.comment);
        const size_t block = v.bits / 8;
        ASSERT_EQ(v.key.size(), block);
        ASSERT_EQ(v.tweak.size(), 16u);
        ASSERT_EQ(v.plain.size() % block, 0u);
        ASSERT_EQ(v.plain.size(), v.cipher.size());
        ++per_size[v.bits];

        threefish_key k;
        // The vectors from le_words live only until the end of this statement, so the key record
        // must hold its own copy of the words.
        threefish_set_key(&k, v.bits, le_words(v.key).data(), le_words(v.tweak).data());
        // Blocks are independent in ECB, so the same key record and tweak serve for each one.
        for (size_t at = 0; at < v.plain.size(); at += block) {
            const bytes p(v.plain.begin() + long(at), v.plain.begin() + long(at + block));
            const bytes c(v.cipher.begin() + long(at), v.cipher.begin() + long(at + block));

            bytes out(block);
            threefish_encrypt_block_bytes(&k, p.data(), out.data());
            EXPECT_EQ(to_hex(out), to_hex(c));
            threefish_decrypt_block_bytes(&k, c.data(), out.data());
            EXPECT_EQ(to_hex(out), to_hex(p));
            bytes in_place = p;
            threefish_encrypt_block_bytes(&k, in_place.data(), in_place.data());
            EXPECT_EQ(in_place, c);
            threefish_decrypt_block_bytes(&k, in_place.data(), in_place.data());
            EXPECT_EQ(in_place, p);

            std::vector<uint64_t> w = le_words(p), wout(block / 8);
            threefish_encrypt_block_words(&k, w.data(), wout.data());
            EXPECT_EQ(le_bytes(wout), c);
            // Decrypts back into w, so the in-place encryption that follows starts from the
            // plaintext again.
            threefish_decrypt_block_words(&k, wout.data(), w.data());
            EXPECT_EQ(le_bytes(w), p);
            threefish_encrypt_block_words(&k, w.data(), w.data());
            EXPECT_EQ(le_bytes(w), c);
            threefish_decrypt_block_words(&k, w.data(), w.data());
            EXPECT_EQ(le_bytes(w), p);
        }
    }
    // 2 + 6 + 2 makes up the 10 entries checked above, so no size can be missing.
    EXPECT_EQ(per_size[256], 2);
    EXPECT_EQ(per_size[512], 6);
    EXPECT_EQ(per_size[1024], 2);
}

TEST(threefish, key_record)
{
    uint64_t key[16], tweak[2] = {0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull};
    // Gives each word its own value. The last product, times 16, wraps to 0x1111111111111110,
    // which is well defined for unsigned values.
    for (int i = 0; i < 16; ++i) key[i] = 0x1111111111111111ull * uint64_t(i + 1);
    threefish_key k;
    // The fill shows which words threefish_set_key leaves alone.
    std::memset(&k, 0xEE, sizeof k);
    threefish_set_key(&k, 256, key, tweak);
    EXPECT_EQ(k.state_size, 256u);
    // The extra key word is a fixed constant XORed with the key words and sits right after them:
    // index 4 for 256 bits, index 16 for 1024.
    EXPECT_EQ(k.key[4], 0x1BD11BDAA9FC1A22ull ^ key[0] ^ key[1] ^ key[2] ^ key[3]);
    for (int i = 5; i < 17; ++i) EXPECT_EQ(k.key[i], 0xEEEEEEEEEEEEEEEEull) << i;
    EXPECT_EQ(k.tweak[2], tweak[0] ^ tweak[1]);

    const uint64_t zero[2] = {0, 0};
    threefish_set_key(&k, 1024, key, zero);
    EXPECT_EQ(k.tweak[2], 0u);
    uint64_t parity = 0x1BD11BDAA9FC1A22ull;
    for (int i = 0; i < 16; ++i) parity ^= key[i];
    EXPECT_EQ(k.key[16], parity);
}

TEST(threefish, byte_form_writes_one_block_and_unknown_sizes_write_nothing)
{
    uint64_t key[16] = {1, 2, 3, 4}, tweak[2] = {5, 6};
    threefish_key k;
    threefish_set_key(&k, 256, key, tweak);
    // Both buffers have room for the largest block, so a call that wrote more than 32 bytes would
    // show up in the fill.
    bytes in = random_bytes(128, 1), out(128, 0x77);
    threefish_encrypt_block_bytes(&k, in.data(), out.data());
    EXPECT_NE(bytes(out.begin(), out.begin() + 32), bytes(32, 0x77));
    EXPECT_EQ(bytes(out.begin() + 32, out.end()), bytes(96, 0x77));

    // The size 768 is stored in the record, and the four calls below must then leave their output
    // alone.
    threefish_set_key(&k, 768, key, tweak);
    out.assign(128, 0x77);
    threefish_encrypt_block_bytes(&k, in.data(), out.data());
    threefish_decrypt_block_bytes(&k, in.data(), out.data());
    uint64_t w[16];
    std::memset(w, 0x77, sizeof w);
    threefish_encrypt_block_words(&k, key, w);
    threefish_decrypt_block_words(&k, key, w);
    EXPECT_EQ(out, bytes(128, 0x77));
    EXPECT_EQ(bytes(reinterpret_cast<uint8_t*>(w), reinterpret_cast<uint8_t*>(w) + 128), bytes(128, 0x77));
}

TEST(threefish, random_round_trips)
{
    for (unsigned bits : {256u, 512u, 1024u}) {
        for (uint32_t seed = 0; seed < 20; ++seed) {
            // The offsets 100 and 200 keep the seeds of key, tweak and plaintext apart, as seed
            // stays below 20. The key has 128 bytes, enough for the largest size.
            const auto key = le_words(random_bytes(128, seed)), tweak = le_words(random_bytes(16, seed + 100));
            threefish_key k;
            threefish_set_key(&k, bits, key.data(), tweak.data());
            const bytes p = random_bytes(bits / 8, seed + 200);
            bytes c(p.size()), back(p.size());
            threefish_encrypt_block_bytes(&k, p.data(), c.data());
            threefish_decrypt_block_bytes(&k, c.data(), back.data());
            // Without this, a cipher that merely copied its input would pass the round trip.
            EXPECT_NE(c, p);
            EXPECT_EQ(back, p) << bits << " " << seed;
        }
    }
}

// The many-block form of Threefish-1024 on each of its forms this processor
// has: the published vectors as one run of blocks, and runs of 1 to 13 blocks
// (the side-by-side groups and the single blocks after them) under random keys
// and tweaks against the byte form block by block, apart and in place.
TEST(threefish, many_blocks_match_the_byte_form)
{
    // A xorshift generator with a fixed start, so that failures repeat. The start must not be
    // zero, since zero would yield only zeros.
    uint64_t seed = 0x243F6A8885A308D3ull;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    int forms_run = 0;
    for (threefish_form form : {threefish_form::portable, threefish_form::avx512}) {
        // threefish_use_form both asks for a form and selects it, so the calls below run on the
        // form named in the trace.
        if (!threefish_use_form(form))
            continue;
        ++forms_run;
        SCOPED_TRACE(int(form));
        for (const auto& v : load_vectors()) {
            if (v.bits != 1024)
                continue;
            threefish_key k;
            threefish_set_key(&k, 1024, le_words(v.key).data(), le_words(v.tweak).data());
            bytes out(v.plain.size());
            threefish_encrypt_1024_blocks(&k, v.plain.data(), out.data(), v.plain.size() / 128);
            EXPECT_EQ(to_hex(out), to_hex(v.cipher));
        }
        for (size_t n = 1; n <= 13; ++n) {
            SCOPED_TRACE(n);
            uint64_t key[16], tweak[2] = {next(), next()};
            for (uint64_t& w : key)
                w = next();
            threefish_key k;
            threefish_set_key(&k, 1024, key, tweak);
            bytes in(128 * n), expect(128 * n), out(128 * n);
            for (auto& b : in)
                b = uint8_t(next());
            for (size_t i = 0; i < n; ++i)
                threefish_encrypt_block_bytes(&k, in.data() + 128 * i, expect.data() + 128 * i);
            threefish_encrypt_1024_blocks(&k, in.data(), out.data(), n);
            EXPECT_EQ(out, expect);
            // The in-place run comes last because it overwrites the input that the earlier calls
            // read.
            threefish_encrypt_1024_blocks(&k, in.data(), in.data(), n);
            EXPECT_EQ(in, expect);
        }
        // Another key size leaves the output as it was.
        threefish_key k512;
        const uint64_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8}, tweak[2] = {9, 10};
        threefish_set_key(&k512, 512, key, tweak);
        bytes untouched(128, 0x5a);
        // Input and output are the same buffer, so even one encrypted block would disturb the
        // fill.
        threefish_encrypt_1024_blocks(&k512, untouched.data(), untouched.data(), 1);
        EXPECT_EQ(untouched, bytes(128, 0x5a));
    }
    EXPECT_GE(forms_run, 1);
    // Evaluation stops at the first success, which leaves avx512 in use where it is available and
    // portable otherwise.
    EXPECT_TRUE(threefish_use_form(threefish_form::avx512) || threefish_use_form(threefish_form::portable));
}
