#pragma once
// Shared by the header cipher file tests: folder listings, header splitting
// and a test answerer for the yes/no question.
#include <string>
#include <vector>
#include <wx/string.h>

namespace header_test {
// The names in a folder, sorted.
std::vector<std::string> entries(const std::string& folder);
// The bytes before "end_header_info::" (npos-safe: the whole file when absent).
std::string header_of(const std::string& file_bytes);
// The offset just past the terminator (npos when absent).
size_t body_offset_of(const std::string& file_bytes);
// The lines of a header text, without their line feeds.
std::vector<std::string> lines_of(const std::string& header);
// Replaces the first occurrence of from by to (which must be there).
std::string replaced(const std::string& s, const std::string& from, const std::string& to);

} // namespace header_test
