#pragma once
// The frame of the thirteen develop-family hashes, shared by the plain and the
// keyed hash by name: block split with the short first block, index padding,
// three first-block rounds, the per-block chaining step, the value.
#include <cstdint>

class file_stream;
class longnumber;

struct family_keys {
    const longnumber* key = nullptr;   // salts the padded first block (whole buffer)
    const longnumber* final = nullptr; // salts the finished value (whole buffer)
};

// Hashes the remaining bytes of in (offset already skipped) into out with
// member t (2 ... 14) and block length b. keys is null for the plain hash.
// unknown_name: the name was not a member's, so the default message is due.
// False, out unchanged, when a read comes up short or a step fails.
// Members 12 ... 14 on inputs of 256 KiB and more develop the blocks' own
// copies on one worker thread beside the chain (joined before return; the
// same bytes); in is read by the calling thread only.
bool hash_develop_family(longnumber& out, file_stream& in, uint64_t remaining, int b, int t,
                         bool show, bool unknown_name, const family_keys* keys);
