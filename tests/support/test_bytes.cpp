/*
 * Makes repeatable test data and converts it to and from hex text.
 */
#include "tests/support/test_bytes.h"

std::string pattern_bytes(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    // The added constant keeps seed 0 from giving a zero state, which the shifts below could not
    // leave.
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

std::string to_hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string from_hex(const std::string& hex)
{
    std::string out;
    // Setting bit 32 folds upper case to lower, so 'F' and 'f' both give 15.
    auto val = [](char c) { return c <= '9' ? c - '0' : (c | 32) - 'a' + 10; };
    // An odd last digit is dropped: "abc" gives the single byte 0xab.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(val(hex[i]) * 16 + val(hex[i + 1]));
    return out;
}
