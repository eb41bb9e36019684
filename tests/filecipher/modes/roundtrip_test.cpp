// Every stream name round-trips over the sizes around its block length, with
// short, middling and long keys, through both readers.
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

std::vector<size_t> sizes_for(int h)
{
    const size_t b = size_t(h);
    return {0, 1, b - 1, b, b + 1, 4 * b, 5 * b, 8 * b, 9 * b + 7, size_t(1) << 20};
}

// Enciphers plain with the threaded writer into p + suffix; both readers must
// give it back.
void threaded_file_reads_back_both_ways(const stream_name& c, const temp_dir& dir, const std::string& key,
                                        const std::string& plain)
{
    write_bytes(dir.file("p"), plain);
    ASSERT_TRUE(encipher_by(c, dir.file("p"), key, true));
    const std::string cipher = dir.file("p") + c.suffix;
    ASSERT_TRUE(decipher_by(c, cipher, dir.file("a"), key, true));
    ASSERT_TRUE(decipher_by(c, cipher, dir.file("b"), key, false));
    EXPECT_EQ(read_bytes(dir.file("a")), plain);
    EXPECT_EQ(read_bytes(dir.file("b")), plain);
}

} // namespace

TEST(stream_roundtrip, every_name_size_and_key)
{
    temp_dir dir;
    uint32_t seed = 10;
    for (const stream_name& c : all_stream_names()) {
        for (size_t keylen : {1, 64, 512}) {
            const std::string key = pattern_bytes(keylen, seed++);
            for (size_t size : sizes_for(c.h)) {
                SCOPED_TRACE(std::string(c.name) + " h " + std::to_string(c.h) + " key " +
                             std::to_string(keylen) + " size " + std::to_string(size));
                const std::string plain = pattern_bytes(size, seed++);
                const std::string path = dir.file("p.bin");
                const std::string cipher = path + c.suffix;
                write_bytes(path, plain);
                const bool threaded = (seed & 1) != 0;
                ASSERT_TRUE(encipher_by(c, path, key, threaded));
                const std::string body = read_bytes(cipher);
                EXPECT_EQ(body.size(), size + size_t(c.h));
                EXPECT_EQ(read_bytes(path), plain);
                if (size >= size_t(c.h)) {
                    EXPECT_NE(body.substr(size_t(c.h)), plain);
                }
                // Both readers, whichever writer made it.
                ASSERT_TRUE(decipher_by(c, cipher, dir.file("out_mt"), key, true));
                ASSERT_TRUE(decipher_by(c, cipher, dir.file("out_plain"), key, false));
                EXPECT_EQ(read_bytes(dir.file("out_mt")), plain);
                EXPECT_EQ(read_bytes(dir.file("out_plain")), plain);
                if (size == size_t(c.h) + 1 && keylen == 64) {
                    // A second encipherment draws a fresh IV: the whole body differs.
                    ASSERT_TRUE(encipher_by(c, path, key, !threaded));
                    const std::string again = read_bytes(cipher);
                    ASSERT_EQ(again.size(), body.size());
                    size_t same = 0;
                    for (size_t i = 0; i < body.size(); ++i)
                        same += body[i] == again[i];
                    EXPECT_LT(same, body.size() / 16);
                    // A wrong key deciphers without complaint into other bytes.
                    const std::string wrong = pattern_bytes(keylen, seed + 1000);
                    ASSERT_TRUE(decipher_by(c, cipher, dir.file("wrong"), wrong, false));
                    const std::string bad = read_bytes(dir.file("wrong"));
                    EXPECT_EQ(bad.size(), plain.size());
                    EXPECT_NE(bad, plain);
                }
            }
        }
    }
    // Nothing but the files made here is left.
    auto left = folder_entries(dir.path());
    for (const auto& f : left)
        EXPECT_EQ(f.find(".p.bin"), std::string::npos) << f;
}

TEST(stream_roundtrip, threaded_and_plain_writers_match_at_group_edges)
{
    // 4, 5, 8, 9 full blocks: no group, one group, one group and four singles,
    // two groups and one. The same IV block must give the same body.
    temp_dir dir;
    const std::string key = pattern_bytes(33, 7);
    for (const stream_name& c : all_stream_names()) {
        if (!is_cntmode(c.name))
            continue;
        for (size_t blocks : {4, 5, 8, 9}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.h) + " blocks " + std::to_string(blocks));
            const std::string plain = pattern_bytes(blocks * size_t(c.h) + 11, uint32_t(blocks));
            threaded_file_reads_back_both_ways(c, dir, key, plain);
            const std::string cipher = dir.file("p") + c.suffix;
            // A body with zero data deciphers to the keystream itself: both readers agree.
            const std::string body = read_bytes(cipher);
            write_bytes(dir.file("z"), body.substr(0, size_t(c.h)) + std::string(plain.size(), '\0'));
            ASSERT_TRUE(decipher_by(c, dir.file("z"), dir.file("za"), key, true));
            ASSERT_TRUE(decipher_by(c, dir.file("z"), dir.file("zb"), key, false));
            EXPECT_EQ(read_bytes(dir.file("za")), read_bytes(dir.file("zb")));
            EXPECT_EQ(xor_bytes(read_bytes(dir.file("za")), body.substr(size_t(c.h))), plain);
        }
    }
}

TEST(stream_roundtrip, more_steps_than_the_workers_run_ahead)
{
    // About ten 256 KiB steps: the workers' queue of steps wraps round, and
    // the threaded reader must give what the plain one gives.
    temp_dir dir;
    const std::string key = pattern_bytes(48, 21);
    const std::string plain = pattern_bytes((size_t(5) << 19) + 333, 22);
    for (const stream_name& c : all_stream_names()) {
        if (std::string(c.name) != "flight" && std::string(c.name) != "G_wrb_8y")
            continue;
        SCOPED_TRACE(c.name);
        threaded_file_reads_back_both_ways(c, dir, key, plain);
    }
}

TEST(stream_roundtrip, e_zero_stores_the_iv_and_reads_it_back)
{
    temp_dir dir;
    const std::string key = pattern_bytes(20, 3);
    for (const stream_name& c : all_stream_names()) {
        SCOPED_TRACE(c.name);
        const std::string plain = pattern_bytes(3 * size_t(c.h) + 5, 4);
        write_bytes(dir.file("p"), plain);
        ASSERT_TRUE(encipher_by(c, dir.file("p"), key, true, 0));
        const std::string cipher = dir.file("p") + c.suffix;
        ASSERT_TRUE(decipher_by(c, cipher, dir.file("o"), key, false, 0));
        EXPECT_EQ(read_bytes(dir.file("o")), plain);
        // Read with e = 2 the stored IV is taken for an enciphered one: other bytes.
        ASSERT_TRUE(decipher_by(c, cipher, dir.file("o2"), key, false, 2));
        EXPECT_NE(read_bytes(dir.file("o2")), plain);
    }
}

TEST(stream_roundtrip, body_at_an_offset)
{
    // The bytes before the offset are never read; a body of h + 10 bytes has
    // only a tail.
    temp_dir dir;
    const std::string key = pattern_bytes(16, 5);
    for (const stream_name& c : all_stream_names()) {
        SCOPED_TRACE(c.name);
        const std::string plain = pattern_bytes(10, 6);
        write_bytes(dir.file("p"), plain);
        ASSERT_TRUE(encipher_by(c, dir.file("p"), key, false));
        const std::string body = read_bytes(dir.file("p") + c.suffix);
        write_bytes(dir.file("joined"), std::string(100, 'H') + body);
        ASSERT_TRUE(decipher_by(c, dir.file("joined"), dir.file("o"), key, true, 2, 3, 100));
        EXPECT_EQ(read_bytes(dir.file("o")), plain);
        ASSERT_TRUE(decipher_by(c, dir.file("joined"), dir.file("o2"), key, false, 2, 3, 100));
        EXPECT_EQ(read_bytes(dir.file("o2")), plain);
    }
}

TEST(stream_roundtrip, worked_lengths)
{
    temp_dir dir;
    const std::string key = pattern_bytes(12, 12);
    struct length_case {
        stream_name c;
        size_t plain, cipher;
    };
    const length_case cases[] = {
        {{"threefish", "_tf", 128}, 300, 428},
        {{"chimera", "_ff", 512}, 700, 1212},
        {{"F_cnt_1c", "_1c", 480}, 0, 480},
        {{"chimera", "_ff", 512}, 0, 512},
        {{"threefish", "_tf", 128}, 0, 128},
    };
    for (const length_case& l : cases) {
        SCOPED_TRACE(std::string(l.c.name) + " " + std::to_string(l.plain));
        write_bytes(dir.file("w"), pattern_bytes(l.plain, 1));
        ASSERT_TRUE(encipher_by(l.c, dir.file("w"), key, false));
        EXPECT_EQ(read_bytes(dir.file("w") + l.c.suffix).size(), l.cipher);
        ASSERT_TRUE(decipher_by(l.c, dir.file("w") + l.c.suffix, dir.file("o"), key, false));
        EXPECT_EQ(read_bytes(dir.file("o")), pattern_bytes(l.plain, 1));
    }
}
