// Block-mode ciphers: the progress window, and failures that must stop the
// call instead of writing a damaged cipher.
#include "bignum/longnumber.h"
#include "filecipher/modes/block_body.h"
#include "filecipher/decipher_file.h"
#include "filecipher/encipher_file.h"
#include "filecipher/lock/lock_file.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
const unsigned char k[] = "block-mode fault test key, 32 b.";
const int kl = 32;
} // namespace

TEST(block_faults, progress_window_and_values)
{
    temp_dir dir;
    message_log log;
    progress_log progress(box_text::with_maximum);
    // 130-byte blocks, about 2,000 to a run: several runs in 1 MiB.
    write_bytes(dir.file("p"), pattern_bytes(1 << 20, 3));
    ASSERT_TRUE(encipher_file(dir.file("p"), k, kl, 4, 2, 65, 1, "Csqdjv_3_7", true));
    EXPECT_EQ(progress_log::boxes, std::vector<std::string>{"Enciphering Progress|Computer is working hard :-)|100"});
    ASSERT_GE(progress_log::values.size(), 3u);
    EXPECT_LE(progress_log::values.size(), 100u);
    for (size_t i = 1; i < progress_log::values.size(); ++i)
        EXPECT_GT(progress_log::values[i], progress_log::values[i - 1]);
    EXPECT_EQ(progress_log::values.back(), 100);
    const std::vector<int> enciphering = progress_log::values;

    progress.clear();
    ASSERT_TRUE(decipher_file(0, dir.file("p_c3"), dir.file("back"), k, kl, 4, 2, 65, 1, "Csqdjv_3_7", true));
    EXPECT_EQ(progress_log::boxes, std::vector<std::string>{"Deciphering Progress|Computer is working hard :-)|100"});
    // Block 1 is read on its own first, so the runs end one block later.
    ASSERT_EQ(progress_log::values.size(), enciphering.size());
    for (size_t i = 0; i < enciphering.size(); ++i)
        EXPECT_LE(progress_log::values[i] - enciphering[i], 1);
    EXPECT_EQ(progress_log::values.back(), 100);

    // Flag clear: the window is there and never moves; one block: nothing to move.
    progress.clear();
    ASSERT_TRUE(encipher_file(dir.file("p"), k, kl, 0, 1, 16, 1, "aes", false));
    EXPECT_EQ(progress_log::boxes.size(), 1u);
    EXPECT_TRUE(progress_log::values.empty());
    write_bytes(dir.file("one"), "x");
    progress.clear();
    ASSERT_TRUE(encipher_file(dir.file("one"), k, kl, 4, 2, 512, 1, "Tolvas_l", true));
    EXPECT_EQ(progress_log::boxes.size(), 1u);
    EXPECT_TRUE(progress_log::values.empty());
    EXPECT_TRUE(log.lines().empty()) << log.all();
}

// The develop transforms refuse a key below 2 bytes. The call ends there: no
// cipher under a half-developed key, an older cipher of that name kept, and
// lock_file keeps the plaintext.
TEST(block_faults, a_failed_key_development_ends_the_call)
{
    temp_dir dir;
    const unsigned char one[] = {0x42};
    write_bytes(dir.file("p"), "plain");
    write_bytes(dir.file("p_l"), "an older cipher");
    {
        message_log log;
        EXPECT_FALSE(encipher_file(dir.file("p"), one, 1, 4, 2, 512, 1, "Tolvas_l", false));
    }
    EXPECT_EQ(read_bytes(dir.file("p_l")), "an older cipher");
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"p", "p_l"}));

    longnumber key;
    key.setint(0x42);
    {
        message_log log;
        EXPECT_FALSE(lock_file(dir.file("p"), key, "Tolvas_lc", 0));
    }
    EXPECT_EQ(read_bytes(dir.file("p")), "plain");
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"p", "p_l"}));
    // "Csqdjv_3_7" develops nothing: a one-byte key works there.
    ASSERT_TRUE(lock_file(dir.file("p"), key, "Csqdjv_3_7", 0));
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"p_c3", "p_l"}));
}

// A 16-byte "aes" block holds a size header of at most ten digits.
TEST(block_faults, aes_refuses_ten_billion_bytes)
{
    temp_dir dir;
    const std::string big = dir.file("big");
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const bool sparse = ::ftruncate(fd, off_t(aes_payload_limit)) == 0;
    ::close(fd);
    if (!sparse)
        GTEST_SKIP() << "no sparse file of 10 GB here";
    message_log log;
    EXPECT_FALSE(encipher_file(big, k, kl, 0, 1, 16, 1, "aes", false));
    EXPECT_TRUE(log.has("N:File too large for aes!\nAborting.")) << log.all();
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"big"});
}
