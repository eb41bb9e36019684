// Skein of a file from an offset, and its MAC with a key.
#include "core/files/file_reader.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "hashing/file_digests.h"
#include "primitives/skein.h"

#include <optional>
#include <vector>
#include <wx/filefn.h>

namespace {

void news(const char* text)
{
    newsbox(translated(text));
}

void thrown(const char* text, int seconds)
{
    throwmsg(translated(text), seconds);
}

// Wipes the context on every way out: a MAC context holds the key.
struct skein_1024 {
    // The destructor wipes this memory even on returns that come before skein_ctx_prepare has run,
    // so no early return needs its own clean-up.
    skein_ctx ctx;
    ~skein_1024() { secure_wipe(&ctx, sizeof ctx); }
};

} // namespace

// The buffer out is handed only to skein_final, so a return before that call leaves it as the
// caller passed it. A result of 3 has two causes: nothing was left to hash, or an update failed on
// a full chunk.
int skein_hash_file(const wxString& name, unsigned char* out, long long offset, uint32_t read_size,
                    bool verbose)
{
    // A missing file gives 5 and stays silent unless verbose is set, while a file that exists but
    // can't be opened gives 1 and always shows a message.
    if (!wxFileExists(name)) {
        if (verbose)
            thrown("file to hash does not exist!\nDo Nothing.", 3);
        return 5;
    }
    file_stream in;
    uint64_t length = 0;
    if (!in.open(name) || !in.length(length)) {
        news("could not open file");
        return 1;
    }
    // A negative offset counts as 0, so the whole file is hashed.
    const uint64_t skip = offset > 0 ? static_cast<uint64_t>(offset) : 0;
    skein_1024 s;
    // An offset equal to the length already lands here: 100 bytes with offset 100 leave nothing.
    // The digest of an empty message goes to out, and 3 tells the caller so. The test runs before
    // the read_size check, so a zero read_size doesn't matter in this case.
    if (length <= skip) {
        if (verbose)
            thrown("Warning:\ndetermine hash of empty (or near empty) file? \nreturning dummy!", 2);
        skein_ctx_prepare(&s.ctx, 1024);
        skein_init(&s.ctx, 1024);
        if (skein_final(&s.ctx, out) != 0) {
            thrown("skein finalizing error", 5);
            return 5;
        }
        return 3;
    }
    // Zero would divide by zero in full_chunks below, and n < read_size could never become true to
    // end the loop.
    if (read_size == 0)
        return 2;
    std::optional<progress_box> progress;
    if (verbose)
        progress.emplace(translated("Hashing Progress"), translated("Skein Hashing......"));
    if (!in.skip(skip)) {
        news("could not read enough bytes from file!");
        return 2;
    }
    if (skein_ctx_prepare(&s.ctx, 1024) != 0) {
        if (verbose)
            thrown("skein error 1", 3);
        return 1;
    }
    if (skein_init(&s.ctx, 1024) != 0) {
        if (verbose)
            thrown("skein error 2", 3);
        return 2;
    }
    const uint64_t body = length - skip;
    const uint64_t full_chunks = body / read_size;
    // More than 10 full chunks also keeps the divisor full_chunks - 1 below at 10 or more.
    const bool moving = verbose && full_chunks > 10;
    std::vector<unsigned char> buf(read_size);
    uint64_t absorbed = 0;
    int shown = 0;
    for (uint64_t k = 0;; ++k) {
        size_t n = 0;
        // The data may lie in the stream's own buffer and not in buf, so hash through chunk.
        const unsigned char* chunk = in.view(read_size, buf.data(), n);
        absorbed += n;
        // A short view ends the loop. With read_size 1000, a body of 2500 bytes comes as 1000,
        // 1000 and 500; one of 2000 comes as 1000, 1000 and 0, and the last update then adds no
        // bytes.
        const bool last = n < read_size;
        // A body that ends before the length taken, or a failed read, is not the file.
        if (last && (in.failed() || absorbed < body)) {
            news("error reading file to hash");
            return 2;
        }
        if (skein_update(&s.ctx, chunk, n) != 0) {
            if (verbose)
                thrown(last ? "skein error 4" : "skein error 3", 3);
            return last ? 4 : 3;
        }
        if (moving) {
            // With 11 full chunks and a tail, k = 10 gives 100 and the tail's k = 11 gives 110,
            // hence the cap.
            uint64_t v = 100 * k / (full_chunks - 1);
            if (v > 100)
                v = 100;
            if (static_cast<int>(v) > shown) {
                shown = static_cast<int>(v);
                progress->update(shown);
            }
        }
        if (last)
            break;
    }
    progress.reset();
    if (skein_final(&s.ctx, out) != 0) {
        thrown("skein finalizing error", 5);
        return 5;
    }
    return 0;
}

// Unlike skein_hash_file, this never takes the file's length: an empty remainder is simply a MAC
// over no bytes with result 0, and messages appear without a verbose switch.
int skein_mac_file(const char* name, unsigned char* out, uint32_t key_len, const unsigned char* key,
                   long long offset, uint32_t read_size)
{
    file_stream in;
    if (!in.open(name)) {
        news("could not open file");
        return 1;
    }
    if (offset > 0 && !in.skip(static_cast<uint64_t>(offset))) {
        news("could not read enough bytes from file!");
        return 2;
    }
    if (read_size == 0)
        return 2;
    skein_1024 s;
    if (skein_ctx_prepare(&s.ctx, 1024) != 0) {
        thrown("skein error 1", 3);
        return 1;
    }
    if (skein_mac_init(&s.ctx, key, key_len, 1024) != 0) {
        thrown("skein error 2", 3);
        return 2;
    }
    std::vector<unsigned char> buf(read_size);
    for (;;) {
        size_t n = 0;
        const unsigned char* chunk = in.view(read_size, buf.data(), n);
        // With no length to compare against, this flag is the only thing that tells a failed read
        // from the end of the file, so it is checked before the chunk is used.
        if (in.failed()) {
            news("error reading file to hash");
            return 2;
        }
        const bool last = n < read_size;
        if (skein_update(&s.ctx, chunk, n) != 0) {
            thrown(last ? "skein error 4" : "skein error 3", 3);
            return last ? 4 : 3;
        }
        if (last)
            break;
    }
    if (skein_final(&s.ctx, out) != 0) {
        thrown("skein finalizing error", 5);
        return 5;
    }
    return 0;
}
