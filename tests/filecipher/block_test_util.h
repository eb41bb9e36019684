#pragma once
// Shared by the block-mode cipher tests.
#include <cstdint>
#include <string>
#include <vector>

namespace block_test {

// The fifteen block-mode names.
const std::vector<std::string>& block_names();

// n bytes of a fixed pattern (seed picks it).
std::string pattern(size_t n, unsigned seed);

// A fixed test key of n bytes.
std::vector<unsigned char> test_key(size_t n, unsigned seed = 1);

std::string to_hex(const unsigned char* p, size_t n);
std::vector<unsigned char> from_hex(const std::string& hex);

} // namespace block_test

using namespace block_test;
