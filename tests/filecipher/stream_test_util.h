#pragma once
// Helpers for the stream cipher tests: pattern bytes, the messages and
// progress windows a call raised, and one way to call every cipher by name.
#include "tests/support/test_bytes.h"
#include "tests/support/test_util.h"

#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

std::string xor_bytes(const std::string& a, const std::string& b);

// The names of a folder's entries, sorted (to see that nothing was left).
std::vector<std::string> folder_entries(const std::string& folder);

// A stream cipher as the tests drive it.
struct stream_name {
    const char* name;
    const char* suffix;
    int h;
};
// Every name, the counter modes at h 480 and 512.
const std::vector<stream_name>& all_stream_names();
bool is_cntmode(const std::string& name);

// Enciphers path into path + suffix: threaded with encipher_file_cntmode_mt
// (counter modes only), else with encipher_file_cntmode.
bool encipher_by(const stream_name& c, const std::string& path, const std::string& key, bool threaded,
                 int e = 2, int r = 3);
// Deciphers the body from offset into out: threaded with
// decipher_file_cntmode_mt, else with the plain reader of the name.
bool decipher_by(const stream_name& c, const std::string& path, const std::string& out,
                 const std::string& key, bool threaded, int e = 2, int r = 3, uint32_t offset = 0);
