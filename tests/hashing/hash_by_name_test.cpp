// Hashing by name: routing of the names, the develop-family frame checked
// against the transforms it is built from, and the frame's edge cases.
#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "core/mixing/keyed_develop.h"
#include "core/mixing/mixers.h"
#include "core/mixing/memblo.h"
#include "hashing/file_digests.h"
#include "hashing/hash_by_name.h"
#include "hashing/own_hashes.h"
#include "tests/hashing/hashing_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using bytes = std::string;

// The pointer holds only until the string is resized or assigned again, so it is taken afresh for
// each call.
unsigned char* u(bytes& b)
{
    return reinterpret_cast<unsigned char*>(&b[0]);
}


// XORs y into x end for end: {1, 2, 3} with {4, 5, 6} becomes {1^6, 2^5, 3^4} = {7, 7, 7}. y must
// be at least as long as x and must be another string, or the second half would read bytes already
// changed.
void xor_reversed(bytes& x, const bytes& y)
{
    for (size_t i = 0; i < x.size(); ++i)
        x[i] ^= y[y.size() - 1 - i];
}

struct hashed {
    bool ok;
    bytes value;
};

// Hashes content from a fresh temporary file. The value has out.len bytes, which need not be b,
// and on failure it is whatever the number then holds, so check ok first.
hashed by_name(const bytes& content, const wxString& name, int b, uint32_t offset = 0, bool show = false)
{
    temp_dir dir;
    write_bytes(dir.file("in"), content);
    longnumber out(8);
    const bool ok = get_lonu_hash(out, dir.file("in"), b, name, show, offset);
    return {ok, digit_bytes(out, out.len)};
}

// Brings the value to exactly b bytes whatever len the number came back with. The bytes run from
// the least significant up, so zeros added by resize do not change the number.
bytes value_of(const bytes& content, const wxString& name, int b)
{
    hashed h = by_name(content, name, b);
    EXPECT_TRUE(h.ok) << name;
    h.value.resize(size_t(b));
    return h.value;
}

// Models of six members with distinct shapes, written from the transforms.
struct member_model {
    const char* name;
    // The chaining block starts as the padded first block instead of zeros, and the rounds fold it
    // in.
    bool salted;
    // The result is the chaining block rather than the last data block, and an input of one block
    // comes back merely padded.
    bool chain_value;
    // Run three times on the first block. p4 is the count of padding bytes in four bytes, lowest
    // first; one_block is true when no block follows.
    void (*round)(bytes& blk, const bytes& chn, const bytes& p4, bool one_block);
    // Run once for each later block; it must leave in chn the state that the next block needs. r
    // is 3 for the last block and 2 before it.
    void (*step)(bytes& blk, bytes& chn, int r, memblo& scratch);
};

// Calls the keyed transform with a null pointer and length 0 for a part that is absent; a part
// that is given must be as long as data. t is the member's number as family_member gives it, for
// example 2 for Tolvas_x2 and 12 for Tolvas_c. A failed assertion leaves only this helper, and the
// model runs on.
void k(bytes& data, bytes* key, bytes* extra, int r, unsigned t)
{
    const int n = int(data.size());
    ASSERT_TRUE(k_develop_f4(n, u(data), key ? n : 0, key ? u(*key) : nullptr, extra ? n : 0,
                             extra ? u(*extra) : nullptr, r, t));
}

const member_model models[] = {
    {"Tolvas_x2", false, false,
     [](bytes& b, const bytes&, const bytes&, bool) { ASSERT_TRUE(develop_x(u(b), int(b.size()), 2, 2)); },
     [](bytes& b, bytes& c, int r, memblo&) {
         // The chaining block serves as both key and extra input. Copies are passed because the
         // helper takes mutable pointers.
         bytes key = c, extra = c;
         k(b, &key, &extra, r, 2);
         c = b;
     }},
    {"Tolvas_l", false, false,
     [](bytes& b, const bytes&, const bytes&, bool) { ASSERT_TRUE(develop_l_simple(u(b), int(b.size()), 2)); },
     [](bytes& b, bytes& c, int r, memblo& m) {
         bytes key = c;
         const int n = int(b.size());
         // The same kind of step through the variant that works in caller-supplied scratch blocks,
         // with the chaining block as key and no extra input.
         ASSERT_TRUE(k_develop_f4_memblo(n, u(b), n, u(key), 0, nullptr, r, 6, &m));
         c = b;
     }},
    {"Tolvas_lx", true, false,
     [](bytes& b, const bytes& c, const bytes& p4, bool one) {
         bytes salt = p4;
         ASSERT_TRUE(co_develop_l_simple(u(b), int(b.size()), u(salt), 4, 2));
         // The rounds do not change c, so each of the three folds the same padded first block back
         // in, end for end.
         xor_reversed(b, c);
         ASSERT_TRUE(develop_l_simple(u(b), int(b.size()), one ? 1 : 2));
     },
     [](bytes& b, bytes& c, int r, memblo&) {
         bytes extra = c;
         // No key here: the chaining block enters as the extra input and is then folded in a
         // second time, reversed, before the closing transform.
         k(b, nullptr, &extra, r, 7);
         xor_reversed(b, c);
         ASSERT_TRUE(develop_l_simple(u(b), int(b.size()), 1));
         c = b;
     }},
    {"Tolvas_lc", true, false,
     [](bytes& b, const bytes& c, const bytes& p4, bool one) {
         bytes salt = p4;
         const int n = int(b.size());
         // A lone block goes through a different salted transform, not just different counts, so
         // one-block and longer inputs test separate branches.
         ASSERT_TRUE(one ? co_develop_ln2(u(b), n, u(salt), 4, 3, 3, 1) : co_develop_l(u(b), n, u(salt), 4, 3, 3, 1));
         xor_reversed(b, c);
         ASSERT_TRUE(develop_l_simple(u(b), n, one ? 1 : 2));
     },
     [](bytes& b, bytes& c, int r, memblo&) {
         bytes extra = c;
         k(b, nullptr, &extra, r, 9);
         xor_reversed(b, c);
         ASSERT_TRUE(develop_l_simple(u(b), int(b.size()), 2));
         c = b;
     }},
    {"Tolvas_lb", true, false,
     [](bytes& b, const bytes& c, const bytes& p4, bool) {
         bytes salt = p4;
         const int n = int(b.size());
         ASSERT_TRUE(co_develop_ln2(u(b), n, u(salt), 4, 3, 2, 1));
         xor_reversed(b, c);
         ASSERT_TRUE(develop_ln2_mt(u(b), n, 1, 2, 1, 1));
     },
     [](bytes& b, bytes& c, int r, memblo&) {
         bytes extra = c;
         k(b, nullptr, &extra, r, 11);
         xor_reversed(b, c);
         // The first two numbers are 2, 1 here but 1, 2 in the rounds above; swapping them gives
         // another function.
         ASSERT_TRUE(develop_ln2_mt(u(b), int(b.size()), 2, 1, 1, 1));
         c = b;
     }},
    {"Tolvas_c", true, true,
     [](bytes& b, const bytes& c, const bytes& p4, bool one) {
         bytes salt = p4;
         const int n = int(b.size());
         // Cannot be reached with one block, since model_value returns the padded block before any
         // round when chain_value is set.
         ASSERT_FALSE(one);
         ASSERT_TRUE(co_develop_l(u(b), n, u(salt), 4, 3, 3, 1));
         xor_reversed(b, c);
         ASSERT_TRUE(develop_l_simple(u(b), n, 2));
     },
     [](bytes& b, bytes& c, int r, memblo&) {
         // The block is transformed, XORed with its own original reversed, and only then mixed
         // into c as extra input. So the state lives in c alone and b is thrown away, the reverse
         // of the other members.
         bytes spr = b;
         ASSERT_TRUE(develop_ln2_mt(u(b), int(b.size()), r, 3, 1, 1));
         xor_reversed(b, spr);
         bytes extra = b;
         k(c, nullptr, &extra, r, 12);
     }},
};

// The short block comes first, and all later ones are full. With n = 64 and 197 bytes there are
// (197 + 63) / 64 = 4 blocks; the first has 197 - 192 = 5 bytes and gets 59 of padding. The input
// must not be empty, or the block count would be zero and the subtraction would wrap.
bytes model_value(const member_model& m, const bytes& input, size_t n)
{
    memblo scratch(uint32_t(n), 4);
    const size_t blocks = (input.size() + n - 1) / n;
    const size_t first_len = input.size() - (blocks - 1) * n;
    const uint32_t pad = uint32_t(n - first_len);
    // Lowest byte first: a padding count of 59 becomes 3b 00 00 00.
    const bytes p4{char(pad), char(pad >> 8), char(pad >> 16), char(pad >> 24)};
    bytes blk = index_padded(input.substr(0, first_len), n);
    bytes chn(n, '\0');
    const bool one = blocks == 1;
    if (one && m.chain_value)
        return blk;
    // Must come before the rounds change blk. Members without the salt ignore chn in their rounds,
    // so the zeros do not matter to them.
    if (m.salted)
        chn = blk;
    for (int i = 0; i < 3; ++i)
        m.round(blk, chn, p4, one);
    if (one)
        return blk;
    // From here on the finished first block is the chaining value, replacing the padded copy used
    // during the rounds.
    chn = blk;
    for (size_t kb = 2; kb <= blocks; ++kb) {
        // Block 2 starts right after the short first one: in the 197-byte example the later blocks
        // begin at 5, 69 and 133.
        blk = input.substr(first_len + (kb - 2) * n, n);
        m.step(blk, chn, kb == blocks ? 3 : 2, scratch);
    }
    return m.chain_value ? chn : blk;
}

} // namespace

TEST(get_lonu_hash, family_members_follow_the_frame)
{
    const int b = 64;
    for (const member_model& m : models) {
        // One padded byte, one exactly full block, a one-byte first block followed by a full one,
        // and four blocks with a first one of 5 bytes.
        for (size_t size : {size_t(1), size_t(b), size_t(b + 1), size_t(3 * b + 5)}) {
            const bytes input = pattern_bytes(size, uint32_t(size + 1));
            EXPECT_EQ(to_hex(value_of(input, m.name, b)), to_hex(model_value(m, input, b)))
                << m.name << " " << size << " bytes";
        }
    }
}

// The member number is the family table's; algo_number would give other numbers.
TEST(get_lonu_hash, every_member_is_its_own_function)
{
    const char* names[] = {"Tolvas_x2", "Tolvas_x5", "Tolvas_o2", "Tolvas_o5", "Tolvas_l", "Tolvas_lx", "Tolvas_lx3",
                           "Tolvas_lc", "Tolvas_ld", "Tolvas_lb", "Tolvas_c", "Tolvas_d", "Tolvas_b"};
    const bytes input = pattern_bytes(200, 5);
    std::vector<bytes> seen;
    for (int i = 0; i < 13; ++i) {
        // The names are listed in table order, so the numbers run from 2 for Tolvas_x2 to 14 for
        // Tolvas_b; a reordered list breaks this check.
        EXPECT_EQ(family_member(names[i]), i + 2);
        const bytes v = value_of(input, names[i], 64);
        // Each value is compared with all earlier ones, so two members that share a function are
        // caught wherever they stand in the list.
        for (const bytes& s : seen)
            EXPECT_NE(v, s) << names[i];
        seen.push_back(v);
    }
}

TEST(get_lonu_hash, delegated_names_reach_their_members)
{
    temp_dir dir;
    const std::string f = dir.file("in");
    write_bytes(f, pattern_bytes(700, 3));
    struct row {
        const char* name;
        std::function<bool(longnumber&)> direct;
    };
    const row rows[] = {
        {"Csqdjv_3_7", [&](longnumber& x) { return hash_file_csqdjv_3_7(x, f, 128, false, 0); }},
        {"Tolvas_3", [&](longnumber& x) { return hash_file_tolvas_3(x, f, 128, false, 0); }},
        {"sha2", [&](longnumber& x) { return sha2_file_to_lonu(x, f, 256, false, 0); }},
        {"sha4", [&](longnumber& x) { return sha2_file_to_lonu(x, f, 512, false, 0); }},
        {"JH", [&](longnumber& x) { return jh_file_to_lonu(x, f, 512, false, 0); }},
    };
    for (const row& r : rows) {
        longnumber via_name(8), direct(8);
        // The length 333 matches none of the lengths in the direct calls, so equality also shows
        // that these names ignore the length asked for.
        ASSERT_TRUE(get_lonu_hash(via_name, f, 333, r.name, false, 0)) << r.name;
        ASSERT_TRUE(r.direct(direct));
        EXPECT_EQ(via_name.compare(direct), 0) << r.name;
    }
}

TEST(get_lonu_hash, other_names_are_hashed_as_tolvas_lc)
{
    const bytes input = pattern_bytes(150, 8);
    const bytes lc = value_of(input, "Tolvas_lc", 64);
    // Names are matched exactly, including case: "SHA2" and "Tolvas_LC" fall back just as an empty
    // or a foreign name does.
    for (const char* name : {"skein", "SHA2", "sha256", "", "Tolvas_LC"}) {
        temp_dir dir;
        write_bytes(dir.file("in"), input);
        longnumber out(8);
        message_log log;
        ASSERT_TRUE(get_lonu_hash(out, dir.file("in"), 64, name, true, 0)) << name;
        EXPECT_EQ(digit_bytes(out, 64), lc) << name;
        EXPECT_TRUE(log.has("T3:Error, unknown hash\ndefaulting to Tolvas_lc")) << log.all();
        // Zero marks a name outside the family, whose own numbers start at 2.
        EXPECT_EQ(family_member(name), 0);
    }
}

// A file of at most one block: these three hand back the padded block itself.
TEST(get_lonu_hash, c_d_and_b_of_one_block_are_the_index_padded_block)
{
    for (const char* name : {"Tolvas_c", "Tolvas_d", "Tolvas_b"}) {
        EXPECT_EQ(to_hex(value_of("b", name, 512)), to_hex(index_padded("b", 512))) << name;
        // A full block needs no padding, so it must come back byte for byte.
        const bytes block = pattern_bytes(512, 1);
        EXPECT_EQ(value_of(block, name, 512), block) << name;
        const bytes part = pattern_bytes(300, 2);
        EXPECT_EQ(value_of(part, name, 512), index_padded(part, 512)) << name;
    }
    temp_dir dir;
    // With three bytes skipped, the padding must be worked out from the 300 bytes of the body and
    // not from the 303 of the file.
    write_bytes(dir.file("in"), "xyz" + pattern_bytes(300, 2));
    longnumber out(8);
    ASSERT_TRUE(get_lonu_hash(out, dir.file("in"), 512, "Tolvas_c", false, 3));
    EXPECT_EQ(digit_bytes(out, 512), index_padded(pattern_bytes(300, 2), 512));
}

// A missing file leaves the number as it was, while an empty body replaces it with a dummy of 107
// digits; both return false, so callers cannot tell them apart by the result alone.
TEST(get_lonu_hash, missing_and_empty_inputs)
{
    temp_dir dir;
    write_bytes(dir.file("empty"), "");
    write_bytes(dir.file("ten"), "0123456789");
    for (const char* name : {"Tolvas_lb", "sha2", "Csqdjv_3_7", "JH", "nonsense"}) {
        longnumber out(8);
        out.setint(99);
        message_log log;
        EXPECT_FALSE(get_lonu_hash(out, dir.file("missing"), 512, name, true, 0));
        // The exact list matters for "nonsense": the file is checked first, so no unknown-name
        // message may join this one.
        EXPECT_EQ(log.lines(), std::vector<std::string>{"T3:file to hash does not exist!\nDo Nothing."});
        EXPECT_EQ(out.len, 1u);
        EXPECT_FALSE(get_lonu_hash(out, dir.file("empty"), 512, name, false, 0));
        EXPECT_EQ(out.len, 107u);
        EXPECT_EQ(out.digits[0], 'E');
        // Resets the number, so the length checked next cannot be left over from the empty file.
        // Offset 10 in a file of 10 bytes leaves no body.
        out.setint(99);
        EXPECT_FALSE(get_lonu_hash(out, dir.file("ten"), 512, name, true, 10));
        EXPECT_EQ(out.len, 107u);
        EXPECT_TRUE(log.has("T10:Warning:\nCannot determine hash of empty (or near empty) file\nreturning dummy!"));
    }
}

TEST(get_lonu_hash, messages_and_progress_of_the_frame)
{
    temp_dir dir;
    struct row {
        size_t size;
        std::vector<int> progress;
        bool very_small;
    };
    // Progress is reported for the blocks after the first. 64 bytes make one block and no report,
    // 65 make two and a single 100, and 257 make five, so four reports in steps of 25. The
    // small-file warning comes even when the single block is exactly full.
    const row rows[] = {
        {64, {}, true},
        {65, {100}, false},
        {4 * 64 + 1, {25, 50, 75, 100}, false},
    };
    for (const row& r : rows) {
        write_bytes(dir.file("in"), pattern_bytes(r.size));
        message_log log;
        progress_log progress;
        longnumber out(8);
        ASSERT_TRUE(get_lonu_hash(out, dir.file("in"), 64, "Tolvas_x5", true, 0));
        EXPECT_EQ(progress.boxes, std::vector<std::string>{"Hashing Progress|Hashing time may be the bottleneck :-)"});
        EXPECT_EQ(progress.values, r.progress) << r.size;
        EXPECT_EQ(log.has("N:warning!!\n File is very small!!\npadding necessary"), r.very_small) << log.all();
        progress.clear();
        ASSERT_TRUE(get_lonu_hash(out, dir.file("in"), 64, "Tolvas_x5", false, 0));
        EXPECT_TRUE(progress.boxes.empty());
    }
}

// The second file has the same 1000 bytes behind six others that the offset skips, so neither the
// path nor the bytes before the offset may enter the value.
TEST(get_lonu_hash, value_depends_on_the_bytes_not_the_name_of_the_file)
{
    const bytes input = pattern_bytes(1000, 4);
    temp_dir dir;
    write_bytes(dir.file("one"), input);
    write_bytes(dir.file("two"), "prefix" + input);
    longnumber a(8), b(8);
    ASSERT_TRUE(get_lonu_hash(a, dir.file("one"), 512, "Tolvas_ld", false, 0));
    ASSERT_TRUE(get_lonu_hash(b, dir.file("two"), 512, "Tolvas_ld", false, 6));
    EXPECT_EQ(a.compare(b), 0);
}

// The pool is primed with an odd block length: K takes its data from byte 1005.
TEST(get_lonu_hash, odd_block_length_of_the_pool)
{
    const bytes input = pattern_bytes(5000, 6);
    const bytes v = value_of(input, "Tolvas_lb", 2011);
    // Hashing twice would show a value that took in leftover buffer contents or hung on thread
    // timing.
    EXPECT_EQ(v, value_of(input, "Tolvas_lb", 2011));
    // A shorter hash is not the start of a longer one: the block length changes the whole
    // calculation.
    EXPECT_NE(v.substr(0, 512), value_of(input, "Tolvas_lb", 512));
}

TEST(get_lonu_hash, a_short_read_fails)
{
    const auto files = short_read_files();
    if (files.empty())
        GTEST_SKIP() << "no file with a short read here";
    longnumber key(8);
    key.setint(0x5a17);
    for (const std::string& file : files) {
        for (const char* name : {"Tolvas_lb", "Tolvas_c", "Tolvas_x2"}) {
            longnumber out(8);
            EXPECT_FALSE(get_lonu_hash(out, file, 512, name, false, 0)) << name << " " << file;
            // A failed read leaves the number empty, unlike an empty body, which gives the dummy.
            EXPECT_EQ(out.len, 0u);
            EXPECT_FALSE(get_lonu_keyed_hash(out, file, key, 512, name, false, 0)) << name << " " << file;
            EXPECT_EQ(out.len, 0u);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces the sanitizers through macros and Clang through __has_feature. The second test is
// nested because a preprocessor without __has_feature could not parse its use in the same
// condition.
#define QUORVANT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVANT_SANITIZED 1
#endif
#endif

// Scratch blocks that cannot be had end the hash cleanly instead of being
// handed on unchecked.
TEST(get_lonu_hash, scratch_blocks_that_cannot_be_had_fail_the_hash)
{
#ifdef QUORVANT_SANITIZED
    GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#else
    temp_dir dir;
    write_bytes(dir.file("in"), "a few bytes");
    long pages = 0;
    {
        // The first field of statm is the size of the process's address space in pages, the base
        // for the limit below.
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        ASSERT_NE(statm, nullptr);
        ASSERT_EQ(std::fscanf(statm, "%ld", &pages), 1);
        std::fclose(statm);
    }
    struct rlimit saved;
    getrlimit(RLIMIT_AS, &saved);
    struct rlimit tight = saved;
    // Leaves 16 MiB above what the process already uses, while the hash below asks for blocks of
    // 64 MiB. Only the soft limit is lowered, so an unprivileged process can raise it again.
    tight.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(16) << 20);
    longnumber out(8);
    message_log log;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const bool ok = get_lonu_hash(out, dir.file("in"), 64 << 20, "Tolvas_l", false, 0);
    // Restored before the first check, because a failing expectation needs memory for its own
    // message.
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.has("N:memblo assignement failed(2)")) << log.all();
    EXPECT_EQ(out.len, 0u);
#endif
}
