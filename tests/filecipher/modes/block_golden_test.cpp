// Frozen values of the block-mode ciphers. They have no outside reference,
// and every locked file depends on each byte: any change fails.
// (QUORVANT_WRITE_GOLDEN=1 writes the files afresh, which is only ever right
// before a cipher's first release.)
#include "filecipher/cipher_tables.h"
#include "filecipher/decipher_file.h"
#include "filecipher/encipher_file.h"
#include "filecipher/modes/key_development.h"
#include "tests/filecipher/block_test_util.h"
#include "tests/support/test_util.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

// Checks the block-mode ciphers against two golden text files, one of developed keys and one of
// stored bodies. Both tests walk block_names(), compute or look up one line per case, and compare
// it with the map that read_golden loads. When writing_golden() is true the comparison is left
// out: the same text is gathered in a string stream, written over the golden file in one go at the
// end, and the test reports itself skipped.
bool writing_golden()
{
    const char* w = std::getenv("QUORVANT_WRITE_GOLDEN");
    return w && std::string(w) == "1";
}

std::string golden_path(const std::string& name)
{
    return test_data("golden/" + name);
}

// Splits each line at its first " = ". A label may hold single spaces, so "aes 8 3 = - 0a1b" gives
// the label "aes 8 3" and the value "- 0a1b". A file that can't be opened gives an empty map,
// which fails at the first lookup, and a repeated label keeps its last value.
std::map<std::string, std::string> read_golden(const std::string& file)
{
    std::map<std::string, std::string> out;
    std::ifstream in(golden_path(file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t at = line.find(" = ");
        if (at != std::string::npos)
            out[line.substr(0, at)] = line.substr(at + 3);
    }
    return out;
}

// The length is part of each label, so every name has one golden line for each length; a length
// added here needs new lines in the file.
const size_t key_lengths[] = {3, 40};

} // namespace

TEST(block_golden, key_development_of_every_row)
{
    std::ostringstream fresh;
    fresh << "# Frozen key development of the block-mode ciphers.\n"
          << "# <name> <h> <key length> = <K' hex> <E hex>; key: test_key(length) of\n"
          << "# tests/filecipher/block_test_util.cpp, h from the lock table (\"aes\": E of 48 bytes).\n";
    const auto golden = read_golden("block_keys.txt");
    for (const std::string& name : block_names()) {
        // "aes" takes a fixed 8 here, not its lock-table value, and h goes into the label as well
        // as into the development.
        const int h = is_aes(name) ? 8 : lock_parameters_of(name).h;
        for (size_t n : key_lengths) {
            const auto key = test_key(n);
            block_keys keys;
            ASSERT_TRUE(develop_block_keys(name, key.data(), int(n), h, keys)) << name << " " << n;
            EXPECT_EQ(int(keys.extra.size()), extra_block_length(name, h));
            EXPECT_EQ(keys.k_prime.size(), is_aes(name) ? 0u : n);
            const std::string label = name + " " + std::to_string(h) + " " + std::to_string(n);
            // "aes" has no K', so "-" stands in its place and the value keeps its two fields. For
            // the other names K' is as long as the key, which is why n serves as its length.
            const std::string value = (keys.k_prime.empty() ? std::string("-") : to_hex(keys.k_prime.data(), n)) +
                                      " " + to_hex(keys.extra.data(), keys.extra.size());
            fresh << label << " = " << value << "\n";
            if (!writing_golden()) {
                auto it = golden.find(label);
                ASSERT_NE(it, golden.end()) << label;
                EXPECT_EQ(value, it->second) << label;
            }
            // The same inputs always give the same bytes; another key other bytes.
            block_keys again, other;
            ASSERT_TRUE(develop_block_keys(name, key.data(), int(n), h, again));
            EXPECT_EQ(to_hex(again.extra.data(), again.extra.size()), to_hex(keys.extra.data(), keys.extra.size()));
            const auto key2 = test_key(n, 2);
            ASSERT_TRUE(develop_block_keys(name, key2.data(), int(n), h, other));
            EXPECT_NE(to_hex(other.extra.data(), other.extra.size()), to_hex(keys.extra.data(), keys.extra.size()));
        }
    }
    if (writing_golden()) {
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the skip returns from the test. The checks on refused names below don't run in that
        // case.
        std::ofstream(golden_path("block_keys.txt")) << fresh.str();
        GTEST_SKIP() << "golden file written";
    }
    // Names outside the block rows develop nothing.
    block_keys none;
    const auto key = test_key(8);
    // Three separate refusals: a name from another mode, a block name in the wrong case, and a
    // right name with a key of length 0. None of them may leave bytes in extra.
    EXPECT_FALSE(develop_block_keys("F_cnt_1c", key.data(), 8, 480, none));
    EXPECT_FALSE(develop_block_keys("tolvas_l", key.data(), 8, 512, none));
    EXPECT_FALSE(develop_block_keys("Tolvas_l", key.data(), 0, 512, none));
    EXPECT_TRUE(none.extra.empty());
}

// One stored body per name, made once at the lock parameters: it must
// decipher to its plaintext for good.
TEST(block_golden, stored_bodies_decipher)
{
    temp_dir dir;
    const auto key = test_key(40);
    const std::string plaintext = pattern(200, 77);
    std::ostringstream fresh;
    fresh << "# Frozen block-mode bodies: <name> = <cipher hex>; plaintext pattern(200, 77), key test_key(40)\n"
          << "# of tests/filecipher/block_test_util.cpp, lock-table parameters, chaining 1.\n";
    const auto golden = read_golden("block_bodies.txt");
    for (const std::string& name : block_names()) {
        // The same p, r and h serve for making a body and for reading it back, so a stored body is
        // tied to its row of the lock table.
        const lock_parameters lp = lock_parameters_of(name);
        if (writing_golden()) {
            write_bytes(dir.file("g"), plaintext);
            ASSERT_TRUE(encipher_file(dir.file("g"), key.data(), 40, lp.p, lp.r, lp.h, 1, name, false));
            const std::string body = read_bytes(dir.file("g") + std::string(algo_suffix(name).mb_str()));
            fresh << name << " = " << to_hex(reinterpret_cast<const unsigned char*>(body.data()), body.size()) << "\n";
            continue;
        }
        // Only the deciphering direction is held to the stored bytes; no fresh cipher is compared
        // with them.
        auto it = golden.find(name);
        ASSERT_NE(it, golden.end()) << name;
        const auto body = from_hex(it->second);
        write_bytes(dir.file("stored"), std::string(body.begin(), body.end()));
        ASSERT_TRUE(decipher_file(0, dir.file("stored"), dir.file("out"), key.data(), 40, lp.p, lp.r, lp.h, 1, name,
                                  false))
            << name;
        EXPECT_EQ(read_bytes(dir.file("out")), plaintext) << name;
    }
    if (writing_golden()) {
        std::ofstream(golden_path("block_bodies.txt")) << fresh.str();
        GTEST_SKIP() << "golden file written";
    }
}
