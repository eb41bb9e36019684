#include "primitives/jh.h"
#include "primitives/jh_forms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "tests/primitives/vectors.h"
#include "tests/support/test_util.h"

namespace {

struct jh_vector {
    int bits;
    uint64_t len;
    bytes msg;
    bytes md;
};

std::vector<jh_vector> load_kat(int bits)
{
    std::vector<jh_vector> out;
    jh_vector v{bits, 0, {}, {}};
    for (const auto& line : read_lines(test_data("jh/ShortMsgKAT_" + std::to_string(bits) + ".bytealigned.txt"))) {
        if (line.rfind("Len = ", 0) == 0) v.len = std::stoull(line.substr(6));
        if (line.rfind("Msg = ", 0) == 0) v.msg = from_hex(line.substr(6));
        if (line.rfind("MD = ", 0) == 0) {
            v.md = from_hex(line.substr(5));
            v.msg.resize(v.len / 8);
            out.push_back(v);
        }
    }
    return out;
}

bytes jh_pieces(int bits, const bytes& msg, const std::vector<size_t>& pieces)
{
    jh_state s;
    jh_init(&s, bits);
    size_t at = 0;
    for (size_t n : pieces) {
        EXPECT_EQ(jh_update(&s, msg.data() + at, 8 * uint64_t(n)), 0);
        at += n;
    }
    bytes out(size_t(bits / 8));
    EXPECT_EQ(jh_final(&s, out.data()), 0);
    return out;
}

bytes jh_once(int bits, const uint8_t* msg, uint64_t len_bits)
{
    bytes out(size_t(bits / 8));
    EXPECT_EQ(jh_hash(bits, msg, len_bits, out.data()), 0);
    return out;
}

} // namespace

// A form of E8: native (as this build and processor have it) or built
// against SIMDE's portable intrinsics (the AVX-512 forms only; they run on
// any processor).
struct jh_case {
    jh_form form;
    bool simde;
};

void PrintTo(const jh_case& c, std::ostream* os)
{
    static const char* const names[] = {"portable", "sse2", "avx512", "avx512_gfni", "avx512_vbmi"};
    *os << (c.simde ? "simde_" : "") << names[int(c.form)];
}

std::string form_name(const ::testing::TestParamInfo<jh_case>& info)
{
    std::ostringstream name;
    PrintTo(info.param, &name);
    return name.str();
}

// Puts the case's form in use; false when this build or processor lacks it.
bool use_case(const jh_case& c)
{
    if (!c.simde)
        return jh_use_form(c.form);
    const jh_f8_function f = jh_simde::wide_f8(c.form);
    if (f)
        jh_use_f8(f);
    return f != nullptr;
}

// Every test runs on each form of E8 (portable, SSE2, AVX-512VL, with GFNI,
// with VBMI) that this build and processor have, and on the AVX-512 forms
// built against SIMDE, which run everywhere.
class jh : public ::testing::TestWithParam<jh_case> {
protected:
    void SetUp() override { ASSERT_TRUE(use_case(GetParam())); }
    void TearDown() override
    {
        // Back to the fastest form, as the library starts.
        jh_use_fastest_form();
    }
};

std::vector<jh_case> jh_cases()
{
    std::vector<jh_case> cases;
    for (jh_form f : {jh_form::portable, jh_form::sse2, jh_form::avx512, jh_form::avx512_gfni, jh_form::avx512_vbmi})
        if (jh_use_form(f))
            cases.push_back({f, false});
    jh_use_fastest_form();
    for (jh_form f : {jh_form::avx512, jh_form::avx512_gfni, jh_form::avx512_vbmi})
        cases.push_back({f, true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(forms, jh, ::testing::ValuesIn(jh_cases()), form_name);

// The digests of a random message's first n bytes for every n up to
// max_len, the message fed a byte at a time and each prefix's state finished
// in a copy; then of a few large messages at odd offsets.
std::vector<std::string> prefix_digests(const bytes& msg, size_t max_len)
{
    std::vector<std::string> out;
    jh_state s;
    jh_init(&s, 512);
    for (size_t n = 0;; ++n) {
        jh_state copy = s;
        bytes d(64);
        EXPECT_EQ(jh_final(&copy, d.data()), 0);
        out.push_back(to_hex(d));
        if (n == max_len)
            break;
        EXPECT_EQ(jh_update(&s, msg.data() + n, 8), 0);
    }
    for (size_t n : {size_t(65536) + 17, size_t(200000)})
        out.push_back(to_hex(jh_once(512, msg.data() + n % 61, 8 * uint64_t(n))));
    return out;
}

// Random messages of every length up to 4096 bytes and a few large ones:
// the same digests as the portable form (the portable form itself against SSE2).
TEST_P(jh, every_length_matches_the_portable_form)
{
    const jh_form reference = GetParam().form == jh_form::portable ? jh_form::sse2 : jh_form::portable;
    const bytes msg = random_bytes(200000 + 64, 41);
    const std::vector<std::string> got = prefix_digests(msg, 4096);
    ASSERT_TRUE(jh_use_form(reference));
    const std::vector<std::string> want = prefix_digests(msg, 4096);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << (i <= 4096 ? "prefix of " + std::to_string(i) + " bytes" : "large message");
}

// Every published entry, in one piece and in mixed pieces.
TEST_P(jh, published_vectors_in_one_and_many_updates)
{
    for (int bits : {224, 256, 384, 512}) {
        const auto kat = load_kat(bits);
        ASSERT_EQ(kat.size(), 256u) << bits;
        for (size_t i = 0; i < kat.size(); ++i) {
            const auto& v = kat[i];
            SCOPED_TRACE("JH-" + std::to_string(bits) + " Len=" + std::to_string(v.len));
            EXPECT_EQ(to_hex(jh_once(bits, v.msg.data(), v.len)), to_hex(v.md));
            EXPECT_EQ(to_hex(jh_pieces(bits, v.msg, split_lengths(v.msg.size(), uint32_t(i)))), to_hex(v.md));
        }
    }
}

TEST_P(jh, stored_initial_values_are_f8_of_the_size_block)
{
    for (int bits : {224, 256, 384, 512}) {
        jh_state h{};
        h.x[0] = uint8_t(bits >> 8);
        h.x[1] = uint8_t(bits);
        jh_f8(&h);
        jh_state s;
        jh_init(&s, bits);
        EXPECT_EQ(0, std::memcmp(s.x, h.x, 128)) << bits;
        EXPECT_EQ(s.hashbitlen, bits);
        EXPECT_EQ(s.databitlen, 0u);
        EXPECT_EQ(s.datasize_in_buffer, 0u);
    }
}

// The file hash feeds 4000-byte pieces: every other one leaves 32 bytes waiting.
TEST_P(jh, file_sized_pieces_match_one_update)
{
    const bytes msg = random_bytes(4000 * 7 + 1234, 7);
    const bytes whole = jh_once(512, msg.data(), 8 * uint64_t(msg.size()));
    std::vector<size_t> pieces(7, 4000);
    pieces.push_back(1234);
    EXPECT_EQ(to_hex(jh_pieces(512, msg, pieces)), to_hex(whole));
    EXPECT_EQ(to_hex(jh_pieces(512, msg, {100, 100, 100, msg.size() - 300})), to_hex(whole));
    EXPECT_EQ(to_hex(jh_pieces(512, msg, {1, 1, 1, 297, 0, msg.size() - 300})), to_hex(whole));

    jh_state s;
    jh_init(&s, 512);
    jh_update(&s, msg.data(), 8 * 4000);
    EXPECT_EQ(s.datasize_in_buffer, 256u);
    jh_update(&s, msg.data() + 4000, 8 * 4000);
    EXPECT_EQ(s.datasize_in_buffer, 0u);
}

TEST_P(jh, bit_lengths)
{
    // A last piece with a bit count that is not a multiple of 8 after whole bytes.
    bytes msg = random_bytes(64, 3);
    msg[63] &= 0xFE; // 511 bits: the padding bit takes the lowest bit of byte 63
    const bytes whole = jh_once(512, msg.data(), 511);
    jh_state s;
    jh_init(&s, 512);
    jh_update(&s, msg.data(), 8 * 40);
    jh_update(&s, msg.data() + 40, 511 - 8 * 40);
    EXPECT_EQ(s.datasize_in_buffer, 511u);
    bytes split(64);
    jh_final(&s, split.data());
    EXPECT_EQ(to_hex(split), to_hex(whole));

    // The padding bit of a 1-bit message sits below it; unused bits count as given.
    const uint8_t one = 0x80, one_dirty = 0x81;
    const bytes a = jh_once(512, &one, 1), b = jh_once(512, &one_dirty, 1);
    EXPECT_NE(to_hex(a), to_hex(b));
    const uint8_t two_bits = 0xC0; // the first bit and the padding bit
    EXPECT_NE(to_hex(a), to_hex(jh_once(512, &two_bits, 2)));

    // Nothing may follow a partial last byte.
    jh_init(&s, 512);
    jh_update(&s, &one, 1);
    const jh_state before = s;
    EXPECT_EQ(jh_update(&s, msg.data(), 8), 1);
    EXPECT_EQ(0, std::memcmp(&before, &s, sizeof s));
    EXPECT_EQ(jh_update(&s, msg.data(), 0), 0);
}

TEST_P(jh, empty_message_zero_updates_and_sizes)
{
    jh_state s;
    jh_init(&s, 512);
    bytes direct(64);
    jh_final(&s, direct.data());
    EXPECT_EQ(to_hex(direct), to_hex(jh_once(512, nullptr, 0)));

    // A zero-bit update changes nothing, also while bytes wait.
    const bytes msg = random_bytes(300, 4);
    EXPECT_EQ(to_hex(jh_pieces(512, msg, {0, 10, 0, 0, 290, 0})), to_hex(jh_once(512, msg.data(), 2400)));

    bytes out(64, 0xAA);
    EXPECT_EQ(jh_hash(160, msg.data(), 80, out.data()), 2);
    EXPECT_EQ(out, bytes(64, 0xAA));

    // Each digest is the tail of its own final chaining value.
    for (int bits : {224, 256, 384, 512}) {
        jh_init(&s, bits);
        jh_update(&s, msg.data(), 2400);
        bytes d(64, 0x55);
        jh_final(&s, d.data());
        EXPECT_EQ(0, std::memcmp(d.data(), s.x + 128 - bits / 8, size_t(bits / 8))) << bits;
        EXPECT_EQ(bytes(d.begin() + bits / 8, d.end()), bytes(size_t(64 - bits / 8), 0x55)) << bits;
    }
}
