#pragma once
// Helpers for the hashing tests: files of known bytes, digests as bytes and
// hex, the messages a call raised, and the outside reference tools.
#include "tests/support/test_bytes.h"
#include "tests/support/test_util.h"

#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

class longnumber;

// The first n digit bytes of a number, least significant first: the output
// bytes of a hash in their own order.
std::string digit_bytes(const longnumber& x, size_t n);

// Completes a block to n bytes with the index padding: byte i becomes
// (i mod 256) XOR block[i mod m], m the bytes given.
std::string index_padded(std::string block, size_t n);

// Regular files whose stated length is more than a read delivers (sysfs):
// one that delivers a few bytes and, where there is one, one that delivers
// none at all. Empty when there is no sysfs.
std::vector<std::string> short_read_files();

// Where the outside tools are; empty when the tool is missing.
std::string jh_reference_module();   // the x11-hash-js folder
bool have_bouncy_castle();

// Runs the tools once over a batch: each request is (path, offset[, key hex]).
struct ref_request {
    std::string path;
    uint64_t offset = 0;
    std::string key_hex;  // Skein only: empty for the plain hash
};
std::vector<std::string> skein_reference(const std::vector<ref_request>& batch);
std::vector<std::string> jh_reference(const std::vector<ref_request>& batch);
// sha256sum / sha512sum over the bodies (bytes after the offset).
std::vector<std::string> sha_reference(const std::string& tool, const std::vector<std::string>& body_paths);
