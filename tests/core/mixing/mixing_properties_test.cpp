// What the rest of the system relies on beyond the frozen bytes: the stated
// equalities between forms, the structure of the keyed function, the Feistel
// inverse, and the argument checks with their messages.
#include "tests/core/mixing/mixing_cases.h"
#include "tests/support/test_util.h"

#include "core/mixing/mixing_chain.h"
#include "core/mixing/mixing_scratch.h"
#include "core/mixing/develop.h"
#include "core/mixing/feistel.h"
#include "core/mixing/keyed_develop.h"
#include "core/mixing/memblo.h"
#include "core/mixing/mixers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// Repeats src until n bytes are filled, or cuts it when n is smaller: five bytes a b c d e with n
// = 7 give a b c d e a b. An empty src is allowed only with n = 0, since the index is taken modulo
// its size.
bytes cyclic(const bytes& src, size_t n)
{
    bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = src[i % src.size()];
    return b;
}

// Takes ownership of a buffer from one of the malloc-style makers: the first n bytes are copied
// out, then the buffer is freed, so p must not be used afterwards. p must hold at least n bytes; a
// null p is not caught here.
bytes take(unsigned char* p, size_t n)
{
    bytes b(p, p + n);
    std::free(p);
    return b;
}

// There is no bounds check: from + n must not exceed b.size(), or the iterators run past the end.
bytes slice(const bytes& b, size_t from, size_t n)
{
    return bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
}

bytes joined(const bytes& a, const bytes& b)
{
    bytes j = a;
    j.insert(j.end(), b.begin(), b.end());
    return j;
}

// The block comes in by value, so the caller's bytes stay as they are and the result can be built
// in place. A key shorter than the block is repeated, so it must not be empty unless the block is.
bytes xored(bytes a, const bytes& key)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] ^= key[i % key.size()];
    return a;
}

} // namespace

TEST(mixing_equalities, threaded_develop_gives_the_plain_bytes)
{
    // Only the first element of the list below names this type; that fixes the element type, and
    // the plain braces after it are converted to it.
    struct args { int n, rounds, copies, offset, addend; };
    for (const args a : {args{2, 1, 1, 0, 0}, {17, 3, 3, 1, 1}, {4096, 3, 4, 1, 1}, {262144, 2, 3, 4, 1},
                         {1000, 1, 7, 200, -5}}) {
        bytes x = pattern(static_cast<size_t>(a.n), 9), y = x;
        ASSERT_TRUE(develop_ln2(x.data(), a.n, a.rounds, a.copies, a.offset, a.addend));
        ASSERT_TRUE(develop_ln2_mt(y.data(), a.n, a.rounds, a.copies, a.offset, a.addend));
        EXPECT_EQ(x, y) << a.n << " bytes, " << a.copies << " copies";
        // Without this check two calls that both left the block alone would pass the comparison
        // above.
        EXPECT_NE(x, pattern(static_cast<size_t>(a.n), 9));
    }
}

TEST(mixing_equalities, scratch_forms_give_the_plain_bytes)
{
    // Three scratch objects built with different arguments; together with a null pointer they
    // cover the ways a caller may come without usable scratch. The bytes must not depend on which
    // one is passed, so scratch may affect speed or memory but not results.
    memblo good(4096, 4), small(16, 4), none(4096, 0);
    for (int n : {2, 17, 128, 4096}) {
        const bytes in = pattern(static_cast<size_t>(n), 3);
        bytes plain = in;
        ASSERT_TRUE(develop_l_simple(plain.data(), n, 2));
        // The cast is needed because all elements of a braced list must have one type; a bare
        // nullptr would not be deduced as memblo*.
        for (memblo* m : {&good, &small, &none, static_cast<memblo*>(nullptr)}) {
            bytes via_m = in;
            ASSERT_TRUE(develop_l_memblo(via_m.data(), n, 2, m));
            EXPECT_EQ(via_m, plain) << n;
        }
        // The general form must agree with the simple one at exactly these parameters. Changing a
        // default inside either function breaks the tie even if both still mix well.
        bytes pair = in;
        ASSERT_TRUE(develop_l(pair.data(), n, 2, 2, 3, 1));
        EXPECT_EQ(pair, plain) << "develop_l with 2 paths, offset 3, addend 1";
    }
    // Every number through k_develop_f4_memblo, with and without usable scratch.
    const bytes key = pattern(64, 4), extra = pattern(64, 5);
    // Numbers 0 to 16 are the whole range k_develop_f4 accepts; 17 is refused in the failures test
    // below. With el = 0 the extra pointer is still non-null, so the length alone has to switch
    // the extra bytes off.
    for (unsigned t = 0; t <= 16; ++t)
        for (int el : {0, 64}) {
            bytes a = pattern(64, 6), b = a, c = a;
            const bool ra = k_develop_f4(64, a.data(), 64, key.data(), el, extra.data(), 2, t);
            const bool rb = k_develop_f4_memblo(64, b.data(), 64, key.data(), el, extra.data(), 2, t, &good);
            const bool rc = k_develop_f4_memblo(64, c.data(), 64, key.data(), el, extra.data(), 2, t, &small);
            // The return values are checked as well as the bytes, because three calls that all
            // refused would leave three equal blocks.
            EXPECT_TRUE(ra && rb && rc) << t;
            EXPECT_EQ(a, b) << t;
            EXPECT_EQ(a, c) << t;
        }
}

TEST(mixing_equalities, numbers_10_and_13_alike)
{
    // Data plus extra come to 1024, 168, 2 and 307 bytes, so powers of two, another even total and
    // an odd total are all compared.
    for (auto [n, el] : {std::pair{512, 512}, {128, 40}, {2, 0}, {300, 7}}) {
        // With el = 0 one byte is still made, so that data() points at a real element; the length
        // passed on remains 0.
        const bytes extra = pattern(static_cast<size_t>(el ? el : 1), 7);
        bytes a = pattern(static_cast<size_t>(n), 8), b = a;
        ASSERT_TRUE(k_develop_f4(n, a.data(), 0, nullptr, el, extra.data(), 2, 10));
        ASSERT_TRUE(k_develop_f4(n, b.data(), 0, nullptr, el, extra.data(), 2, 13));
        EXPECT_EQ(a, b) << n << "+" << el;
    }
}

// The last argument of the makers is the size of the result. When it equals the source length
// there is nothing to repeat or cut, so one pass has to give what bytmix_1 writes to a separate
// destination.
TEST(mixing_equalities, bytmix_buffer_of_own_length_is_bytmix)
{
    for (int n : {2, 17, 128}) {
        const bytes src = pattern(static_cast<size_t>(n), 11);
        bytes direct(static_cast<size_t>(n));
        ASSERT_TRUE(bytmix_1(n, src.data(), direct.data()));
        EXPECT_EQ(take(bytmixmalloc_1(n, src.data(), n), static_cast<size_t>(n)), direct);
        EXPECT_EQ(take(bytmixmalloc(n, src.data(), 1, n), static_cast<size_t>(n)), direct);
        EXPECT_EQ(src, pattern(static_cast<size_t>(n), 11)) << "the source is left unchanged";
    }
}

TEST(mixing_equalities, buffer_makers_develop_the_cyclic_source)
{
    const bytes src = pattern(5, 12), longsrc = pattern(90, 13);
    for (const bytes* s : {&src, &longsrc}) {
        const int sl = static_cast<int>(s->size());
        // The makers mix a buffer of the larger of the two sizes and cut afterwards. The 5-byte
        // source is repeated up to 40 bytes; the 90-byte one is mixed at its full 90 bytes and
        // then its first 40 are returned. Cutting before mixing would give other bytes, as the
        // tail would no longer reach the result.
        const size_t work = std::max<size_t>(s->size(), 40);
        // w is rebuilt from the source before each transform, because the develop functions work
        // in place and would otherwise start from the previous result.
        bytes w = cyclic(*s, work);
        ASSERT_TRUE(develop_o(w.data(), static_cast<int>(work), 3, 5, 2));
        // Mind the argument order: bytmixmalloc_o takes the result size, 40, before the final
        // mode, 2, while develop_o ends with paths and mode.
        EXPECT_EQ(take(bytmixmalloc_o(sl, s->data(), 3, 5, 40, 2), 40), slice(w, 0, 40));
        w = cyclic(*s, work);
        ASSERT_TRUE(develop_x(w.data(), static_cast<int>(work), 4, 2));
        EXPECT_EQ(take(bytmixmalloc_x(sl, s->data(), 4, 2, 40), 40), slice(w, 0, 40));
        w = cyclic(*s, work);
        ASSERT_TRUE(develop_b(w.data(), static_cast<int>(work), 4));
        EXPECT_EQ(take(bytmixmalloc_b(sl, s->data(), 4, 40), 40), slice(w, 0, 40));
        w = cyclic(*s, work);
        ASSERT_TRUE(develop_l_simple(w.data(), static_cast<int>(work), 3));
        EXPECT_EQ(take(develop_l_malloc(sl, s->data(), 3, 40), 40), slice(w, 0, 40));
        // bytmixmalloc: bytmix_1 the given number of times.
        w = cyclic(*s, work);
        // bytmix_1 writes to a second buffer, so two passes need two destinations, the output of
        // the first being the source of the second.
        bytes once(work), twice(work);
        ASSERT_TRUE(bytmix_1(static_cast<int>(work), w.data(), once.data()));
        ASSERT_TRUE(bytmix_1(static_cast<int>(work), once.data(), twice.data()));
        EXPECT_EQ(take(bytmixmalloc(sl, s->data(), 2, 40), 40), slice(twice, 0, 40));
    }
}

TEST(mixing_keyed, key_material_of_the_keyed_bytmix)
{
    const bytes block = pattern(40, 14);
    // A short key is followed by (i mod 256) XOR key[i mod key length].
    const bytes shortkey = pattern(6, 15);
    bytes k(40);
    // For i = 8 this is 8 XOR shortkey[2]. The cast to one byte does the reduction modulo 256,
    // which a 40-byte block does not yet need. Mixing in the index keeps a short key from simply
    // repeating along the block.
    for (size_t i = 0; i < 40; ++i)
        k[i] = i < 6 ? shortkey[i] : static_cast<unsigned char>(i ^ shortkey[i % 6]);
    bytes expected(40), got(40);
    // The temporary from xored lives until the end of the full expression, so its data() stays
    // valid during the call.
    ASSERT_TRUE(bytmix_1(40, xored(block, k).data(), expected.data()));
    ASSERT_TRUE(k_bytmixx_1(40, block.data(), got.data(), 6, shortkey.data()));
    EXPECT_EQ(got, expected);
    // A key as long as the block is mixed first: K = bytmix_1(key).
    const bytes longkey = pattern(40, 16);
    // k is overwritten here and keeps the mixed long key for the rest of the test; the k_develop_b
    // check below depends on that.
    ASSERT_TRUE(bytmix_1(40, longkey.data(), k.data()));
    ASSERT_TRUE(bytmix_1(40, xored(block, k).data(), expected.data()));
    ASSERT_TRUE(k_bytmixx_1(40, block.data(), got.data(), 40, longkey.data()));
    EXPECT_EQ(got, expected);
    // k_develop_b: develop_b of the block XOR the same key material.
    bytes d = xored(block, k), kd = block;
    ASSERT_TRUE(develop_b(d.data(), 40, 3));
    ASSERT_TRUE(k_develop_b(kd.data(), 40, longkey.data(), 40, 3));
    EXPECT_EQ(kd, d);
    // The source block has been passed to k_bytmixx_1 twice and must come out unchanged;
    // k_develop_b worked on the copy kd.
    EXPECT_EQ(block, pattern(40, 14));
}

TEST(mixing_keyed, window_of_the_keyed_function)
{
    const int n = 64;
    const bytes data = pattern(n, 17), c = pattern(n, 18);
    // With data length = extra length and key = extra = c, numbers 0 to 3 keep
    // the second half of the developed (data XOR c) and the first half of c.
    using dev = bool (*)(unsigned char*, int);
    // The index is the algorithm number, so the order of these entries matters. The lambdas
    // capture nothing and therefore convert to plain function pointers. Their fixed round count of
    // 2 has to match the 2 passed to k_develop_f4 in the loop.
    const dev plain[] = {
        [](unsigned char* b, int len) { return develop_e(b, len, 2); },
        [](unsigned char* b, int len) { return develop_x2(b, len, 2, 5); },
        [](unsigned char* b, int len) { return develop_x(b, len, 2, 2); },
        [](unsigned char* b, int len) { return develop_x(b, len, 2, 5); },
    };
    for (unsigned t = 0; t <= 3; ++t) {
        bytes d = xored(data, c);
        ASSERT_TRUE(plain[t](d.data(), n));
        bytes got = data;
        ASSERT_TRUE(k_develop_f4(n, got.data(), n, c.data(), n, c.data(), 2, t));
        // The work buffer is 128 bytes: the developed 64, then the 64 extra bytes, untouched by
        // these numbers. The window starts at 64 / 2 = 32 and is 64 long, so it takes bytes 32 to
        // 63 of d and then bytes 0 to 31 of c.
        EXPECT_EQ(got, joined(slice(d, n / 2, n / 2), slice(c, 0, n / 2))) << t;
    }
    // The later numbers develop the whole work buffer; the window starts at extra length / 2.
    const bytes extra = pattern(40, 19);
    bytes w = joined(data, extra);
    // Here the extra bytes are developed along with the data: 64 + 40 = 104 bytes in one block.
    // The window then covers bytes 20 to 83, which leaves out 20 bytes at either end.
    ASSERT_TRUE(develop_ln(w.data(), n + 40, 3, 3, 1, 1));
    bytes got = data;
    ASSERT_TRUE(k_develop_f4(n, got.data(), 0, nullptr, 40, extra.data(), 3, 9));
    EXPECT_EQ(got, slice(w, 20, n));
    w = joined(data, extra);
    // w has to be joined afresh, since develop_ln changed it in place.
    ASSERT_TRUE(dev_flightx(w.data(), n + 40, 1, 1.5));
    got = data;
    ASSERT_TRUE(k_develop_f4(n, got.data(), 0, nullptr, 40, extra.data(), 3, 16));
    EXPECT_EQ(got, slice(w, 20, n));
    // Two windows for 4 and 5: total 81 is no power of two, the data length
    // 64 is one, the extra 17 bytes are fewer.
    const bytes e17 = pattern(17, 20);
    w = joined(data, e17);
    // The first window covers bytes 0 to 63, the second 17 to 80. They overlap in 47 bytes, so the
    // second pass works on output of the first and the two calls cannot be swapped. Together they
    // reach all 81 bytes.
    ASSERT_TRUE(develop_o(w.data(), n, 2, 2, 0));
    ASSERT_TRUE(develop_o(w.data() + 17, n, 2, 2, 0));
    got = data;
    ASSERT_TRUE(k_develop_f4(n, got.data(), 0, nullptr, 17, e17.data(), 2, 4));
    // 17 / 2 is integer division, so the result starts at byte 8 and ends with byte 71.
    EXPECT_EQ(got, slice(w, 8, n));
    // Without a key the data enter alone; a null key and a zero length are alike.
    bytes a = data, b = data;
    // One call has a key pointer with length 0, the other a length of 5 with a null pointer.
    // Either condition by itself must mean no key, and the null pointer must not be read.
    ASSERT_TRUE(k_develop_f4(n, a.data(), 0, c.data(), 40, extra.data(), 3, 11));
    ASSERT_TRUE(k_develop_f4(n, b.data(), 5, nullptr, 40, extra.data(), 3, 11));
    EXPECT_EQ(a, b);
}

TEST(mixing_keyed, failures_and_their_messages)
{
    bytes data = pattern(32, 21);
    {
        // The inner braces end the life of this capture before the next case makes its own, so
        // messages of one case cannot count toward another.
        stdout_capture out;
        EXPECT_FALSE(k_develop_f4(32, data.data(), 0, nullptr, 0, nullptr, 2, 17));
        EXPECT_EQ(out.text(), "unknown algorithm in k_develop_f4");
    }
    EXPECT_EQ(data, pattern(32, 21)) << "an unknown number leaves the data unchanged";
    {
        // A develop that refuses its block (one data byte for number 0).
        stdout_capture out;
        bytes one = {7};
        EXPECT_FALSE(k_develop_f4(1, one.data(), 0, nullptr, 0, nullptr, 2, 0));
        // Two messages run together without a newline: first that of develop_e, then that of
        // k_develop_f4, which passes the failure on.
        EXPECT_EQ(out.text(), "error1 in develop_e!error in applying oneway-fn in k_develop_f4");
    }
    {
        stdout_capture out;
        EXPECT_FALSE(k_develop_f4(0, data.data(), 0, nullptr, 0, nullptr, 2, 9));
        // For an empty block only the outer message is expected; unlike the case above, no develop
        // function adds its own.
        EXPECT_EQ(out.text(), "error in applying oneway-fn in k_develop_f4");
    }
}

// The salted forms append the salt to the block, develop the joined bytes and return the first
// part, as long as the block. Each check rebuilds that by hand with the plain transform.
TEST(mixing_salted, salt_is_joined_and_capped)
{
    const bytes block = pattern(100, 22), salt = pattern(40000, 23);
    // The joined bytes hold at most 32,000: the salt is cut to 31,900.
    bytes j = joined(block, slice(salt, 0, 31900));
    // 100 + 31,900 = 32,000, so the plain transform runs at the full cap although 40,000 salt
    // bytes are offered below.
    ASSERT_TRUE(develop_l_simple(j.data(), 32000, 2));
    bytes got = block;
    ASSERT_TRUE(co_develop_l_simple(got.data(), 100, salt.data(), 40000, 2));
    EXPECT_EQ(got, slice(j, 0, 100));

    j = joined(block, slice(salt, 0, 4));
    // The plain call takes one argument more than the salted one: co_develop_l has no parameter
    // for the last value, and the bytes agree when it is 1. The same holds for co_develop_ln2
    // below.
    ASSERT_TRUE(develop_l(j.data(), 104, 3, 3, 1, 1));
    got = block;
    ASSERT_TRUE(co_develop_l(got.data(), 100, salt.data(), 4, 3, 3, 1));
    EXPECT_EQ(got, slice(j, 0, 100));

    j = joined(block, slice(salt, 0, 64));
    ASSERT_TRUE(develop_ln2(j.data(), 164, 2, 3, 1, 1));
    got = block;
    ASSERT_TRUE(co_develop_ln2(got.data(), 100, salt.data(), 64, 2, 3, 1));
    EXPECT_EQ(got, slice(j, 0, 100));
    // On valid arguments the checked form must give the same bytes as the unchecked one; they may
    // differ only in what they refuse.
    bytes chk = block;
    ASSERT_TRUE(co_develop_ln2_chk(chk.data(), 100, salt.data(), 64, 2, 3, 1));
    EXPECT_EQ(chk, got);

    // No salt left: the block alone.
    bytes alone = block, none = block, over = pattern(32000, 24), over_alone = over;
    ASSERT_TRUE(develop_ln2_mt(alone.data(), 100, 2, 3, 1, 1));
    ASSERT_TRUE(co_develop_ln2(none.data(), 100, salt.data(), 0, 2, 3, 1));
    EXPECT_EQ(none, alone);
    // A block of 32,000 bytes fills the cap by itself, so the 10 salt bytes offered next are cut
    // to none and the result is that of the block alone.
    ASSERT_TRUE(develop_ln2_mt(over_alone.data(), 32000, 2, 3, 1, 1));
    ASSERT_TRUE(co_develop_ln2(over.data(), 32000, salt.data(), 10, 2, 3, 1));
    EXPECT_EQ(over, over_alone);

    // The checked form refuses an empty block and a negative salt length.
    bytes b = block;
    EXPECT_FALSE(co_develop_ln2_chk(b.data(), 0, salt.data(), 4, 2, 3, 1));
    EXPECT_FALSE(co_develop_ln2_chk(b.data(), 100, salt.data(), -1, 2, 3, 1));
    // b went through both refused calls, so this shows that the arguments are checked before
    // anything is written.
    EXPECT_EQ(b, block);
}

// A round XORs one half with F of the other and swaps them. Forward gives (R, L XOR F(R));
// backward recomputes F from the half that was kept, and the second XOR cancels the first. F
// itself is never inverted, which is why one-way transforms can serve as round functions.
TEST(mixing_feistel, backward_rounds_undo_forward_rounds)
{
    const bytes key = pattern(24, 25);
    // Numbers 0 to 20 are the full range for the cipher; 21 is refused below. Length 4 gives
    // halves of 2 bytes, the smallest block that many of the transforms accept.
    for (unsigned t = 0; t <= 20; ++t)
        for (int len : {4, 52, 512}) {
            const bytes in = pattern(static_cast<size_t>(len), 26 + t), extra = pattern(static_cast<size_t>(len / 2), 27);
            // Odd and even round counts are both needed, as the halves change places in each round
            // and a wrong final order could show in just one of them.
            for (int p : {1, 4, 5}) {
                bytes enc(in.size()), dec(in.size());
                ASSERT_TRUE(dofeistel(len, 24, in.data(), enc.data(), key.data(), p, 3, len / 2, extra.data(), t));
                EXPECT_NE(enc, in);
                // A negative count deciphers. Key, extra bytes, inner round count and number must
                // be those used to encipher, or F gives other bytes and nothing cancels.
                ASSERT_TRUE(dofeistel(len, 24, enc.data(), dec.data(), key.data(), -p, 3, len / 2, extra.data(), t));
                EXPECT_EQ(dec, in) << "number " << t << ", " << len << " bytes, " << p << " rounds";
            }
        }
}

TEST(mixing_feistel, odd_blocks_are_cut_by_one_byte)
{
    const bytes key = pattern(24, 28), in = pattern(53, 29);
    // The two fillers differ from each other so that a write to byte 52 in either direction would
    // be noticed.
    bytes enc(53, 0xAA), dec(53, 0x55);
    {
        stdout_capture out;
        // The length 53 is reduced to 52, giving halves of 26 bytes. A null extra pointer is
        // allowed here because its length is 0.
        ASSERT_TRUE(dofeistel(53, 24, in.data(), enc.data(), key.data(), 4, 2, 0, nullptr, 11));
        EXPECT_EQ(out.text(), "ERROR\nblocklen must be even!!!\n truncating!!");
    }
    EXPECT_EQ(enc[52], 0xAA) << "the last byte is left out";
    {
        // Deciphering prints the same warning; this capture merely keeps it out of the test
        // output, and its text is not compared.
        stdout_capture out;
        ASSERT_TRUE(dofeistel(53, 24, enc.data(), dec.data(), key.data(), -4, 2, 0, nullptr, 11));
    }
    EXPECT_EQ(slice(dec, 0, 52), slice(in, 0, 52));
    EXPECT_EQ(dec[52], 0x55);
}

TEST(mixing_feistel, odd_blocks_round_trip_for_every_number)
{
    // The 26 extra bytes equal half of the shortened block, 52 / 2, not half of 53 rounded up.
    const bytes key = pattern(24, 33), in = pattern(53, 34), extra = pattern(26, 35);
    for (unsigned t = 0; t <= 20; ++t) {
        bytes enc(53, 0), dec(53, 0);
        // One capture per number takes the warnings of both calls; their wording is checked in the
        // test above.
        stdout_capture out;
        ASSERT_TRUE(dofeistel(53, 24, in.data(), enc.data(), key.data(), 4, 3, 26, extra.data(), t)) << t;
        ASSERT_TRUE(dofeistel(53, 24, enc.data(), dec.data(), key.data(), -4, 3, 26, extra.data(), t)) << t;
        EXPECT_NE(slice(enc, 0, 52), slice(in, 0, 52)) << "number " << t;
        EXPECT_EQ(slice(dec, 0, 52), slice(in, 0, 52)) << "number " << t;
    }
}

TEST(mixing_feistel, rounds_structure_and_low_byte)
{
    const bytes key = pattern(16, 30), extra = pattern(26, 31), in = pattern(52, 32);
    // One forward round: (L, R) -> (R, L XOR F(R)).
    bytes f = slice(in, 26, 26);
    // roundfun works in place, so f starts as a copy of the right half and ends as F(R).
    ASSERT_TRUE(roundfun(26, f.data(), 16, key.data(), 2, 26, extra.data(), 9));
    bytes one(52);
    ASSERT_TRUE(dofeistel(52, 16, in.data(), one.data(), key.data(), 1, 2, 26, extra.data(), 9));
    EXPECT_EQ(one, joined(slice(in, 26, 26), xored(slice(in, 0, 26), f)));
    // One backward round: (A, B) -> (B XOR F(A), A).
    f = slice(in, 0, 26);
    // The backward round feeds the left half to F, since a forward round leaves the unchanged half
    // on the left.
    ASSERT_TRUE(roundfun(26, f.data(), 16, key.data(), 2, 26, extra.data(), 9));
    ASSERT_TRUE(dofeistel(52, 16, in.data(), one.data(), key.data(), -1, 2, 26, extra.data(), 9));
    EXPECT_EQ(one, joined(xored(slice(in, 26, 26), f), slice(in, 0, 26)));
    // Only the low byte counts: 260 is 4 rounds, 255 is one backward round, 256 none.
    bytes four(52), low(52), back(52), back1(52);
    // The low byte is read as a signed number: 260 = 256 + 4 leaves 4, 255 becomes -1, and 256
    // leaves 0.
    ASSERT_TRUE(dofeistel(52, 16, in.data(), four.data(), key.data(), 4, 2, 26, extra.data(), 10));
    ASSERT_TRUE(dofeistel(52, 16, in.data(), low.data(), key.data(), 260, 2, 26, extra.data(), 10));
    EXPECT_EQ(four, low);
    ASSERT_TRUE(dofeistel(52, 16, in.data(), back.data(), key.data(), 255, 2, 26, extra.data(), 10));
    ASSERT_TRUE(dofeistel(52, 16, in.data(), back1.data(), key.data(), -1, 2, 26, extra.data(), 10));
    EXPECT_EQ(back, back1);
    bytes untouched(52, 0x77);
    // Zero rounds count as success, yet the output is not written at all: it does not even receive
    // a copy of the input, so a caller must not rely on its contents.
    EXPECT_TRUE(dofeistel(52, 16, in.data(), untouched.data(), key.data(), 256, 2, 26, extra.data(), 10));
    EXPECT_EQ(untouched, bytes(52, 0x77));
    // Numbers 10 and 13 share their round function, 20 uses that of 9.
    bytes a(52), b(52);
    ASSERT_TRUE(dofeistel(52, 16, in.data(), a.data(), key.data(), 4, 2, 26, extra.data(), 13));
    // four was computed with number 10, so this is the comparison of 13 with 10.
    EXPECT_EQ(a, four);
    ASSERT_TRUE(dofeistel(52, 16, in.data(), a.data(), key.data(), 4, 2, 26, extra.data(), 20));
    ASSERT_TRUE(dofeistel(52, 16, in.data(), b.data(), key.data(), 4, 2, 26, extra.data(), 9));
    EXPECT_EQ(a, b);
    // By name: the number algo_number gives.
    ASSERT_TRUE(dofeistel_named(52, 16, in.data(), a.data(), key.data(), 4, 2, 26, extra.data(), "Tolvas_lc"));
    // b still holds the output of number 9, so the name has to lead to a number with the same
    // round function.
    EXPECT_EQ(a, b);
    EXPECT_EQ(in, pattern(52, 32)) << "the input block is not changed";
}

TEST(mixing_feistel, refusals)
{
    const bytes key = pattern(16, 33), in = pattern(52, 34);
    bytes out(52, 0x11);
    {
        stdout_capture s;
        EXPECT_FALSE(dofeistel_named(52, 16, in.data(), out.data(), key.data(), 4, 2, 0, nullptr, "aes"));
        // An unknown name is refused without any message, unlike an unknown number, so the return
        // value is the one sign of failure.
        EXPECT_EQ(s.text(), "");
    }
    EXPECT_EQ(out, bytes(52, 0x11));
    {
        stdout_capture s;
        EXPECT_FALSE(dofeistel(52, 16, in.data(), out.data(), key.data(), 4, 2, 0, nullptr, 21));
        EXPECT_EQ(s.text(), "roundfun ERROR!");
    }
    {
        stdout_capture s;
        EXPECT_FALSE(dofeistel(1, 16, in.data(), out.data(), key.data(), 4, 2, 0, nullptr, 9));
        // The length 1 is odd as well as too small, yet the warning about even lengths is absent:
        // the size is checked first.
        EXPECT_EQ(s.text(), "block too small");
    }
}

TEST(mixing_checks, bad_arguments_are_refused_with_their_message)
{
    // Each entry pairs a call that must fail with the exact text it prints. Callers may see these
    // texts, so even a changed newline or space fails the test.
    struct check {
        const char* what;
        std::function<bool(unsigned char*)> run;
        std::string message;
    };
    // Shared by develop_x, develop_x2 and develop_o, whose messages all name develop_x.
    // bytmixmalloc_o prints it too, followed by its own message.
    const std::string paths = "path parameter in develop_x\ndoes not make sense";
    // The buffer makers return a pointer, so their entries compare it with nullptr to fit the bool
    // signature: a refusal is a null result. Where two texts are joined, the inner function
    // reports before its caller.
    const check checks[] = {
        {"develop_b short", [](unsigned char* b) { return develop_b(b, 1, 2); }, "error1 in develop_b!"},
        {"develop_c short", [](unsigned char* b) { return develop_c(b, 1, 2); }, "error1 in develop_c!"},
        {"develop_e short", [](unsigned char* b) { return develop_e(b, 1, 2); }, "error1 in develop_e!"},
        {"develop_x paths 1", [](unsigned char* b) { return develop_x(b, 32, 2, 1); }, paths},
        {"develop_x paths 129", [](unsigned char* b) { return develop_x(b, 32, 2, 129); }, paths},
        {"develop_x short", [](unsigned char* b) { return develop_x(b, 1, 2, 2); }, "error 1 in develop_x!"},
        {"develop_x2 paths 0", [](unsigned char* b) { return develop_x2(b, 32, 2, 0); }, paths},
        {"develop_x2 short", [](unsigned char* b) { return develop_x2(b, 1, 2, 5); }, "error1 in develop_x!"},
        {"develop_o paths 1", [](unsigned char* b) { return develop_o(b, 32, 2, 1, 0); }, paths},
        {"develop_o mode 3", [](unsigned char* b) { return develop_o(b, 32, 2, 3, 3); }, "error1 in develop_o!"},
        {"develop_o short", [](unsigned char* b) { return develop_o(b, 1, 2, 3, 2); }, "error1 in develop_o!"},
        {"develop_l short", [](unsigned char* b) { return develop_l_simple(b, 1, 2); }, "error1 in develop_l!"},
        {"develop_l paths 0", [](unsigned char* b) { return develop_l(b, 32, 2, 0, 1, 1); }, "error1 in develop_l!"},
        {"develop_ln paths 1", [](unsigned char* b) { return develop_ln(b, 32, 2, 1, 1, 1); }, "error1 in develop_ln!"},
        {"develop_ln2 copies 0", [](unsigned char* b) { return develop_ln2(b, 32, 2, 0, 1, 1); }, "error1 in develop_ln2!"},
        {"develop_ln2_mt copies 129", [](unsigned char* b) { return develop_ln2_mt(b, 32, 2, 129, 1, 1); },
         "error1 in develop_ln2!"},
        {"develop_ln2_mt short", [](unsigned char* b) { return develop_ln2_mt(b, 1, 2, 2, 1, 1); }, "error1 in develop_ln2!"},
        {"dev_flight short", [](unsigned char* b) { return dev_flight(b, 1); }, "error in dev_flight!\naborting! "},
        {"dev_flightx factor 0", [](unsigned char* b) { return dev_flightx(b, 32, 3, 0.0); }, "error in dev_flight!\naborting! "},
        {"dev_flight_w empty", [](unsigned char* b) { return dev_flight_w(b, 0, 1); }, "error in dev_flight!\naborting! "},
        {"dev_longblock empty", [](unsigned char* b) { return dev_longblock(b, 0, 1); },
         "error in dev_longblock!\nmemory shortage?\naborting! "},
        {"k_develop_b short", [](unsigned char* b) { return k_develop_b(b, 1, b, 1, 2); }, "error in k_develop_b"},
        {"k_bytmixx_1 no key", [](unsigned char* b) { unsigned char d[32]; return k_bytmixx_1(32, b, d, 0, nullptr); },
         "warning, something wrong in kbytmixx"},
        {"bytmixmalloc empty", [](unsigned char* b) { return bytmixmalloc(0, b, 2, 8) != nullptr; }, "error in bytmixmalloc"},
        {"bytmixmalloc_o bad paths", [](unsigned char* b) { return bytmixmalloc_o(32, b, 2, 200, 8, 0) != nullptr; },
         paths + "error in bytmixmalloc"},
        {"develop_l_malloc no size", [](unsigned char* b) { return develop_l_malloc(32, b, 2, 0) != nullptr; },
         "error in develop_l_malloc"},
    };
    for (const check& c : checks) {
        // A fresh block for each entry keeps the later comparison meaningful even if an earlier
        // call did write to its block.
        bytes b = pattern(32, 35);
        stdout_capture out;
        EXPECT_FALSE(c.run(b.data())) << c.what;
        EXPECT_EQ(out.text(), c.message) << c.what;
        EXPECT_EQ(b, pattern(32, 35)) << c.what << ": the block is left unchanged";
    }
    // bytmix_1 refuses one byte silently and leaves the plain copy.
    const unsigned char one[1] = {9};
    unsigned char dst[1] = {0};
    EXPECT_FALSE(bytmix_1(1, one, dst));
    // dst began as 0, so the 9 proves that the copy is made before the length is refused. A caller
    // that ignores the return value would go on with unmixed bytes.
    EXPECT_EQ(dst[0], 9);
}

TEST(mixing_checks, transforms_are_distinct)
{
    // Different transforms and parameter sets must not give the same bytes
    // (paths cancelling each other would show here).
    std::map<bytes, std::string> seen;
    // Equal by design: the buffer makers at their source's length, the
    // threaded and scratch forms, and numbers 13 as 10, 14 as 11, 12 as 9,
    // 20 as 9 and 17 as 14 in the keyed function and the Feistel cipher.
    const char* const alike[] = {"bytmixmalloc", "develop_l_malloc", "develop_ln2_mt ", "k_develop_f4_memblo",
                                 "k_develop_f4 t12 ", "k_develop_f4 t13 ", "k_develop_f4 t14 ",
                                 "dofeistel t12 ", "dofeistel t13 ", "dofeistel t14 ", "dofeistel t17 ",
                                 "dofeistel t20 "};
    for (const mixing_case& c : mixing_cases()) {
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        // The space that ends many prefixes closes the name, while "bytmixmalloc" without one also
        // skips the cases that continue the name, such as those with a suffix.
        if (std::any_of(std::begin(alike), std::end(alike),
                        [&c](const char* prefix) { return c.name.rfind(prefix, 0) == 0; }))
            continue;
        // All cases must get the same 64 bytes, or different outputs would prove nothing. Results
        // are compared at this one length.
        bytes b = pattern(64, 36);
        ASSERT_TRUE(c.run(b.data(), 64)) << c.name;
        // emplace leaves an existing entry alone, so on a repeat fresh is false and it->second
        // names the earlier case with the same bytes.
        const auto [it, fresh] = seen.emplace(b, c.name);
        EXPECT_TRUE(fresh) << c.name << " equals " << it->second;
    }
}

TEST(mixing_steps, running_sums_follow_their_definition)
{
    // The sums run 64, sixteen or eight bytes at a time (the narrow form is
    // what a processor without the wide vectors runs); both must equal the
    // byte-by-byte rule, as must xor_into.
    for (int n : {0, 1, 2, 15, 16, 17, 18, 33, 64, 65, 66, 100, 129, 200, 1000})
        for (int addend : {1, 7, 255, -3}) {
            const bytes in = pattern(static_cast<size_t>(n), static_cast<uint32_t>(n + 1));
            // The reference leaves the first byte alone going forward and the last going backward.
            // With bytes 10, 20, 30 and addend 1, forward gives 10, 31, 62 and backward 62, 51,
            // 30. The casts wrap modulo 256, so a negative addend works too. For n of 0 or 1
            // neither loop runs.
            bytes ref_f = in, ref_b = in;
            for (int i = 1; i < n; ++i)
                ref_f[i] = static_cast<unsigned char>(ref_f[i - 1] + ref_f[i] + addend);
            for (int i = n - 2; i >= 0; --i)
                ref_b[i] = static_cast<unsigned char>(ref_b[i + 1] + ref_b[i] + addend);
            bytes f = in, b = in, nf = in, nb = in;
            run_sums_forward(f.data(), n, addend);
            run_sums_backward(b.data(), n, addend);
            run_sums_forward_narrow(nf.data(), n, addend);
            run_sums_backward_narrow(nb.data(), n, addend);
            EXPECT_EQ(f, ref_f) << n << " bytes, addend " << addend;
            EXPECT_EQ(b, ref_b) << n << " bytes, addend " << addend;
            EXPECT_EQ(nf, ref_f) << n << " bytes, addend " << addend << ", narrow";
            EXPECT_EQ(nb, ref_b) << n << " bytes, addend " << addend << ", narrow";
            // xor_into takes no addend, so one comparison per length is enough.
            if (addend != 1)
                continue;
            const bytes other = pattern(static_cast<size_t>(n), 99);
            bytes ref_x = in, x = in, nx = in;
            for (int i = 0; i < n; ++i)
                ref_x[size_t(i)] ^= other[size_t(i)];
            xor_into(x.data(), other.data(), size_t(n));
            xor_into_narrow(nx.data(), other.data(), size_t(n));
            EXPECT_EQ(x, ref_x) << n << " bytes, xor_into";
            EXPECT_EQ(nx, ref_x) << n << " bytes, xor_into narrow";
        }
}

TEST(mixing_steps, chains_side_by_side_match_each_alone)
{
    // Chains run together, fused or in the form in use, give each block the
    // bytes of its pass alone: every kind, output order and tail length
    // (every form: mixing_forms_test).
    const chain_key add_key{0x1234, 0, 0x0707070707070707ULL, 0xD6E8FEB86659FD93ULL, 0xA0761D6478BD642FULL, 23, false};
    // The last field of each key agrees with the bool given to chain_run and chain_lane for that
    // kind; the two are set separately and have to be changed together.
    const chain_key mul_key{0x5678, 0xE7037ED1A0B428DBULL, 3, 0x8EBC6AF09C88C6E3ULL, 0x589965CC75374CC3ULL, 0, false};
    const chain_key rot_key{0x9ABC, 0, 5, 0x1D8E4E27C47D124FULL, 0x9E3779B97F4A7C15ULL, 41, true};
    // Lengths below, at and just above multiples of 8 and 64. Modulo 8 they leave 0, 1, 2, 3 and 7
    // bytes: 71 is 64 + 7, and 515 is 512 + 3. Lengths 2 and 7 do not fill even one 8-byte word.
    for (size_t n : {2, 7, 8, 9, 63, 64, 65, 71, 72, 512, 515}) {
        const bytes in_a = pattern(n, 1), in_m = pattern(n, 2), in_r = pattern(n, 3);
        bytes alone_a = in_a, alone_m = in_m, alone_r = in_r;
        // Each pass alone is the reference; the lanes below use the same keys on fresh copies of
        // the same input.
        chain_run<absorb_kind::add, false>(alone_a.data(), n, add_key);
        chain_run<absorb_kind::mul, false>(alone_m.data(), n, mul_key);
        chain_run<absorb_kind::rot, true>(alone_r.data(), n, rot_key);
        for (int form = 0; form < 2; ++form) {
            // The lanes store pointers into these vectors, so the copies are made anew for each
            // form and must not be resized while the chains run.
            bytes a = in_a, m = in_m, r = in_r;
            const chain_lane<absorb_kind::add, false> la{a.data(), add_key};
            const chain_lane<absorb_kind::mul, false> lm{m.data(), mul_key};
            const chain_lane<absorb_kind::rot, true> lr{r.data(), rot_key};
            if (form == 0)
                chain_together_fused(n, la, lm, lr);
            else
                chain_together(n, la, lm, lr);
            EXPECT_EQ(a, alone_a) << "add, n " << n << ", form " << form;
            EXPECT_EQ(m, alone_m) << "mul, n " << n << ", form " << form;
            EXPECT_EQ(r, alone_r) << "rot, n " << n << ", form " << form;
        }
    }
}
