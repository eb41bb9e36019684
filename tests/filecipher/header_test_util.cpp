/*
 * Takes cipher files apart for the tests: the marker "end_header_info::" divides the bytes into a
 * header, which can be cut into lines, and a body that is found by its offset.
 */
#include "tests/filecipher/header_test_util.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace header_test {

std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string header_of(const std::string& file_bytes)
{
    const size_t at = file_bytes.find("end_header_info::");
    return at == std::string::npos ? file_bytes : file_bytes.substr(0, at);
}

size_t body_offset_of(const std::string& file_bytes)
{
    const size_t at = file_bytes.find("end_header_info::");
    // 17 is the length of the marker itself: found at 100, it gives 117.
    return at == std::string::npos ? at : at + 17;
}

std::vector<std::string> lines_of(const std::string& header)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find('\n', start);
        if (end == std::string::npos)
            end = header.size();
        out.push_back(header.substr(start, end - start));
        // Steps over the line feed, so "a\nb\n" gives two lines and no empty third, while an empty
        // line in the middle is kept.
        start = end + 1;
    }
    return out;
}

std::string replaced(const std::string& s, const std::string& from, const std::string& to)
{
    const size_t at = s.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("not found: " + from);
    std::string out = s;
    out.replace(at, from.size(), to);
    return out;
}

} // namespace header_test
