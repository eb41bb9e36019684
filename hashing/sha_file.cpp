// SHA-256/224 and SHA-512/384 of a file from an offset, through libcrypto.
#include "core/files/file_reader.h"
#include "core/secure_memory.h"
#include "hashing/file_digests.h"
#include "hashing/sha2_adapter.h"

#include <cstring>

namespace {

// The two SHA-2 families behind one streaming loop.
struct sha2_ops {
    using ctx = sha2_context;
    static int starts(ctx& c, int v) { return ::sha2_starts(c, v); }
    static int update(ctx& c, const unsigned char* d, size_t n) { return ::sha2_update(c, d, n); }
    static int finish(ctx& c, unsigned char* o) { return ::sha2_finish(c, o); }
    static size_t out_len(int v) { return v ? 28 : 32; }
};
struct sha4_ops {
    using ctx = sha4_context;
    static int starts(ctx& c, int v) { return ::sha4_starts(c, v); }
    static int update(ctx& c, const unsigned char* d, size_t n) { return ::sha4_update(c, d, n); }
    static int finish(ctx& c, unsigned char* o) { return ::sha4_finish(c, o); }
    static size_t out_len(int v) { return v ? 48 : 64; }
};

template <typename Ops>
int sha_file(const char* name, unsigned char* out, int variant, long long offset)
{
    if (offset < 0)
        return 2;
    file_stream in;
    if (!in.open(name))
        return 1;
    if (!in.skip(static_cast<uint64_t>(offset)))
        return 2;
    typename Ops::ctx ctx; // freed on every return
    if (Ops::starts(ctx, variant) != 0)
        return 2;
    // Large steps straight from the read-ahead buffer: the digest's own cost
    // per call stays out of the way. The scratch copy only takes a step that
    // straddles two reads (the file's bytes: wiped at the end).
    secure_bytes scratch(sha_step_bytes);
    if (scratch.size() != sha_step_bytes)
        return 2;
    for (;;) {
        size_t n = 0;
        const unsigned char* data = in.view(sha_step_bytes, scratch.data(), n);
        if (n == 0)
            break;
        if (Ops::update(ctx, data, n) != 0)
            return 2;
    }
    unsigned char digest[64];
    const int rc = Ops::finish(ctx, digest);
    if (in.failed() || rc != 0) {
        secure_wipe(digest, sizeof digest);
        return 2;
    }
    std::memcpy(out, digest, Ops::out_len(variant));
    return 0;
}

} // namespace

int sha2_file_from(const char* name, unsigned char* out, int is224, long long offset)
{
    return sha_file<sha2_ops>(name, out, is224, offset);
}

int sha4_file_from(const char* name, unsigned char* out, int is384, long long offset)
{
    return sha_file<sha4_ops>(name, out, is384, offset);
}
