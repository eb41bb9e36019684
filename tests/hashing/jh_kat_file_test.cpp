// JH over files against the published byte-aligned KAT messages, each written
// to a file (behind an offset, so the skip is exercised too).
#include "bignum/longnumber.h"
#include "hashing/file_digests.h"
#include "tests/hashing/hashing_test_util.h"
#include "tests/support/test_util.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

struct kat_entry {
    std::string msg;
    std::string md;
};

// Collects message and digest pairs. An entry is complete at its MD line, so the Len and Msg lines
// must come before it, with Len first because it decides how Msg is read.
std::vector<kat_entry> read_kat(const std::string& path)
{
    std::vector<kat_entry> out;
    std::ifstream in(path);
    std::string line;
    long bits = -1;
    std::string msg;
    while (std::getline(in, line)) {
        // rfind with position 0 tests for a prefix only, and the value starts right behind it.
        if (line.rfind("Len = ", 0) == 0)
            bits = std::stol(line.substr(6));
        else if (line.rfind("Msg = ", 0) == 0)
            msg = bits == 0 ? std::string() : from_hex(line.substr(6));
        else if (line.rfind("MD = ", 0) == 0) {
            std::string md = line.substr(5);
            // Lower case, to compare with the output of to_hex.
            for (auto& c : md)
                c = char(tolower(c));
            out.push_back({msg, md});
        }
    }
    return out;
}

} // namespace

TEST(jh_file, equals_the_published_kat_messages)
{
    temp_dir dir;
    for (int bits : {256, 512}) {
        const auto kat = read_kat(test_data("jh/ShortMsgKAT_" + std::to_string(bits) + ".bytealigned.txt"));
        ASSERT_GT(kat.size(), 100u);
        // Every seventh entry keeps the run short while still spreading over the message lengths.
        for (size_t i = 0; i < kat.size(); i += 7) {
            const std::string path = dir.file("kat");
            write_bytes(path, "pre" + kat[i].msg);
            longnumber h(8);
            ASSERT_TRUE(jh_file_to_lonu(h, path, bits, false, 3));
            // One more than the digest's 32 or 64 bytes.
            EXPECT_EQ(h.capacity, bits == 256 ? 33u : 65u);
            EXPECT_EQ(to_hex(digit_bytes(h, size_t(bits / 8))), kat[i].md) << bits << " entry " << i;
            unsigned char out[64];
            // The same file through the function that fills a plain buffer, where 0 means success;
            // both ways must skip the three bytes of "pre".
            ASSERT_EQ(jh_hash_file(bits, path.c_str(), out, 3, 4000), 0);
            EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(out), size_t(bits / 8))), kat[i].md);
        }
    }
}
