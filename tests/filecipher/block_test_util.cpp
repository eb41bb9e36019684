/*
 * Gives the block cipher tests repeatable input: the list of names, seeded byte patterns, keys
 * made from those patterns, and hex conversion both ways.
 */
#include "tests/filecipher/block_test_util.h"

#include <cstdio>

namespace block_test {

const std::vector<std::string>& block_names()
{
    static const std::vector<std::string> names = {
        "Csqdjv_3_7", "Tolvas_3", "Tolvas_4",  "Tolvas_5",  "Tolvas_x2", "Tolvas_x5", "Tolvas_o2", "Tolvas_o5",
        "Tolvas_l",   "Tolvas_ls", "Uqvjhc_j8", "Tolvas_lc", "Tolvas_ld", "Tolvas_lb", "aes"};
    return names;
}

std::string pattern(size_t n, unsigned seed)
{
    std::string out(n, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The cast keeps bits 23 to 30 of the state, because the low bits of such a generator
        // repeat after short periods.
        out[i] = static_cast<char>(x >> 23);
    }
    return out;
}

std::vector<unsigned char> test_key(size_t n, unsigned seed)
{
    // The offset keeps a key from equalling the text pattern of the same seed.
    const std::string p = pattern(n, seed + 1000);
    return std::vector<unsigned char>(p.begin(), p.end());
}

std::string to_hex(const unsigned char* p, size_t n)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        out += two;
    }
    return out;
}

std::vector<unsigned char> from_hex(const std::string& hex)
{
    std::vector<unsigned char> out;
    // A single digit left over at the end is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

} // namespace block_test
