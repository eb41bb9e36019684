#pragma once
// Finding the stored file name in the head of a deciphered body (the bytes
// before an "X:"), as the block-mode decipher roads search it: " fnam: "
// and a token of at most 400 bytes, first straight after the 30-byte random
// lead (later passes: at the start), then at each offset from 10 to 99.
#include <cstddef>
#include <string>

// Only this much of a head is kept and searched; a name lies far inside it.
constexpr size_t name_search_head_limit = 65536;
// Passes of the search before the run gives up.
constexpr int name_search_passes = 11;

enum class name_found { direct, by_offset, none };

// first_pass: skip the 30 lead bytes first. token: the name's UTF-8 bytes.
name_found search_stored_name(const std::string& head, bool first_pass, std::string& token);
