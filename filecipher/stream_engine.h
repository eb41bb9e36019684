#pragma once
// The one loop every stream file cipher runs: full blocks in large steps, each
// XORed with its keystream block, then the tail of exactly the measured length.
#include "filecipher/staged_output.h"
#include "filecipher/stream_common.h"

#include <cstddef>
#include <cstdint>
#include <utility>

// Makes keystream blocks in counter order, each call going on where the last
// ended. begin may hand the work to other threads; end waits for it and tells
// whether every block was fully made. A begin is always followed by its end.
class keystream_source {
public:
    virtual ~keystream_source() = default;
    virtual bool begin(size_t blocks, unsigned char* out) = 0;
    virtual bool end() = 0;
};

// A source that does the work inside begin (the calling thread).
class keystream_sync : public keystream_source {
public:
    bool begin(size_t blocks, unsigned char* out) override
    {
        ok_ = make(blocks, out);
        return ok_;
    }
    bool end() override { return ok_; }

protected:
    virtual bool make(size_t blocks, unsigned char* out) = 0;

private:
    bool ok_ = true;
};

enum class stream_result { done, keystream_failed, read_failed, write_failed, no_memory };

// Reads full_blocks blocks of h bytes and then tail bytes (< h) from in and
// writes them XORed with the keystream. The progress steps before each block.
stream_result stream_body(stream_input& in, staged_output& out, uint64_t full_blocks, size_t tail, int h,
                          keystream_source& keystream, stream_progress& progress);

// Whether the keystream block after the full blocks is made when the tail is
// empty (the appended ciphers have always made it, and fail when it fails).
enum class final_block { with_tail, always };

// stream_body over any reader (bool read(unsigned char*, size_t): exactly n
// bytes) and writer (bool write(const void*, size_t): all n bytes).
template <class Reader, class Writer>
stream_result stream_loop(Reader& in, Writer& out, uint64_t full_blocks, size_t tail, int h,
                          keystream_source& keystream, stream_progress& progress,
                          final_block last = final_block::with_tail);

// A stream_input read as the loop wants it: exactly n bytes or false.
struct exact_reader {
    stream_input& in;
    bool read(unsigned char* dst, size_t n)
    {
        size_t got = 0;
        return in.read(dst, n, got) && got == n;
    }
};

// Shows what went wrong for a result other than done (keystream failures
// have been shown by the develop that failed).
void report_stream_failure(stream_result result);

// A stored body of h-byte blocks from offset on: the IV block, then the data
// in full blocks and a tail.
struct body_extent {
    uint64_t body = 0; // bytes from offset on
    uint64_t full = 0; // full data blocks
    size_t tail = 0;   // data bytes after them
};
body_extent body_extent_of(uint64_t length, uint32_t offset, size_t h);
// Reads the h-byte IV block at offset; false when the body is shorter or the read fails.
bool read_iv_block(stream_input& in, uint32_t offset, const body_extent& extent, unsigned char* block, size_t h);

// The start of every enciphered body: draws an IV of h bytes into iv (kept
// for the counters) and writes the block encipher_iv(iv, block) makes of it.
// False after the message (none when encipher_iv fails; it shows its own).
template <class Writer, class IvCipher>
bool write_iv_block(Writer& out, secure_bytes& iv, size_t h, IvCipher&& encipher_iv);

// Commits the output; false after the write failure's message.
bool commit_stream_output(staged_output& out);

// The plain file's name for a body read from path: given_out when given, else
// path less ending (3 bytes) or less ".ciph" / "_ciph"; false after "unknown
// filename marker! \n aborting (2)" for any other ending.
bool marked_plain_output(const wxString& path, const wxString* given_out, const char* ending, wxString& out);

// Draws an IV of n bytes from random_pool; false after the pool's message.
bool draw_iv(unsigned char* iv, size_t n);

// The start of every operation: the path limit, the file's existence, the
// open and the length. missing_text is shown for 2 s when the file is absent.
enum class input_check { ok, too_long, missing, not_opened };
input_check open_stream_input(const wxString& path, long limit, stream_input& in, const char* missing_text);

namespace stream_detail {

inline void xor_into(unsigned char* data, const unsigned char* ks, size_t n)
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
        open = false;
        return source.end();
    }
    ~pending_keystream() { finish(); }
};

} // namespace stream_detail

template <class Reader, class Writer>
stream_result stream_loop(Reader& in, Writer& out, uint64_t full_blocks, size_t tail, int h,
                          keystream_source& keystream, stream_progress& progress, final_block last)
{
    using stream_detail::xor_into;
    const size_t hb = size_t(h);
    const size_t chunk = stream_chunk_blocks(h);
    // Two keystream buffers, so that the next step's keystream can be made
    // while this step is read, XORed and written.
    secure_bytes ks_a, ks_b, data;
    const size_t step_blocks = full_blocks < chunk ? size_t(full_blocks > 0 ? full_blocks : 1) : chunk;
    if (!ks_a.resize(step_blocks * hb) || !ks_b.resize(step_blocks * hb) || !data.resize(step_blocks * hb))
        return stream_result::no_memory;
    unsigned char* cur = ks_a.data();
    unsigned char* next = ks_b.data();

    stream_detail::pending_keystream pending{keystream};
    uint64_t done = 0;
    size_t now = 0;
    if (full_blocks > 0) {
        now = size_t(full_blocks < chunk ? full_blocks : chunk);
        pending.open = true;
        keystream.begin(now, cur);
    }
    while (done < full_blocks) {
        if (!pending.finish())
            return stream_result::keystream_failed;
        const uint64_t left = full_blocks - done - now;
        size_t later = 0;
        if (left > 0) {
            later = size_t(left < chunk ? left : chunk);
            pending.open = true;
            keystream.begin(later, next);
        }
        const size_t bytes = now * hb;
        if (!in.read(data.data(), bytes))
            return stream_result::read_failed;
        for (size_t b = 0; b < now; ++b) {
            progress.step(done + b);
            xor_into(data.data() + b * hb, cur + b * hb, hb);
        }
        if (!out.write(data.data(), bytes))
            return stream_result::write_failed;
        done += now;
        now = later;
        std::swap(cur, next);
    }
    if (tail > 0 || last == final_block::always) {
        pending.open = true;
        keystream.begin(1, cur);
        if (!pending.finish())
            return stream_result::keystream_failed;
    }
    if (tail > 0) {
        if (!in.read(data.data(), tail))
            return stream_result::read_failed;
        xor_into(data.data(), cur, tail);
        if (!out.write(data.data(), tail))
            return stream_result::write_failed;
    }
    return stream_result::done;
}

template <class Writer, class IvCipher>
bool write_iv_block(Writer& out, secure_bytes& iv, size_t h, IvCipher&& encipher_iv)
{
    secure_bytes block(h);
    if (!iv.resize(h) || iv.size() != h || block.size() != h) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    if (!draw_iv(iv.data(), h))
        return false;
    if (!encipher_iv(iv.data(), block.data()))
        return false;
    if (!out.write(block.data(), h)) {
        report_stream_failure(stream_result::write_failed);
        return false;
    }
    return true;
}
