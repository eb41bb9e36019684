/*
 * XORs a body with keystream, so the same loop serves enciphering and deciphering. stream_body
 * keeps one keystream step in the making while it reads, XORs and writes the current one, then
 * handles the tail with one more block. The other functions serve the callers around that loop:
 * opening the input, drawing the IV and turning a result into a message.
 */
#include "filecipher/stream_engine.h"
#include "bignum/randpool.h"
#include "core/messages.h"
#include "core/translate.h"

#include <utility>

namespace {

void xor_into(unsigned char* data, const unsigned char* ks, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        data[i] ^= ks[i];
}

// Waits for an outstanding begin on every way out.
struct pending_keystream {
    keystream_source& source;
    bool open = false;
    bool finish()
    {
        if (!open)
            return true;
        // Cleared before the wait, so each begin gets one end, even when the destructor calls
        // finish again.
        open = false;
        return source.end();
    }
    ~pending_keystream() { finish(); }
};

} // namespace

stream_result stream_body(stream_input& in, staged_output& out, uint64_t full_blocks, size_t tail, int h,
                          keystream_source& keystream, stream_progress& progress)
{
    const size_t hb = size_t(h);
    const size_t chunk = stream_chunk_blocks(h);
    // Two keystream buffers, so that the next step's keystream can be made
    // while this step is read, XORed and written.
    secure_bytes ks_a, ks_b, data;
    // At least one block, since a body with only a tail still needs room for its keystream and
    // data.
    const size_t step_blocks = full_blocks < chunk ? size_t(full_blocks > 0 ? full_blocks : 1) : chunk;
    if (!ks_a.resize(step_blocks * hb) || !ks_b.resize(step_blocks * hb) || !data.resize(step_blocks * hb))
        return stream_result::no_memory;
    unsigned char* cur = ks_a.data();
    unsigned char* next = ks_b.data();

    // Declared after the buffers and so destroyed before them: on an early return the wait for end
    // comes first, and no thread is left writing into freed memory.
    pending_keystream pending{keystream};
    uint64_t done = 0;
    size_t now = 0;
    if (full_blocks > 0) {
        now = size_t(full_blocks < chunk ? full_blocks : chunk);
        pending.open = true;
        // The return value is not needed here; a failure shows when finish calls end.
        keystream.begin(now, cur);
    }
    while (done < full_blocks) {
        if (!pending.finish())
            return stream_result::keystream_failed;
        // Blocks beyond the current step. With 10 full blocks and a chunk of 4, left is 6, 2, 0
        // and the steps are 4, 4, 2.
        const uint64_t left = full_blocks - done - now;
        size_t later = 0;
        if (left > 0) {
            later = size_t(left < chunk ? left : chunk);
            pending.open = true;
            keystream.begin(later, next);
        }
        const size_t bytes = now * hb;
        size_t got = 0;
        // A short read is an error too: the caller measured the length, so the file must have
        // changed.
        if (!in.read(data.data(), bytes, got) || got != bytes)
            return stream_result::read_failed;
        for (size_t b = 0; b < now; ++b) {
            progress.step(done + b);
            xor_into(data.data() + b * hb, cur + b * hb, hb);
        }
        if (!out.write(data.data(), bytes))
            return stream_result::write_failed;
        done += now;
        now = later;
        // The buffer being filled becomes the current one; the finish at the top of the loop must
        // pass before it is read.
        std::swap(cur, next);
    }
    if (tail > 0) {
        // Nothing is outstanding here, as the last step began no successor. A whole block is made,
        // but only its first tail bytes are used.
        pending.open = true;
        keystream.begin(1, cur);
        if (!pending.finish())
            return stream_result::keystream_failed;
        size_t got = 0;
        if (!in.read(data.data(), tail, got) || got != tail)
            return stream_result::read_failed;
        xor_into(data.data(), cur, tail);
        if (!out.write(data.data(), tail))
            return stream_result::write_failed;
    }
    return stream_result::done;
}

void report_stream_failure(stream_result result)
{
    switch (result) {
    case stream_result::done:
    case stream_result::keystream_failed:
        break;
    case stream_result::read_failed:
        throwmsg(translated("Error reading the input file!\nAborting."), 5);
        break;
    case stream_result::write_failed:
        throwmsg(translated("Error writing the output file!\nAborting."), 5);
        break;
    case stream_result::no_memory:
        throwmsg(translated("Not enough memory for the cipher buffers!\nAborting."), 5);
        break;
    }
}

bool draw_iv(unsigned char* iv, size_t n)
{
    return random_pool.fill_bytes(int(n), iv) == 1;
}

input_check open_stream_input(const wxString& path, long limit, stream_input& in, const char* missing_text)
{
    const long len = narrow_path_length(path);
    // A path with no narrow form has length -1 and is reported as too long. Of the failures, only
    // the missing file gets a message from this function itself.
    if (len < 0 || len > limit)
        return input_check::too_long;
    if (!regular_file_exists(path)) {
        throwmsg(translated(missing_text), 2);
        return input_check::missing;
    }
    if (!in.open(path))
        return input_check::not_opened;
    return input_check::ok;
}
