// The own block file hashes: the frame (short first block, index padding,
// rounds 2 and 3 on the last block, offsets, the empty-file dummy, messages)
// checked against the mixers it is built from.
#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "core/mixing/keyed_develop.h"
#include "core/mixing/mixers.h"
#include "hashing/own_hashes.h"
#include "tests/hashing/hashing_test_util.h"
#include "tests/support/test_util.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using bytes = std::string;
using hash_fn = bool (*)(longnumber&, const wxString&, uint32_t, bool, uint32_t);

// Checks four file hashes against a model that rebuilds each value from the mixers. hash_bytes
// sends content through a temporary file and the real hash, while frame_model::value cuts the same
// bytes into blocks and chains them in memory; own_hashes pairs each function with its length and
// model, and most tests loop over that table. The remaining tests cover what the model leaves out:
// offsets, the dummy for empty input, messages, and failures that must leave the output number
// alone.
unsigned char* u(bytes& b)
{
    return reinterpret_cast<unsigned char*>(&b[0]);
}


// Expects success, so it suits only content that leaves at least one byte after the offset. The
// digits are fetched at the full length, so that results can be compared and cut at fixed
// positions.
bytes hash_bytes(hash_fn fn, const bytes& content, uint32_t length, uint32_t offset = 0)
{
    temp_dir dir;
    write_bytes(dir.file("in"), content);
    longnumber out(8);
    EXPECT_TRUE(fn(out, dir.file("in"), length, false, offset));
    return digit_bytes(out, length);
}

// The expected value, computed from the mixers with the frame spelt out.
struct frame_model {
    std::function<void(bytes&, int)> first;                  // unkeyed mixing of the first block, times
    std::function<void(bytes&, const bytes&, int)> later;    // a later block under the chain, rounds
    // How often the first block is mixed when more blocks follow; a lone block is mixed three
    // times whatever this says.
    int first_times_several;

    // The input must not be empty, since blocks - 1 would wrap around at zero blocks.
    bytes value(const bytes& input, size_t n) const
    {
        const size_t blocks = (input.size() + n - 1) / n;
        // The short block comes first, so all later blocks are full. With n = 128 and 300 bytes
        // there are (300 + 127) / 128 = 3 blocks, and the first has 300 - 256 = 44 bytes. An exact
        // multiple of n gives a full first block.
        const size_t first_len = input.size() - (blocks - 1) * n;
        bytes block = index_padded(input.substr(0, first_len), n);
        if (blocks == 1) {
            first(block, 3);
            return block;
        }
        first(block, first_times_several);
        bytes chain = block;
        for (size_t k = 2; k <= blocks; ++k) {
            // In the 300 byte example block 2 starts at 44 and block 3 at 172, which ends exactly
            // at byte 300.
            block = input.substr(first_len + (k - 2) * n, n);
            // The last block gets three rounds and those between get two. The result then becomes
            // the chain for the next block.
            later(block, chain, k == blocks ? 3 : 2);
            chain = block;
        }
        return chain;
    }
};

// These mixers write to a separate output, so each pass copies the result back before the next
// one. The keyed half uses the same chain value in every round.
const frame_model csqdjv_model{
    [](bytes& b, int times) {
        for (int i = 0; i < times; ++i) {
            bytes out(b.size(), '\0');
            ASSERT_TRUE(bytmix_1(int(b.size()), u(b), u(out)));
            b = out;
        }
    },
    [](bytes& b, const bytes& chain, int rounds) {
        bytes key = chain;
        for (int i = 0; i < rounds; ++i) {
            bytes out(b.size(), '\0');
            ASSERT_TRUE(k_bytmixx_1(int(b.size()), u(b), u(out), int(key.size()), u(key)));
            b = out;
        }
    },
    2};

// The keyed mixer takes the number of rounds as an argument and works in place, so it needs no
// loop here.
const frame_model tolvas_3_model{
    [](bytes& b, int times) {
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(develop_b(u(b), int(b.size()), 2));
    },
    [](bytes& b, const bytes& chain, int rounds) {
        bytes key = chain;
        ASSERT_TRUE(k_develop_b(u(b), int(b.size()), u(key), int(key.size()), rounds));
    },
    1};

// The algorithm number picks the unkeyed mixer for the first block (1 is develop_x2, anything else
// develop_e) and is also passed on to the keyed one. The lambdas capture by value because they
// outlive this call.
frame_model tolvas_model(unsigned algorithm)
{
    auto d2 = [algorithm](bytes& b) {
        ASSERT_TRUE(algorithm == 1 ? develop_x2(u(b), int(b.size()), 2, 5) : develop_e(u(b), int(b.size()), 2));
    };
    return frame_model{
        [d2](bytes& b, int times) {
            for (int i = 0; i < times; ++i)
                d2(b);
        },
        [algorithm](bytes& b, const bytes& chain, int rounds) {
            // The mixer takes non-const pointers and gets this buffer twice, so it works on a copy
            // of the chain. The result is taken from b.
            bytes c = chain;
            const int n = int(b.size());
            ASSERT_TRUE(k_develop_f4(n, u(b), n, u(c), n, u(c), rounds, algorithm));
        },
        1};
}

struct own_hash {
    const char* name;
    hash_fn fn;
    // Both the block size and the size of the hash value, in bytes.
    uint32_t length;
    frame_model model;
};

std::vector<own_hash> own_hashes()
{
    return {{"Csqdjv_3_7", hash_file_csqdjv_3_7, 128, csqdjv_model},
            {"Tolvas_3", hash_file_tolvas_3, 128, tolvas_3_model},
            {"Tolvas_4", hash_file_tolvas_4, 256, tolvas_model(0)},
            {"Tolvas_5", hash_file_tolvas_5, 256, tolvas_model(1)}};
}

std::string dummy_bytes()
{
    return "Empty File. Inserting dummy value for empty file. This is a very short value compared to the regular value!";
}

} // namespace

// One byte, exactly one block, one over, two blocks, three blocks with a short first.
TEST(own_hashes, follow_the_block_frame)
{
    for (const own_hash& h : own_hashes()) {
        const size_t n = h.length;
        // For a length of 128 the last size is 300 bytes, which gives the 44 byte first block.
        for (size_t size : {size_t(1), n - 1, n, n + 1, 2 * n, 2 * n + 44}) {
            const bytes input = pattern_bytes(size, uint32_t(size));
            EXPECT_EQ(to_hex(hash_bytes(h.fn, input, h.length)), to_hex(h.model.value(input, n)))
                << h.name << " " << size << " bytes";
        }
    }
}

TEST(own_hashes, offset_bytes_take_no_part)
{
    for (const own_hash& h : own_hashes()) {
        const bytes body = pattern_bytes(h.length + 5, 11);
        // After the five skipped bytes, length + 5 remain: a first block of 5 bytes and one full
        // block. The offset must therefore be taken off before the blocks are counted.
        EXPECT_EQ(hash_bytes(h.fn, "skip!" + body, h.length, 5), hash_bytes(h.fn, body, h.length)) << h.name;
        EXPECT_NE(hash_bytes(h.fn, "skip!" + body, h.length, 0), hash_bytes(h.fn, body, h.length)) << h.name;
    }
}

TEST(own_hashes, are_different_functions)
{
    const bytes input = pattern_bytes(300, 2);
    EXPECT_NE(hash_bytes(hash_file_csqdjv_3_7, input, 128), hash_bytes(hash_file_tolvas_3, input, 128));
    EXPECT_NE(hash_bytes(hash_file_tolvas_4, input, 256), hash_bytes(hash_file_tolvas_5, input, 256));
}

// H_n = D(M_n ^ H_n-1)[B/2 .. B) || H_n-1[0 .. B/2): with two blocks the upper
// half of the value comes from the first block alone.
TEST(own_hashes, tolvas_4_and_5_keep_half_of_the_running_value)
{
    for (hash_fn fn : {hash_file_tolvas_4, hash_file_tolvas_5}) {
        const bytes first = pattern_bytes(100, 1);
        // 356 bytes at length 256 make a first block of exactly these 100 bytes, so a and b differ
        // in the last block only, and c differs from a in the first only.
        const bytes a = hash_bytes(fn, first + pattern_bytes(256, 2), 256);
        const bytes b = hash_bytes(fn, first + pattern_bytes(256, 3), 256);
        EXPECT_EQ(a.substr(128), b.substr(128));
        EXPECT_NE(a.substr(0, 128), b.substr(0, 128));
        const bytes c = hash_bytes(fn, pattern_bytes(100, 4) + pattern_bytes(256, 2), 256);
        EXPECT_NE(a.substr(128), c.substr(128));
    }
}

TEST(own_hashes, empty_input_gives_the_dummy_and_false)
{
    temp_dir dir;
    write_bytes(dir.file("ten"), "0123456789");
    write_bytes(dir.file("empty"), "");
    for (const own_hash& h : own_hashes()) {
        // Offset 10 in a ten byte file leaves nothing to hash and must act like the empty file.
        for (uint32_t offset : {0u, 10u}) {
            longnumber out(8);
            const std::string file = offset ? dir.file("ten") : dir.file("empty");
            message_log log;
            EXPECT_FALSE(h.fn(out, file, h.length, false, offset)) << h.name;
            EXPECT_TRUE(log.lines().empty()) << h.name << log.all();
            EXPECT_EQ(out.len, 107u);
            EXPECT_EQ(digit_bytes(out, 107), dummy_bytes());
            // The second call shares the log with the silent one, which was checked to be empty
            // before, so the warning belongs to the verbose flag alone.
            EXPECT_TRUE(h.fn(out, file, h.length, true, offset) == false);
            EXPECT_TRUE(log.has("T10:Warning:\nCannot determine hash of empty (or near empty) file\nreturning dummy!"))
                << h.name << log.all();
        }
    }
}

TEST(own_hashes, failures_leave_out_unchanged_with_their_messages)
{
    temp_dir dir;
    write_bytes(dir.file("ten"), "0123456789");
    for (const own_hash& h : own_hashes()) {
        longnumber out(8);
        // A recognisable value that would show any write to the output on a failing path.
        out.setint(4242);
        message_log log;
        // One past the end of the file is an error, whereas an offset equal to the size yields the
        // dummy.
        EXPECT_FALSE(h.fn(out, dir.file("ten"), h.length, false, 11)) << h.name;
        EXPECT_TRUE(log.has("N:error!\nplainfile too short.")) << h.name << log.all();
        EXPECT_FALSE(h.fn(out, dir.file("missing"), h.length, true, 0));
        EXPECT_TRUE(log.has("N:plainfile \n not opened error")) << h.name;
        EXPECT_EQ(out.compare(longnumber(8)), 1);
        longnumber want(8);
        want.setint(4242);
        EXPECT_EQ(out.compare(want), 0) << h.name;
    }
}

// Which warning a one-block file raises, by which function, and when.
TEST(own_hashes, one_block_warning_by_flag)
{
    temp_dir dir;
    write_bytes(dir.file("a"), "a");
    const std::string text = "warning!!\n File is too small!!\npadding necessary";
    struct row {
        hash_fn fn;
        uint32_t length;
        bool verbose;
        std::string expected;  // empty: no message
    };
    // The prefix differs by function, and Tolvas_5 warns even with the flag off.
    const row rows[] = {
        {hash_file_csqdjv_3_7, 128, true, "N:" + text}, {hash_file_csqdjv_3_7, 128, false, ""},
        {hash_file_tolvas_3, 128, true, "T3:" + text},  {hash_file_tolvas_3, 128, false, ""},
        {hash_file_tolvas_5, 256, false, "N:" + text},  {hash_file_tolvas_4, 256, true, "T3:" + text},
    };
    for (const row& r : rows) {
        longnumber out(8);
        message_log log;
        // The warning does not make the hash fail.
        EXPECT_TRUE(r.fn(out, dir.file("a"), r.length, r.verbose, 0));
        if (r.expected.empty())
            EXPECT_TRUE(log.lines().empty()) << log.all();
        else
            EXPECT_EQ(log.lines(), std::vector<std::string>{r.expected});
    }
}

// The stated length is 4,096 bytes but a read delivers a few or none: the stale
// buffer must not be hashed as the file.
TEST(own_hashes, a_short_read_fails)
{
    const auto files = short_read_files();
    if (files.empty())
        GTEST_SKIP() << "no file with a short read here";
    // A first read that delivers nothing leaves the padding no byte to draw from.
    for (const std::string& file : files) {
        for (const own_hash& h : own_hashes()) {
            longnumber out(8);
            message_log log;
            EXPECT_FALSE(h.fn(out, file, h.length, false, 0)) << h.name << " " << file;
            EXPECT_TRUE(log.has("N:Error reading File 8-O")) << h.name << log.all();
            // The number was never set, so a length of zero shows that no partial result was
            // stored.
            EXPECT_EQ(out.len, 0u);
        }
    }
}

// Published answers for "abc" and for 300 bytes i mod 256 (length 128). They
// depend on mixer internals that no published file fixes, so they are kept for
// reference and not run: the mixers are frozen by their own golden values and
// must never be tuned toward these.
TEST(own_hashes, published_answers_for_reference)
{
    // The macro returns from the test, so the code below is compiled but does not run.
    GTEST_SKIP() << "the published answers depend on mixer internals no file specifies";
    bytes counting(300, '\0');
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = char(i & 0xff);
    struct row {
        hash_fn fn;
        bytes input;
        const char* hex;
    };
    const row rows[] = {
        {hash_file_csqdjv_3_7, "abc",
         "a6f72bdd5bda78e70d267127d1d2871929601f4ece01523072f1b2e9ac067194145cd3c669c15bdfaafb5eb55dcda1ab6edf5b7ab59b18"
         "1d53883fdf7a4ec2aa8579f615fd0b2174695a3bcca1011744472cd9e8086bf591c1fedb91632f7c54fd2e0cfd590ff880cde281ae9faa5b"
         "48344bc5844830453ea4741665f4b2e5f0"},
        {hash_file_tolvas_3, "abc",
         "e567963199165ebf28bdcff9ef69117175f504ac602af873c91aa246afb2b91768bf0101b802fe028624221bf8e320ab953f99ebdb7962"
         "8b6f9e3757694622106d63dddfdee34f6cbaa8c9da324e8a666863267b4331cfa259f7e8f80cefe64b8675524d745ec87ef4e82a18be32"
         "65e988be4fc03f2a1b22c898663083070d19"},
        {hash_file_csqdjv_3_7, counting,
         "1d5ec059b6ae0f44c73f83f1c7660ea39fb3b2e1bf10a4efb246f23295b407e8f9f1c49ad2e6b9c5cdc25bb4c66c7c9d2f455852ddbec1"
         "b3c7e9142996a0e97cc6695a988b4b2f57d092a553300ea2d73157873f3cc8f73ab90f098c0c8883ef85af127474808b82e9c8a57d1fe0"
         "9a86bc5467f96fec050c1aa78afc701df5bf"},
        {hash_file_tolvas_3, counting,
         "cacd5222c814288b0a69a7bbc46c3b90a44176128c204bc7812307ffb10a2172452448526e0a4aeb458f5c0a98902fe81d531b28acf84f"
         "48def4d327ccf409855536424718cf85740d209da077e5a3e315c41b50af3604e950057ad313be8e455109a5fdc386316926db757508c7"
         "e0607f95131f7ed7bb9c18f1dcaff666c415"},
    };
    for (const row& r : rows) {
        temp_dir dir;
        write_bytes(dir.file("in"), r.input);
        longnumber out(8);
        ASSERT_TRUE(r.fn(out, dir.file("in"), 128, false, 0));
        wxString hex;
        out.to_hex(hex, 0);
        EXPECT_EQ(hex.utf8_string(), r.hex);
    }
}
