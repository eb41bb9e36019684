// The stream loop with keystream made steps ahead and the writing on a thread
// of its own: the same bytes as one step at a time, every begin ended on
// every way out, and a failed step, read or write ending the loop cleanly.
#include "filecipher/modes/stream_engine.h"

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
    const size_t step_bytes = size_t(step) * h;
    struct fault {
        const char* what;
        size_t failing_end, failing_write, read_limit;
        stream_result result;
        size_t most_written; // bytes; what was queued before the fault may be given up
        size_t writes;       // tried in all, 0: not checked
    };
    const fault faults[] = {
        {"the fourth step cannot be made", 4, 0, SIZE_MAX, stream_result::keystream_failed, 3 * step_bytes, 0},
        {"the second write fails", 0, 2, SIZE_MAX, stream_result::write_failed, step_bytes, 2},
        {"the input ends in the fifth step", 0, 0, 4 * step_bytes + h, stream_result::read_failed, 4 * step_bytes, 0},
        {"the last write (the tail) fails", 0, 13, SIZE_MAX, stream_result::write_failed, 12 * step_bytes, 13},
    };
    for (size_t depth : {size_t(1), size_t(6)}) {
        for (const fault& f : faults) {
            SCOPED_TRACE(std::string(f.what) + ", depth " + std::to_string(depth));
            memory_reader in{data};
            in.fail_after = f.read_limit;
            memory_writer out;
            out.fail_at = f.failing_write;
            deferred_source ks(depth, f.failing_end);
            stream_progress progress(true, false, full);
            EXPECT_EQ(stream_loop(in, out, full, 9, h, ks, progress), f.result);
            EXPECT_EQ(ks.outstanding(), 0u);
            EXPECT_LE(out.bytes.size(), f.most_written);
            EXPECT_EQ(out.bytes, expected(data.substr(0, out.bytes.size())));
            if (f.writes > 0) {
                // A failed write is the last one tried, and all before it were made.
                EXPECT_EQ(out.calls.load(), f.writes);
                EXPECT_EQ(out.bytes.size(), f.most_written);
            }
        }
    }
}
