// The AES-256 adapter against the NIST CAVP known-answer files.
#include "filecipher/modes/aes_adapter.h"
#include "tests/support/test_util.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

std::vector<uint8_t> from_hex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

struct aes_vector {
    bool encrypt = true;
    std::vector<uint8_t> key, iv, plain, cipher;
};

std::vector<aes_vector> read_rsp(const std::string& file)
{
    std::ifstream in(test_data("aes/" + file));
    std::vector<aes_vector> out;
    std::string line;
    bool encrypt = true;
    aes_vector v;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "[ENCRYPT]")
            encrypt = true;
        else if (line == "[DECRYPT]")
            encrypt = false;
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos)
            continue;
        const std::string field = line.substr(0, eq), value = line.substr(eq + 3);
        if (field == "COUNT") {
            if (!v.key.empty())
                out.push_back(v);
            v = aes_vector{encrypt, {}, {}, {}, {}};
        }
        else if (field == "KEY")
            v.key = from_hex(value);
        else if (field == "IV")
            v.iv = from_hex(value);
        else if (field == "PLAINTEXT")
            v.plain = from_hex(value);
        else if (field == "CIPHERTEXT")
            v.cipher = from_hex(value);
    }
    if (!v.key.empty())
        out.push_back(v);
    return out;
}

const char* const ecb_files[] = {"ECBGFSbox256.rsp", "ECBKeySbox256.rsp", "ECBVarKey256.rsp", "ECBVarTxt256.rsp"};
const char* const cbc_files[] = {"CBCGFSbox256.rsp", "CBCKeySbox256.rsp", "CBCVarKey256.rsp", "CBCVarTxt256.rsp"};

} // namespace

TEST(aes_adapter, nist_ecb_files)
{
    size_t checked = 0;
    for (const char* file : ecb_files) {
        const auto vectors = read_rsp(file);
        ASSERT_GT(vectors.size(), 0u) << file;
        for (const aes_vector& v : vectors) {
            ASSERT_EQ(v.key.size(), 32u);
            aes256 aes;
            uint8_t out[16];
            if (v.encrypt) {
                ASSERT_TRUE(aes.set_encrypt_key(v.key.data()));
                ASSERT_TRUE(aes.encrypt_block(v.plain.data(), out));
                EXPECT_EQ(std::vector<uint8_t>(out, out + 16), v.cipher) << file;
                EXPECT_FALSE(aes.decrypt_block(v.cipher.data(), out)); // no decryption schedule
            } else {
                ASSERT_TRUE(aes.set_decrypt_key(v.key.data()));
                std::vector<uint8_t> in_place = v.cipher;
                ASSERT_TRUE(aes.decrypt_ecb(in_place.data(), 1));
                EXPECT_EQ(in_place, v.plain) << file;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 500u);
}

// Each CBC vector is one block; chained through the adapter's runs they also
// check that the chaining value carries over between calls.
TEST(aes_adapter, nist_cbc_files_one_block_and_chained_runs)
{
    for (const char* file : cbc_files) {
        for (const aes_vector& v : read_rsp(file)) {
            aes256 aes;
            std::vector<uint8_t> chain = v.iv;
            if (v.encrypt) {
                ASSERT_TRUE(aes.set_encrypt_key(v.key.data()));
                std::vector<uint8_t> data = v.plain;
                ASSERT_TRUE(aes.encrypt_cbc(data.data(), 1, chain.data()));
                EXPECT_EQ(data, v.cipher) << file;
                EXPECT_EQ(chain, v.cipher); // the next block chains with this one
            } else {
                ASSERT_TRUE(aes.set_decrypt_key(v.key.data()));
                std::vector<uint8_t> data = v.cipher;
                ASSERT_TRUE(aes.decrypt_cbc(data.data(), 1, chain.data()));
                EXPECT_EQ(data, v.plain) << file;
                EXPECT_EQ(chain, v.cipher);
            }
        }
    }
}

// A run split over calls equals one run, and the ECB blocks chained by hand.
TEST(aes_adapter, split_runs_equal_one_run)
{
    const auto vectors = read_rsp("CBCVarTxt256.rsp");
    ASSERT_GE(vectors.size(), 8u);
    std::vector<uint8_t> stream;
    for (size_t i = 0; i < 8; ++i)
        stream.insert(stream.end(), vectors[i].plain.begin(), vectors[i].plain.end());
    uint8_t key[32], iv[16];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(i * 7 + 1);
    for (int i = 0; i < 16; ++i)
        iv[i] = static_cast<uint8_t>(0xa0 + i);

    aes256 enc;
    ASSERT_TRUE(enc.set_encrypt_key(key));
    std::vector<uint8_t> whole = stream, split = stream, by_hand = stream;
    std::vector<uint8_t> c1(iv, iv + 16), c2(iv, iv + 16);
    ASSERT_TRUE(enc.encrypt_cbc(whole.data(), 8, c1.data()));
    ASSERT_TRUE(enc.encrypt_cbc(split.data(), 3, c2.data()));
    ASSERT_TRUE(enc.encrypt_cbc(split.data() + 48, 5, c2.data()));
    EXPECT_EQ(whole, split);
    std::vector<uint8_t> prev(iv, iv + 16);
    for (size_t b = 0; b < 8; ++b) {
        for (size_t j = 0; j < 16; ++j)
            by_hand[16 * b + j] ^= prev[j];
        ASSERT_TRUE(enc.encrypt_block(&by_hand[16 * b], &by_hand[16 * b]));
        prev.assign(by_hand.begin() + 16 * b, by_hand.begin() + 16 * b + 16);
    }
    EXPECT_EQ(whole, by_hand);

    aes256 dec;
    ASSERT_TRUE(dec.set_decrypt_key(key));
    std::vector<uint8_t> c3(iv, iv + 16);
    ASSERT_TRUE(dec.decrypt_cbc(whole.data(), 5, c3.data()));
    ASSERT_TRUE(dec.decrypt_cbc(whole.data() + 80, 3, c3.data()));
    EXPECT_EQ(whole, stream);
}

// Long runs go to the library's wide (several blocks at a time) code; split
// at uneven points, in both directions and both modes, they equal the same
// blocks one call at a time.
TEST(aes_adapter, long_runs_equal_single_blocks)
{
    constexpr size_t blocks = 1031;
    std::vector<uint8_t> plain(blocks * 16);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    uint8_t key[32], iv[16];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(255 - i * 5);
    for (int i = 0; i < 16; ++i)
        iv[i] = static_cast<uint8_t>(i * 17);
    aes256 enc, dec;
    ASSERT_TRUE(enc.set_encrypt_key(key));
    ASSERT_TRUE(dec.set_decrypt_key(key));
    for (bool chained : {false, true}) {
        std::vector<uint8_t> one_by_one = plain;
        std::vector<uint8_t> chain(iv, iv + 16);
        for (size_t b = 0; b < blocks; ++b)
            ASSERT_TRUE(chained ? enc.encrypt_cbc(&one_by_one[16 * b], 1, chain.data())
                                : enc.encrypt_ecb(&one_by_one[16 * b], 1));
        for (size_t first : {size_t(1), size_t(7), size_t(9), size_t(1024)}) {
            std::vector<uint8_t> data = plain;
            std::vector<uint8_t> c(iv, iv + 16);
            ASSERT_TRUE(chained ? enc.encrypt_cbc(data.data(), first, c.data()) : enc.encrypt_ecb(data.data(), first));
            ASSERT_TRUE(chained ? enc.encrypt_cbc(data.data() + 16 * first, blocks - first, c.data())
                                : enc.encrypt_ecb(data.data() + 16 * first, blocks - first));
            EXPECT_EQ(data, one_by_one) << "chained " << chained << " split at " << first;
            std::vector<uint8_t> d(iv, iv + 16);
            ASSERT_TRUE(chained ? dec.decrypt_cbc(data.data(), blocks - first, d.data())
                                : dec.decrypt_ecb(data.data(), blocks - first));
            ASSERT_TRUE(chained ? dec.decrypt_cbc(data.data() + 16 * (blocks - first), first, d.data())
                                : dec.decrypt_ecb(data.data() + 16 * (blocks - first), first));
            EXPECT_EQ(data, plain) << "chained " << chained << " split at " << first;
        }
    }
    EXPECT_FALSE(enc.decrypt_ecb(plain.data(), 1)); // each object has one direction
    EXPECT_FALSE(dec.encrypt_cbc(plain.data(), 1, iv));
}
