#pragma once
// Test bytes as strings: a fixed pattern and hex both ways. A header of its
// own, since some folders keep hex helpers of other types under these names.
#include <cstddef>
#include <cstdint>
#include <string>

// n bytes of a fixed pseudo-random pattern (the same for a seed every run).
std::string pattern_bytes(size_t n, uint32_t seed = 1);
std::string to_hex(const std::string& bytes);
std::string from_hex(const std::string& hex);
