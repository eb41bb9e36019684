// Hashing a file behind the thread that writes it: the value is the one of
// the finished file, and a writer that fails or never starts ends the hash
// with false instead of leaving it waiting.
#include "bignum/longnumber.h"
#include "core/files/file_reader.h"
#include "hashing/hash_by_name.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

longnumber key_of(int seed, uint32_t capacity)
{
    longnumber key(8);
    std::string value;
    for (uint32_t i = 0; i < capacity; ++i)
        value += char(seed * 31 + int(i) * 7);
    key.from_bytes(reinterpret_cast<const unsigned char*>(value.data()), int(value.size()));
    key.resize(capacity, 0);
    return key;
}

std::string hex_of(longnumber& value)
{
    wxString out;
    value.to_hex(out, 0);
    return out.ToStdString();
}

// Writes bytes to path in uneven pieces, telling growth; stops after
// fail_at bytes with a failure when fail_at is below the size.
void write_growing(const std::string& path, const std::string& bytes, file_growth& growth, size_t fail_at)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    growth.started(fd);
    size_t done = 0;
    for (size_t piece = 1; done < bytes.size() && done < fail_at; piece = piece * 3 + 17) {
        const size_t n = std::min({piece, bytes.size() - done, fail_at - done});
        ASSERT_EQ(::write(fd, bytes.data() + done, n), ssize_t(n));
        done += n;
        growth.grew(done);
        std::this_thread::yield();
    }
    ::close(fd);
    growth.ended(done == bytes.size());
}

} // namespace

TEST(growing_file, the_keyed_hashes_behind_the_writer_are_those_of_the_finished_file)
{
    temp_dir dir;
    const std::string bytes = pattern_bytes(300000, 5);
    const uint32_t offset = 1234;
    for (const char* name : {"Tolvas_c", "Tolvas_b", "Tolvas_d", "sha2", "JH", "skein"}) {
        for (int seed : {1, 2}) {
            SCOPED_TRACE(std::string(name) + " key " + std::to_string(seed));
            const longnumber key = key_of(seed, 128);
            const std::string path = dir.file("body");
            file_growth growth;
            std::thread writer(write_growing, path, std::cref(bytes), std::ref(growth), bytes.size());
            longnumber followed(8);
            bool ok;
            {
                const std::string reach = growth.name();
                follow_growth scope(growth, reach, bytes.size());
                ok = get_lonu_keyed_hash(followed, reach, key, 128, name, false, offset);
            }
            writer.join();
            ASSERT_TRUE(ok);
            longnumber finished(8);
            ASSERT_TRUE(get_lonu_keyed_hash(finished, path, key, 128, name, false, offset));
            EXPECT_EQ(hex_of(followed), hex_of(finished));
        }
    }
}

TEST(growing_file, a_failed_or_unstarted_writer_ends_the_hash)
{
    message_log log;
    temp_dir dir;
    const longnumber key = key_of(3, 128);
    // The longer body takes "Tolvas_c" through its threaded form, the writer
    // failing in its second batch.
    for (size_t size : {200000, 400000}) {
        for (const char* name : {"Tolvas_c", "sha2", "JH", "skein"}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
            const std::string bytes = pattern_bytes(size, 6);
            file_growth growth;
            const size_t written = size == 200000 ? 70000 : 200000;
            std::thread writer(write_growing, dir.file("body"), std::cref(bytes), std::ref(growth), written);
            longnumber out(8);
            bool ok;
            {
                const std::string reach = growth.name();
                follow_growth scope(growth, reach, bytes.size());
                ok = get_lonu_keyed_hash(out, reach, key, 128, name, false, 0);
            }
            writer.join();
            EXPECT_FALSE(ok);
        }
    }
    file_growth never;
    never.ended(false);
    EXPECT_EQ(never.name(), "");
    EXPECT_FALSE(never.await_beyond(0));
}
