/*
 * Runs hash functions over generated inputs and compares the hex results with a stored table. The
 * short check_golden passes its default sizes to the long one, which writes an input per size,
 * calls the cases on it and collects pairs of "label size" and value. With the environment
 * variable set, it writes those pairs as the new table and skips; otherwise it loads the table and
 * compares.
 */
#include "tests/hashing/golden_util.h"

#include "bignum/longnumber.h"
#include "tests/hashing/hashing_test_util.h"
#include "tests/support/test_util.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

namespace {
const size_t input_sizes[] = {1, 127, 128, 129, 511, 512, 513, 1500};
} // namespace

std::string golden_hex(longnumber& x)
{
    wxString s;
    x.to_hex(s, 1);
    return s.utf8_string();
}

void check_golden(const std::string& name, const std::vector<golden_case>& cases)
{
    check_golden(name, cases, std::vector<size_t>(std::begin(input_sizes), std::end(input_sizes)));
}

void check_golden(const std::string& name, const std::vector<golden_case>& cases, const std::vector<size_t>& sizes)
{
    temp_dir dir;
    std::vector<std::pair<std::string, std::string>> got;
    for (size_t size : sizes) {
        const std::string file = dir.file("in" + std::to_string(size));
        write_bytes(file, pattern_bytes(size, uint32_t(size * 3 + 1)));
        for (const golden_case& c : cases)
            got.push_back({c.label + " " + std::to_string(size), c.fn(file)});
    }
    const std::string path = test_data("golden/" + name);
    if (std::getenv("QUORVANT_WRITE_GOLDEN")) {
        std::ofstream out(path);
        out << "# Frozen values: <hash> <input bytes> <value hex, output bytes in order>\n";
        out << "# Input of n bytes: pattern_bytes(n, 3n + 1) of tests/hashing/hashing_test_util.cpp\n";
        for (const auto& g : got)
            out << g.first << ' ' << g.second << '\n';
        // Skipping also returns from the function, so freshly written values are not compared with
        // themselves.
        GTEST_SKIP() << "wrote " << path;
    }
    std::map<std::string, std::string> want;
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // The value follows the last space, so "Tolvas_3 128 ab" splits into the key "Tolvas_3
        // 128" and the value "ab".
        const size_t cut = line.rfind(' ');
        want[line.substr(0, cut)] = line.substr(cut + 1);
    }
    // Catches stored rows that no case produces any more, which the loop below would not notice.
    EXPECT_EQ(want.size(), got.size());
    for (const auto& g : got)
        EXPECT_EQ(g.second, want[g.first]) << name << ": " << g.first;
}

