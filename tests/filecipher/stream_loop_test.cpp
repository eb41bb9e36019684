// The stream loop with keystream made steps ahead and the writing on a thread
// of its own: the same bytes as one step at a time, every begin ended on
// every way out, and a failed step, read or write ending the loop cleanly.
#include "filecipher/stream_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>

namespace {

constexpr int h = 4096; // 64 blocks a step

unsigned char keystream_byte(uint64_t block, size_t i)
{
    return static_cast<unsigned char>(block * 131 + i * 7 + (block >> 8));
}

// Fills a step only when it is ended, so a loop that used a step before its
// end would write wrong bytes; fails the end numbered fail_at (from 1).
class deferred_source : public keystream_source {
public:
    explicit deferred_source(size_t depth, size_t fail_at = 0) : depth_(depth), fail_at_(fail_at) {}
    bool begin(size_t blocks, unsigned char* out) override
    {
        queue_.push_back({blocks, out, next_});
        next_ += blocks;
        most_ = std::max(most_, queue_.size());
        return true;
    }
    bool end() override
    {
        if (queue_.empty())
            return false;
        const step s = queue_.front();
        queue_.pop_front();
        if (++ended_ == fail_at_)
            return false;
        for (size_t b = 0; b < s.blocks; ++b)
            for (size_t i = 0; i < size_t(h); ++i)
                s.out[b * h + i] = keystream_byte(s.first + b, i);
        return true;
    }
    size_t depth() const override { return depth_; }

    size_t outstanding() const { return queue_.size(); }
    size_t most_outstanding() const { return most_; }

private:
    struct step {
        size_t blocks;
        unsigned char* out;
        uint64_t first;
    };
    size_t depth_;
    size_t fail_at_;
    size_t ended_ = 0;
    size_t most_ = 0;
    uint64_t next_ = 0;
    std::deque<step> queue_;
};

struct memory_reader {
    const std::string& data;
    size_t at = 0;
    size_t fail_after = SIZE_MAX; // bytes
    bool read(unsigned char* dst, size_t n)
    {
        if (at + n > data.size() || at + n > fail_after)
            return false;
        std::copy(data.begin() + long(at), data.begin() + long(at + n), dst);
        at += n;
        return true;
    }
};

// Written to from the loop's writer thread; read after the loop returned.
struct memory_writer {
    std::string bytes;
    size_t fail_at = 0;      // the write numbered so (from 1) fails
    std::atomic<size_t> calls{0};
    bool write(const void* p, size_t n)
    {
        if (++calls == fail_at)
            return false;
        bytes.append(static_cast<const char*>(p), n);
        return true;
    }
};

std::string expected(const std::string& data)
{
    std::string out = data;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ keystream_byte(i / h, i % h));
    return out;
}

std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 2654435761u) >> 13);
    return s;
}

} // namespace

TEST(stream_loop, steps_made_ahead_give_the_bytes_of_one_step_at_a_time)
{
    const uint64_t step = stream_chunk_blocks(h);
    // Less than a step, whole steps, more steps than the queue holds, and a tail.
    for (uint64_t full : {uint64_t(0), uint64_t(3), step, 3 * step, 7 * step + 5, 20 * step}) {
        for (size_t tail : {size_t(0), size_t(17)}) {
            for (size_t depth : {size_t(1), size_t(6)}) {
                SCOPED_TRACE("full " + std::to_string(full) + " tail " + std::to_string(tail) + " depth " +
                             std::to_string(depth));
                const std::string data = pattern(size_t(full) * h + tail);
                memory_reader in{data};
                memory_writer out;
                deferred_source ks(depth);
                stream_progress progress(true, false, full);
                EXPECT_EQ(stream_loop(in, out, full, tail, h, ks, progress), stream_result::done);
                EXPECT_EQ(out.bytes, expected(data));
                EXPECT_EQ(ks.outstanding(), 0u);
                EXPECT_LE(ks.most_outstanding(), depth);
            }
        }
    }
}

TEST(stream_loop, a_failure_midway_ends_every_step_and_stops_writing)
{
    const uint64_t step = stream_chunk_blocks(h);
    const uint64_t full = 12 * step;
    const std::string data = pattern(size_t(full) * h + 9);
    for (size_t depth : {size_t(1), size_t(6)}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        {
            // The fourth step cannot be made: nothing of it or after it is
            // written (what was still queued before it may be given up).
            memory_reader in{data};
            memory_writer out;
            deferred_source ks(depth, 4);
            stream_progress progress(true, false, full);
            EXPECT_EQ(stream_loop(in, out, full, 9, h, ks, progress), stream_result::keystream_failed);
            EXPECT_LE(out.bytes.size(), size_t(3 * step) * h);
            EXPECT_EQ(out.bytes, expected(data.substr(0, out.bytes.size())));
            EXPECT_EQ(ks.outstanding(), 0u);
        }
        {
            // The second write fails: no write is tried after it.
            memory_reader in{data};
            memory_writer out;
            out.fail_at = 2;
            deferred_source ks(depth);
            stream_progress progress(true, false, full);
            EXPECT_EQ(stream_loop(in, out, full, 9, h, ks, progress), stream_result::write_failed);
            EXPECT_EQ(out.calls.load(), 2u);
            EXPECT_EQ(out.bytes, expected(data.substr(0, size_t(step) * h)));
            EXPECT_EQ(ks.outstanding(), 0u);
        }
        {
            // The input ends early, in the fifth step.
            memory_reader in{data};
            in.fail_after = size_t(4 * step + 1) * h;
            memory_writer out;
            deferred_source ks(depth);
            stream_progress progress(true, false, full);
            EXPECT_EQ(stream_loop(in, out, full, 9, h, ks, progress), stream_result::read_failed);
            EXPECT_LE(out.bytes.size(), size_t(4 * step) * h);
            EXPECT_EQ(out.bytes, expected(data.substr(0, out.bytes.size())));
            EXPECT_EQ(ks.outstanding(), 0u);
        }
        {
            // The last write (the tail) fails.
            memory_reader in{data};
            memory_writer out;
            out.fail_at = 13;
            deferred_source ks(depth);
            stream_progress progress(true, false, full);
            EXPECT_EQ(stream_loop(in, out, full, 9, h, ks, progress), stream_result::write_failed);
            EXPECT_EQ(out.bytes.size(), size_t(full) * h);
        }
    }
}
