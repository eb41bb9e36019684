#pragma once
// The one loop every stream file cipher runs: full blocks in large steps, each
// XORed with its keystream block, then the tail of exactly the measured length.
#include "core/files/staged_output.h"
#include "filecipher/modes/stream_common.h"
#include "core/messages.h"
#include "core/mixing/mixing_scratch.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Makes keystream blocks in counter order, each call going on where the last
// ended. begin may hand the work to other threads; end waits for the oldest
// begin not yet ended and tells whether every block of it was fully made.
// Up to depth() begins may be outstanding; every begin is followed by its end.
class keystream_source {
public:
    virtual ~keystream_source() = default;
    virtual bool begin(size_t blocks, unsigned char* out) = 0;
    virtual bool end() = 0;
    virtual size_t depth() const { return 1; }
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

// Ends the outstanding begins, oldest first, on every way out.
struct pending_keystream {
    keystream_source& source;
    size_t open = 0;
    void begin(size_t blocks, unsigned char* out)
    {
        ++open;
        source.begin(blocks, out);
    }
    bool finish()
    {
        if (open == 0)
            return true;
        --open;
        return source.end();
    }
    ~pending_keystream()
    {
        while (open > 0)
            finish();
    }
};

// Hands the filled data buffers to a thread of its own that writes them in
// order, so that the next step is read and XORed meanwhile. Without that
// thread (not wanted, or it could not be started) each buffer is written at
// once. Once a write has failed the rest are given up.
template <class Writer>
class write_behind {
public:
    write_behind(Writer& out, bool threaded) : out_(out), threaded_(threaded) {}
    ~write_behind() { stop(true); }
    write_behind(const write_behind&) = delete;
    write_behind& operator=(const write_behind&) = delete;

    // The buffers of bytes each (and the thread); false when memory runs out.
    bool prepare(size_t bytes)
    {
        for (size_t i = 0; i < (threaded_ ? slots : 1); ++i)
            if (!bufs_[i].resize(bytes))
                return false;
        if (threaded_) {
            try {
                thread_ = std::thread(&write_behind::run, this);
            } catch (...) {
                threaded_ = false;
            }
        }
        return true;
    }
    // The next free buffer (waiting for one); nullptr once a write has failed.
    unsigned char* buffer()
    {
        if (!threaded_)
            return failed_ ? nullptr : bufs_[0].data();
        std::unique_lock<std::mutex> hold(lock_);
        room_.wait(hold, [this] { return failed_ || count_ < slots; });
        return failed_ ? nullptr : bufs_[(head_ + count_) % slots].data();
    }
    // Writes or queues the first n bytes of the buffer buffer() gave.
    bool submit(size_t n)
    {
        if (!threaded_) {
            failed_ = failed_ || !out_.write(bufs_[0].data(), n);
            return !failed_;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (failed_)
                return false;
            sizes_[(head_ + count_) % slots] = n;
            ++count_;
        }
        queued_.notify_one();
        return true;
    }
    // Waits for every queued write; false when one failed.
    bool finish()
    {
        if (threaded_) {
            std::unique_lock<std::mutex> hold(lock_);
            room_.wait(hold, [this] { return count_ == 0; });
        }
        stop(false);
        return !failed_;
    }

private:
    static constexpr size_t slots = 3;

    void run()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            queued_.wait(hold, [this] { return count_ > 0 || stop_; });
            if (count_ == 0)
                return;
            const size_t at = head_;
            bool ok = !failed_ && !cancel_;
            if (ok) {
                hold.unlock();
                ok = out_.write(bufs_[at].data(), sizes_[at]);
                hold.lock();
            }
            failed_ = failed_ || !ok;
            head_ = (head_ + 1) % slots;
            --count_;
            room_.notify_all();
        }
    }
    // Ends the thread; cancel gives up what is still queued.
    void stop(bool cancel)
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
            cancel_ = cancel;
        }
        queued_.notify_one();
        thread_.join();
        // What the writer had to say (a failed write) is shown here, in order.
        show_queued_messages();
    }

    Writer& out_;
    bool threaded_;
    secure_bytes bufs_[slots];
    size_t sizes_[slots] = {};
    std::mutex lock_;
    std::condition_variable queued_;
    std::condition_variable room_;
    std::thread thread_;
    size_t head_ = 0;  // the oldest queued buffer, under lock_
    size_t count_ = 0; // buffers queued, under lock_
    bool failed_ = false;
    bool stop_ = false;
    bool cancel_ = false;
};

} // namespace stream_detail

template <class Reader, class Writer>
stream_result stream_loop(Reader& in, Writer& out, uint64_t full_blocks, size_t tail, int h,
                          keystream_source& keystream, stream_progress& progress, final_block last)
{
    const size_t hb = size_t(h);
    const size_t chunk = stream_chunk_blocks(h);
    const size_t step_blocks = full_blocks < chunk ? size_t(full_blocks > 0 ? full_blocks : 1) : chunk;
    const uint64_t steps = (full_blocks + chunk - 1) / chunk;
    // One keystream buffer more than the source may fill at once: the steps
    // ahead are made while this one is read, XORed and written.
    size_t depth = keystream.depth() > 0 ? keystream.depth() : 1;
    if (depth > steps)
        depth = steps > 0 ? size_t(steps) : 1;
    std::vector<secure_bytes> ks(depth + 1);
    for (secure_bytes& b : ks)
        if (!b.resize(step_blocks * hb))
            return stream_result::no_memory;
    // With keystream made ahead on other threads the writing goes to one of
    // its own too; the file's bytes and their order are the same.
    stream_detail::write_behind<Writer> sink(out, depth > 1);
    if (!sink.prepare(step_blocks * hb))
        return stream_result::no_memory;

    stream_detail::pending_keystream pending{keystream};
    auto step_size = [&](uint64_t step) {
        const uint64_t left = full_blocks - step * chunk;
        return size_t(left < chunk ? left : chunk);
    };
    uint64_t begun = 0;
    for (; begun < steps && begun < depth; ++begun)
        pending.begin(step_size(begun), ks[size_t(begun % (depth + 1))].data());
    uint64_t done = 0;
    for (uint64_t step = 0; step < steps; ++step) {
        if (!pending.finish())
            return stream_result::keystream_failed;
        if (begun < steps) {
            pending.begin(step_size(begun), ks[size_t(begun % (depth + 1))].data());
            ++begun;
        }
        const unsigned char* cur = ks[size_t(step % (depth + 1))].data();
        const size_t now = step_size(step);
        const size_t bytes = now * hb;
        unsigned char* data = sink.buffer();
        if (!data)
            return stream_result::write_failed;
        if (!in.read(data, bytes))
            return stream_result::read_failed;
        for (size_t b = 0; b < now; ++b)
            progress.step(done + b);
        xor_into(data, cur, bytes);
        if (!sink.submit(bytes))
            return stream_result::write_failed;
        done += now;
    }
    if (tail > 0 || last == final_block::always) {
        unsigned char* cur = ks[0].data();
        pending.begin(1, cur);
        if (!pending.finish())
            return stream_result::keystream_failed;
        if (tail > 0) {
            unsigned char* data = sink.buffer();
            if (!data)
                return stream_result::write_failed;
            if (!in.read(data, tail))
                return stream_result::read_failed;
            xor_into(data, cur, tail);
            if (!sink.submit(tail))
                return stream_result::write_failed;
        }
    }
    return sink.finish() ? stream_result::done : stream_result::write_failed;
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
