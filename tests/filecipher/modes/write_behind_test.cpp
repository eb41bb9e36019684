// The writer behind the block-mode ciphers: every byte handed over arrives,
// in order, and a failed write stops the run.
#include "filecipher/modes/write_behind.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

TEST(WriteBehind, EveryStepArrivesInOrder)
{
    std::string written;
    write_behind w(64, [&](const unsigned char* p, size_t n) {
        written.append(reinterpret_cast<const char*>(p), n);
        return true;
    });
    ASSERT_TRUE(w.usable());
    std::string expected;
    for (int step = 0; step < 200; ++step) {
        unsigned char* b = w.buffer();
        // Each step overwrites the whole buffer it got: a buffer still being
        // written would show as damage in the result.
        std::memset(b, 'a' + step % 26, w.size());
        const size_t from = size_t(step % 5), n = size_t(step % 7) * 9;
        ASSERT_TRUE(w.submit(from, n, step < 199));
        expected.append(n, char('a' + step % 26));
    }
    EXPECT_TRUE(w.finish());
    EXPECT_EQ(written, expected);
}

TEST(WriteBehind, AFailedWriteStopsTheRun)
{
    int calls = 0;
    write_behind w(16, [&](const unsigned char*, size_t) { return ++calls < 3; });
    bool refused = false;
    for (int step = 0; step < 10 && !refused; ++step)
        refused = !w.submit(0, 16, true);
    EXPECT_FALSE(w.finish());
    EXPECT_EQ(calls, 3); // nothing written after the failure
    EXPECT_TRUE(refused);
}

TEST(WriteBehind, OneStepIsWrittenAtOnce)
{
    std::string written;
    write_behind w(8, [&](const unsigned char* p, size_t n) {
        written.append(reinterpret_cast<const char*>(p), n);
        return true;
    });
    std::memcpy(w.buffer(), "one step", 8);
    ASSERT_TRUE(w.submit(0, 8, false));
    EXPECT_EQ(written, "one step"); // no thread: written before submit returned
    EXPECT_TRUE(w.finish());
}
