/*
 * Turns the text of vector files into bytes and words, and makes repeatable test data. Random
 * bytes and piece lengths depend only on their arguments, so a failing case comes back on the next
 * run.
 */
#include "tests/primitives/vectors.h"

#include <cctype>
#include <fstream>
#include <random>

bytes from_hex(const std::string& text)
{
    bytes out;
    // The first digit of a pair, or -1 when none is waiting. An odd digit at the end is dropped.
    int high = -1;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

std::string to_hex(const uint8_t* data, size_t len)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < len; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    // A file that can't be opened gives an empty list and no error, so callers should check how
    // many entries they got.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bytes random_bytes(size_t len, uint32_t seed)
{
    std::mt19937 gen(seed);
    bytes b(len);
    for (auto& v : b) v = static_cast<uint8_t>(gen());
    return b;
}

std::vector<size_t> split_lengths(size_t len, uint32_t seed)
{
    static const size_t steps[] = {0, 1, 7, 0, 31, 32, 33, 64, 65, 127, 128, 129, 3, 200};
    std::vector<size_t> out;
    size_t at = 0;
    // The seed picks the starting step, so different seeds cut the same length differently.
    for (size_t i = seed; at < len; ++i) {
        size_t n = steps[i % (sizeof steps / sizeof steps[0])];
        if (n > len - at) n = len - at;
        out.push_back(n);
        at += n;
    }
    // Ends with an empty piece, so even length 0 yields one update.
    out.push_back(0);
    return out;
}

std::vector<uint64_t> le_words(const bytes& b)
{
    // Bytes beyond the last full word are ignored: 20 bytes give 2 words.
    std::vector<uint64_t> w(b.size() / 8);
    for (size_t i = 0; i < w.size(); ++i)
        for (int j = 0; j < 8; ++j) w[i] |= uint64_t(b[8 * i + j]) << (8 * j);
    return w;
}

bytes le_bytes(const std::vector<uint64_t>& w)
{
    bytes b(w.size() * 8);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(w[i / 8] >> (8 * (i % 8)));
    return b;
}
