#pragma once
// Frozen outputs for the number developments and the at-rest transform.
// Each line of a golden file is "<case> => <output>"; the case spells out the
// inputs. QUORVANT_WRITE_GOLDEN=1 rewrites the file from the current code
// (only ever done once, when a transform first lands).
#include "bignum/longnumber.h"
#include "tests/support/test_util.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace golden {

// Deterministic test bytes: a small LCG per seed.
inline std::vector<unsigned char> pattern(size_t n, uint32_t seed)
{
    std::vector<unsigned char> v(n);
    uint32_t s = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        v[i] = static_cast<unsigned char>(s >> 24);
    }
    return v;
}

// Bytes in storage order (least significant first), two hex digits each.
inline std::string hex(const unsigned char* p, size_t n)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}
inline std::string hex(const std::vector<unsigned char>& v) { return hex(v.data(), v.size()); }

// The whole buffer: what later developments see.
inline std::string buffer(const longnumber& n)
{
    return "cap=" + std::to_string(n.capacity) + " " + hex(n.digits, n.capacity);
}

// A number of the given capacity holding the bytes (the rest zero).
inline longnumber number(const std::vector<unsigned char>& bytes, uint32_t capacity)
{
    longnumber n(capacity);
    for (size_t i = 0; i < bytes.size() && i < capacity; ++i)
        n.digits[i] = bytes[i];
    n.setsize(1);
    return n;
}

class file {
public:
    explicit file(const std::string& name)
        : path_(test_data("golden/" + name)), writing_(std::getenv("QUORVANT_WRITE_GOLDEN") != nullptr)
    {
        std::ifstream in(path_);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            const size_t at = line.find(" => ");
            if (at != std::string::npos)
                expected_[line.substr(0, at)] = line.substr(at + 4);
            else
                header_.push_back(line);
        }
        if (!writing_) {
            EXPECT_FALSE(expected_.empty()) << "no golden values in " << path_;
        }
    }
    ~file()
    {
        if (!writing_)
            return;
        std::ofstream out(path_);
        out << "# Frozen outputs; a change here breaks stored files. \"<case> => <output>\",\n"
               "# bytes least significant first.\n";
        for (const auto& l : lines_)
            out << l.first << " => " << l.second << "\n";
    }
    void check(const std::string& key, const std::string& value)
    {
        if (writing_) {
            lines_.emplace_back(key, value);
            return;
        }
        auto it = expected_.find(key);
        ASSERT_NE(it, expected_.end()) << "no golden value for " << key;
        EXPECT_EQ(it->second, value) << key;
        ++checked_;
    }
    // Every frozen case was computed (none silently dropped).
    void expect_all_checked() const
    {
        if (!writing_) {
            EXPECT_EQ(checked_, expected_.size()) << path_;
        }
    }

private:
    std::string path_;
    bool writing_;
    std::map<std::string, std::string> expected_;
    std::vector<std::string> header_;
    std::vector<std::pair<std::string, std::string>> lines_;
    size_t checked_ = 0;
};

} // namespace golden
