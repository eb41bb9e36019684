// SHA-256/224 and SHA-512/384 of a file from an offset, through mbed TLS.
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
    static void release(ctx& c) { ::sha2_free(c); }
    static size_t out_len(int v) { return v ? 28 : 32; }
};
struct sha4_ops {
    using ctx = sha4_context;
    static int starts(ctx& c, int v) { return ::sha4_starts(c, v); }
    static int update(ctx& c, const unsigned char* d, size_t n) { return ::sha4_update(c, d, n); }
    static int finish(ctx& c, unsigned char* o) { return ::sha4_finish(c, o); }
    static void release(ctx& c) { ::sha4_free(c); }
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
    typename Ops::ctx ctx;
    if (Ops::starts(ctx, variant) != 0) {
        Ops::release(ctx);
        return 2;
    }
    // The digest takes the file in 1,024-byte steps; the stream reads ahead far more.
    unsigned char step[sha_step_bytes];
    for (;;) {
        size_t n = 0;
        const unsigned char* data = in.view(sizeof step, step, n);
        if (n == 0)
            break;
        if (Ops::update(ctx, data, n) != 0) {
            Ops::release(ctx);
            return 2;
        }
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
