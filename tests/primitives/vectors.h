#pragma once
// Small helpers for the known-answer files of the primitives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// Hex digits to bytes; spaces and other separators are skipped.
bytes from_hex(const std::string& text);
std::string to_hex(const uint8_t* data, size_t len);
inline std::string to_hex(const bytes& b) { return to_hex(b.data(), b.size()); }

// The lines of a text file, each without its line end.
std::vector<std::string> read_lines(const std::string& path);

bytes random_bytes(size_t len, uint32_t seed);

// Piece lengths that add up to len: a mix of empty, tiny, odd and block-crossing pieces.
std::vector<size_t> split_lengths(size_t len, uint32_t seed);

// Bytes to 64-bit words and back, little-endian, as Skein and Threefish count them.
std::vector<uint64_t> le_words(const bytes& b);
bytes le_bytes(const std::vector<uint64_t>& w);
