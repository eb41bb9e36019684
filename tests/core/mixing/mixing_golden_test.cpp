// Frozen outputs of the mixing family. Stored MACs, key lists, signatures and
// cipher files depend on every byte these transforms produce, so any change
// of an output fails here. The vectors were written once by running this test
// with QUORVANT_WRITE_GOLDEN=<file>; they are never regenerated to make a
// change pass.
#include "tests/core/mixing/mixing_cases.h"
#include "tests/support/test_util.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

const char* const golden_file = "golden/mixing_vectors.txt";
const std::string separator = " | ";

// Short outputs are kept whole, long ones by their SHA-256.
std::string frozen_form(const bytes& out)
{
    return out.size() <= 128 ? to_hex(out) : "sha256:" + sha256_hex(out);
}

int adjusted_length(const mixing_case& c, int n)
{
    if (c.even_only && n % 2)
        ++n;
    return n < c.min_len ? c.min_len : n;
}

std::map<std::string, std::string> compute_all()
{
    std::map<std::string, std::string> all;
    for (const mixing_case& c : mixing_cases())
        for (int len : {2, 17, 128, 4096}) {
            const int n = adjusted_length(c, len);
            bytes b = pattern(static_cast<size_t>(n), static_cast<uint32_t>(n));
            const bool ok = c.run(b.data(), n);
            all[c.name + " @" + std::to_string(n)] = ok ? frozen_form(b) : "failed";
        }
    for (const shaped_case& c : shaped_cases()) {
        bytes out;
        const bool ok = c.run(out);
        all[c.name] = ok ? frozen_form(out) : "failed";
    }
    return all;
}

std::map<std::string, std::string> load(const std::string& path)
{
    std::map<std::string, std::string> m;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t at = line.rfind(separator);
        if (at != std::string::npos)
            m[line.substr(0, at)] = line.substr(at + separator.size());
    }
    return m;
}

} // namespace

// Every form of the inner steps (the narrow one, the vector forms this
// processor has, and both vector forms built against SIMDE) gives the frozen bytes.
class mixing_golden : public ::testing::TestWithParam<named_form> {};

INSTANTIATE_TEST_SUITE_P(forms, mixing_golden, ::testing::ValuesIn(every_step_form()),
                         [](const ::testing::TestParamInfo<named_form>& info) { return info.param.name; });

TEST_P(mixing_golden, outputs_are_frozen)
{
    const step_form_scope in_use(GetParam().form);
    const std::map<std::string, std::string> actual = compute_all();
    if (const char* target = std::getenv("QUORVANT_WRITE_GOLDEN")) {
        std::ofstream out(target);
        out << "# Frozen outputs of the mixing family: case @ block length | output hex"
               " (sha256: of the output above 128 bytes).\n"
               "# Inputs are pattern(length, seed) of tests/core/mixing/mixing_cases.cpp. Never edit.\n";
        for (const auto& [name, value] : actual)
            out << name << separator << value << "\n";
        GTEST_SKIP() << "golden vectors written to " << target;
    }
    const std::map<std::string, std::string> expected = load(test_data(golden_file));
    ASSERT_FALSE(expected.empty()) << "missing " << golden_file;
    for (const auto& [name, value] : actual) {
        const auto it = expected.find(name);
        if (it == expected.end()) {
            ADD_FAILURE() << "no frozen value for " << name;
            continue;
        }
        EXPECT_NE(value, "failed") << name;
        EXPECT_EQ(value, it->second) << name;
    }
    for (const auto& [name, value] : expected)
        EXPECT_TRUE(actual.count(name)) << "frozen case no longer computed: " << name;
}
