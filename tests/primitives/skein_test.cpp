/*
 * Runs Skein over a golden file of known results and over seeded random messages, for state sizes
 * of 256, 512 and 1024 bits. The file is parsed into records first, and each record then drives
 * one context through prepare, plain or MAC init, updates and final. The other tests compare two
 * routes to the same result, or look into the context at the buffer count, the tweak words and the
 * chaining words. A context has to be prepared with a state size before an init, and a reset after
 * final starts the same configuration again.
 */
#include "primitives/skein.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "tests/primitives/vectors.h"
#include "tests/support/test_util.h"

namespace {

// The zero defaults matter: state stays 0 until a title line is read, and load_kat uses that to
// tell a real entry from an empty record.
struct skein_vector {
    unsigned state = 0, out_bits = 0;
    size_t msg_bits = 0;
    bool mac = false;
    bytes msg, key, result;
    std::string title;
};

// Entries of the golden file; tree-mode entries do not apply and are left out.
std::vector<skein_vector> load_kat(size_t* tree_entries)
{
    std::vector<skein_vector> out;
    skein_vector v;
    // Points at the field of v that hex lines are appended to, or is null while no label has been
    // seen, so that stray text between entries is ignored.
    bytes* filling = nullptr;
    bool tree = false;
    *tree_entries = 0;
    for (const auto& line : read_lines(test_data("skein/skein_golden_kat.txt"))) {
        if (line.rfind(":Skein-", 0) == 0) {
            v = skein_vector{};
            v.title = line;
            tree = line.find("Tree:") != std::string::npos;
            // std::stoul stops at the first character that is no digit. A title starting
            // ":Skein-512: 256" gives state 512 from offset 7, and out_bits 256 from behind the
            // second colon; the search starts at 1 to step over the colon at index 0.
            v.state = unsigned(std::stoul(line.substr(7)));
            v.out_bits = unsigned(std::stoul(line.substr(line.find(':', 1) + 1)));
            v.msg_bits = std::stoul(line.substr(line.find("msgLen =") + 8));
            filling = nullptr;
        } else if (line.rfind("Message data:", 0) == 0) {
            filling = &v.msg;
        } else if (line.rfind("MAC key", 0) == 0) {
            v.mac = true;
            filling = &v.key;
        } else if (line.rfind("Result:", 0) == 0) {
            filling = &v.result;
        } else if (line.rfind("----", 0) == 0) {
            // An entry is stored only when its dashed line arrives. A dashed line with no title
            // before it finds state 0 and adds nothing.
            if (tree)
                ++*tree_entries;
            else if (v.state)
                out.push_back(v);
            v = skein_vector{};
            filling = nullptr;
        } else if (filling && line.find("(none)") == std::string::npos) {
            // Data may run over several lines, so each line is appended to what the field already
            // holds. A "(none)" line leaves the field empty.
            const bytes b = from_hex(line);
            filling->insert(filling->end(), b.begin(), b.end());
        }
    }
    return out;
}

// True when the init call returned 0. Prepare comes first because it sets the state size that the
// init works with.
bool start(skein_ctx* c, const skein_vector& v)
{
    skein_ctx_prepare(c, v.state);
    return (v.mac ? skein_mac_init(c, v.key.data(), v.key.size(), v.out_bits) : skein_init(c, v.out_bits)) == 0;
}

// The buffer is rounded up to whole bytes: 1 bit takes 1 byte, 600 bits take 75.
bytes finish(skein_ctx* c, unsigned out_bits)
{
    bytes out((out_bits + 7) / 8);
    EXPECT_EQ(skein_final(c, out.data()), 0);
    return out;
}

} // namespace

// Every plain and MAC entry: whole message through skein_update_bits, the same
// message in mixed pieces, and again after skein_reset on the used context.
TEST(skein, published_vectors)
{
    size_t tree_entries = 0;
    const auto kat = load_kat(&tree_entries);
    // Exact counts make the test fail if the parser skips entries, instead of passing on fewer of
    // them.
    EXPECT_EQ(tree_entries, 35u);
    ASSERT_EQ(kat.size(), 456u);
    std::map<std::string, int> kinds;
    for (size_t i = 0; i < kat.size(); ++i) {
        const auto& v = kat[i];
        SCOPED_TRACE(v.title);
        // Ties the parsed hex to the lengths in the title, so that the updates below can't read
        // past the end of msg.
        ASSERT_EQ(v.msg.size(), (v.msg_bits + 7) / 8);
        ASSERT_EQ(v.result.size(), (v.out_bits + 7) / 8);
        ++kinds[std::to_string(v.state) + (v.mac ? "/mac" : "") + (v.msg_bits % 8 ? "/bits" : "")];

        skein_ctx c;
        ASSERT_TRUE(start(&c, v));
        ASSERT_EQ(skein_update_bits(&c, v.msg.data(), v.msg_bits), 0);
        EXPECT_EQ(to_hex(finish(&c, v.out_bits)), to_hex(v.result));

        // No new init here: the reset alone has to bring back the state size, the key and the
        // output length after final has used the context.
        skein_reset(&c);
        // The whole bytes go in pieces and the odd bits last, since an update after a partial byte
        // is refused. A message of 1023 bits is 127 bytes and then 7 bits.
        const size_t whole = v.msg_bits / 8;
        size_t at = 0;
        for (size_t n : split_lengths(whole, uint32_t(i))) {
            ASSERT_EQ(skein_update(&c, v.msg.data() + at, n), 0);
            at += n;
        }
        if (v.msg_bits % 8) {
            ASSERT_EQ(skein_update_bits(&c, v.msg.data() + whole, v.msg_bits % 8), 0);
        }
        EXPECT_EQ(to_hex(finish(&c, v.out_bits)), to_hex(v.result));
    }
    // A kind that never occurred is created here with count 0 and fails the check.
    for (const char* kind : {"256", "512", "1024", "256/mac", "512/mac", "1024/mac", "256/bits", "1024/mac/bits"})
        EXPECT_GT(kinds[kind], 0) << kind;
}

TEST(skein, stored_initial_values_equal_the_configuration_stage)
{
    for (size_t len : {128, 160, 224, 256, 300}) {
        skein_256_ctx a, b;
        skein_256_init(&a, len);
        // With a null key and zero key length this goes through the configuration stage, which
        // must end in the same chaining words as the plain init.
        skein_256_init_ext(&b, len, 0, nullptr, 0);
        EXPECT_EQ(0, std::memcmp(a.x, b.x, sizeof a.x)) << len;
        EXPECT_EQ(a.tweak[1], b.tweak[1]);
        // The top byte of the tweak holds the block type and the flags: type Message 0x30 plus the
        // First flag 0x40 gives 0x70.
        EXPECT_EQ(a.tweak[1] >> 56, 0x70u);
        EXPECT_EQ(a.hash_bit_len, len);
    }
    for (size_t len : {224, 256, 384, 512, 160}) {
        skein_512_ctx a, b;
        skein_512_init(&a, len);
        skein_512_init_ext(&b, len, 0, nullptr, 0);
        EXPECT_EQ(0, std::memcmp(a.x, b.x, sizeof a.x)) << len;
    }
    for (size_t len : {384, 512, 1024, 2056}) {
        skein_1024_ctx a, b;
        skein_1024_init(&a, len);
        skein_1024_init_ext(&b, len, 0, nullptr, 0);
        EXPECT_EQ(0, std::memcmp(a.x, b.x, sizeof a.x)) << len;
    }
}

TEST(skein, per_size_operations_match_the_size_independent_ones)
{
    const bytes msg = random_bytes(1000, 9);
    skein_ctx c;
    skein_ctx_prepare(&c, 512);
    skein_init(&c, 512);
    skein_update(&c, msg.data(), msg.size());
    const bytes h = finish(&c, 512);

    skein_512_ctx p;
    skein_512_init(&p, 512);
    skein_512_update(&p, msg.data(), msg.size());
    bytes out(64);
    skein_512_final(&p, out.data());
    EXPECT_EQ(out, h);

    // final_pad then output is final split in two.
    skein_512_init(&p, 512);
    skein_512_update(&p, msg.data(), msg.size());
    bytes padded(64);
    skein_512_final_pad(&p, padded.data());
    skein_512_output(&p, out.data());
    EXPECT_EQ(out, h);
    // Compares the padded bytes with the chaining words in little-endian order. It runs after the
    // output call, so it also needs that call to leave p.x as it was.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) ASSERT_EQ(padded[8 * i + j], uint8_t(p.x[i] >> (8 * j)));
}

TEST(skein, block_boundaries_and_states)
{
    for (unsigned state : {256u, 512u, 1024u}) {
        const size_t block = state / 8;
        // One byte more than a block, so that the last byte pushes the waiting block through.
        const bytes msg = random_bytes(block + 1, state);
        skein_ctx c;
        skein_ctx_prepare(&c, state);
        skein_init(&c, state);
        skein_update(&c, msg.data(), block);
        // A full block waits in the buffer until the final step.
        EXPECT_EQ(c.m.s1024.b_cnt, block);
        // The position counts bytes already processed, so it is still 0 while the block waits. The
        // fields are read through s1024 for each state size, which relies on them lying at the
        // same place in the other members of m.
        EXPECT_EQ(c.m.s1024.tweak[0], 0u);
        skein_update(&c, msg.data() + block, 1);
        EXPECT_EQ(c.m.s1024.b_cnt, 1u);
        EXPECT_EQ(c.m.s1024.tweak[0], block);
        bytes out(state / 8);
        skein_final(&c, out.data());
        // Left in the output stage: type Out, Final, First clear, position 8.
        EXPECT_EQ(c.m.s1024.tweak[1] >> 56, 0xBFu);
        // The output stage processes an 8-byte counter, hence position 8.
        EXPECT_EQ(c.m.s1024.tweak[0], 8u);
    }
}

TEST(skein, mac_key_lengths_and_reset)
{
    const bytes msg = random_bytes(500, 11), msg2 = random_bytes(77, 12), key = random_bytes(300, 13);
    skein_ctx a, b;
    skein_ctx_prepare(&a, 1024);
    skein_ctx_prepare(&b, 1024);
    skein_init(&a, 1024);
    // A key of length 0 must give the same digest as the plain init, even with a non-null pointer.
    skein_mac_init(&b, key.data(), 0, 1024);
    skein_update(&a, msg.data(), msg.size());
    skein_update(&b, msg.data(), msg.size());
    EXPECT_EQ(finish(&a, 1024), finish(&b, 1024));

    // A key longer than one block, then reset and a second message.
    skein_mac_init(&b, key.data(), key.size(), 1024);
    skein_update(&b, msg.data(), msg.size());
    const bytes first = finish(&b, 1024);
    skein_reset(&b);
    skein_update(&b, msg2.data(), msg2.size());
    const bytes second = finish(&b, 1024);
    // A fresh MAC init with the same key is the reference for the reset: both must agree on the
    // second message.
    skein_mac_init(&a, key.data(), key.size(), 1024);
    skein_update(&a, msg2.data(), msg2.size());
    EXPECT_EQ(finish(&a, 1024), second);
    EXPECT_NE(first, second);
    // One key byte fewer must change the digest, which shows that the end of a long key counts
    // too.
    skein_mac_init(&a, key.data(), key.size() - 1, 1024);
    skein_update(&a, msg2.data(), msg2.size());
    EXPECT_NE(finish(&a, 1024), second);
}

TEST(skein, output_lengths)
{
    const bytes msg = random_bytes(40, 5);
    skein_ctx c;
    skein_ctx_prepare(&c, 256);
    // Zero output bits: final must succeed in writing no byte at all, so the 0x33 fill stays.
    skein_init(&c, 0);
    skein_update(&c, msg.data(), msg.size());
    bytes out(8, 0x33);
    skein_final(&c, out.data());
    EXPECT_EQ(out, bytes(8, 0x33));

    // One output bit takes one whole byte; the seven bytes after it must keep their fill.
    skein_init(&c, 1);
    skein_update(&c, msg.data(), msg.size());
    skein_final(&c, out.data());
    EXPECT_NE(out[0], 0x33);
    EXPECT_EQ(bytes(out.begin() + 1, out.end()), bytes(7, 0x33));

    // 600 bits from the 256-bit state: three output blocks, the last in part.
    skein_init(&c, 600);
    skein_update(&c, msg.data(), msg.size());
    bytes long_out(80, 0x33);
    skein_final(&c, long_out.data());
    EXPECT_EQ(bytes(long_out.begin() + 75, long_out.end()), bytes(5, 0x33));
    skein_init(&c, 512);
    skein_update(&c, msg.data(), msg.size());
    bytes out512(64);
    skein_final(&c, out512.data());
    EXPECT_NE(bytes(long_out.begin(), long_out.begin() + 64), out512); // the length is in the configuration
}

TEST(skein, partial_bytes)
{
    // Three bits of a byte: its top three bits, a 1 bit, four 0 bits, BitPad on the final block.
    const uint8_t byte = 0xB7;
    skein_ctx c;
    skein_ctx_prepare(&c, 512);
    skein_init(&c, 512);
    ASSERT_EQ(skein_update_bits(&c, &byte, 3), 0);
    // 0xB7 is 1011 0111. Its top three bits give 0xA0, and the padding bit below them adds 0x10,
    // so the buffer holds 0xB0.
    EXPECT_EQ(c.m.s512.b[0], 0xB0);
    // Bit 55 of the second tweak word is the BitPad flag.
    EXPECT_NE(c.m.s512.tweak[1] & (1ull << 55), 0u);
    const skein_ctx before = c;
    // Nothing may follow a partial last byte.
    EXPECT_EQ(skein_update(&c, &byte, 1), 1);
    EXPECT_EQ(skein_update_bits(&c, &byte, 3), 1);
    EXPECT_EQ(0, std::memcmp(&before, &c, sizeof c));

    // A multiple of 8 bits is a byte update.
    const bytes msg = random_bytes(70, 6);
    skein_ctx a, b;
    skein_ctx_prepare(&a, 256);
    skein_ctx_prepare(&b, 256);
    skein_init(&a, 256);
    skein_init(&b, 256);
    skein_update_bits(&a, msg.data(), 8 * msg.size());
    skein_update(&b, msg.data(), msg.size());
    EXPECT_EQ(finish(&a, 256), finish(&b, 256));
}

TEST(skein, unknown_state_size)
{
    skein_ctx c;
    // A known fill, so that the comparison at the end covers bytes that prepare never set.
    std::memset(&c, 0x5A, sizeof c);
    // Prepare accepts any size and records it; the refusal comes from the later calls, which must
    // return 1 and change neither context nor output.
    EXPECT_EQ(skein_ctx_prepare(&c, 768), 0);
    EXPECT_EQ(c.state_size, 768u);
    const skein_ctx before = c;
    const uint8_t key[16] = {1};
    uint8_t out[128] = {};
    EXPECT_EQ(skein_init(&c, 512), 1);
    EXPECT_EQ(skein_mac_init(&c, key, sizeof key, 512), 1);
    EXPECT_EQ(skein_update(&c, key, sizeof key), 1);
    EXPECT_EQ(skein_update_bits(&c, key, 16), 1);
    // 16 bits above take the whole-byte path and 13 bits the partial one; both have to refuse.
    EXPECT_EQ(skein_update_bits(&c, key, 13), 1);
    EXPECT_EQ(skein_final(&c, out), 1);
    skein_reset(&c);
    EXPECT_EQ(0, std::memcmp(&before, &c, sizeof c));
    EXPECT_EQ(bytes(out, out + 128), bytes(128, 0));
}
