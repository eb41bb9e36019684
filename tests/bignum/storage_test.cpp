// The buffer rules of longnumber: capacity, length, copies, wiping and secret mode.
#include "bignum/longnumber.h"
#include "gmp_ref.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Scans up to capacity instead of len, so stale bytes above the value are caught as well. With
// from equal to capacity there is nothing to scan and the answer is true.
bool all_zero_from(const longnumber& x, uint32_t from)
{
    for (uint32_t i = from; i < x.capacity; ++i)
        if (x.digits[i])
            return false;
    return true;
}

// Bytes go in lowest first, so {1, 2, 3} is 0x030201. The loop has no bounds check: capacity must
// be at least the number of bytes given.
longnumber bytes_value(std::initializer_list<unsigned char> bytes, uint32_t capacity)
{
    longnumber x(capacity);
    uint32_t i = 0;
    for (unsigned char b : bytes)
        x.digits[i++] = b;
    // The digits were written behind the bookkeeping's back, and a fresh number already counts its
    // size as valid, so the recount has to be forced.
    x.setsize(1);
    return x;
}

// Kilobytes of this process's memory locked in RAM, -1 when unknown.
long locked_kb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The label is six characters long; stol skips the blanks after it and stops at the unit.
    while (std::getline(status, line))
        if (line.rfind("VmLck:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

TEST(storage, construction_gives_zero_with_a_zeroed_buffer)
{
    longnumber x(33);
    EXPECT_EQ(x.capacity, 33u);
    EXPECT_EQ(x.len, 0u);
    // Zero has no set bit; -1 keeps it apart from the value 1, whose top bit has index 0.
    EXPECT_EQ(x.top_bit, -1);
    EXPECT_EQ(x.size_valid, 1);
    EXPECT_TRUE(all_zero_from(x, 0));
    longnumber empty(0); // a buffer is never empty
    EXPECT_GE(empty.capacity, 1u);
}

TEST(storage, setsize_recomputes_only_when_asked)
{
    longnumber x(16);
    x.digits[9] = 0x05;
    EXPECT_EQ(x.setsize(0), 0u) << "valid size is kept without force";
    EXPECT_EQ(x.setsize(1), 10u);
    // 0x05 is 101 in binary, so its top bit is 2, and byte 9 adds 72: 9 * 8 + 2 = 74.
    EXPECT_EQ(x.top_bit, 74);
    x.digits[12] = 0x80;
    // With the flag cleared, even an unforced call has to recount. Byte 12 holding 0x80 then gives
    // 12 * 8 + 7 = 103.
    x.size_valid = 0;
    EXPECT_EQ(x.setsize(0), 13u);
    EXPECT_EQ(x.top_bit, 103);
}

TEST(storage, assign_keeps_or_replaces_the_buffer_by_the_rule)
{
    const longnumber src = bytes_value({1, 2, 3}, 20);
    // The source has capacity 20. A target of 20 to 28 bytes keeps its buffer; one byte less (19)
    // or one byte more (29) gets a new buffer of exactly 20.
    struct {
        uint32_t target_capacity;
        uint32_t expected_capacity;
    } table[] = {{8, 20}, {19, 20}, {20, 20}, {28, 28}, {29, 20}, {100, 20}};
    for (const auto& t : table) {
        longnumber dst(t.target_capacity);
        // Fills the target with non-zero bytes, so a kept buffer whose upper part was not cleared
        // after the copy fails the zero check below.
        for (uint32_t i = 0; i < dst.capacity; ++i)
            dst.digits[i] = 0xee;
        dst.setsize(1);
        ASSERT_TRUE(dst.assign(src, 0));
        EXPECT_EQ(dst.capacity, t.expected_capacity) << "from capacity " << t.target_capacity;
        EXPECT_EQ(dst.compare(src), 0);
        EXPECT_EQ(dst.len, 3u);
        EXPECT_TRUE(all_zero_from(dst, 3));
    }
    // A source whose size is not known always hands its capacity over.
    longnumber unknown = bytes_value({9}, 12);
    unknown.size_valid = 0;
    // Against a source of known size, 14 would lie within the eight spare bytes allowed over 12
    // and be kept. Ending at 12 shows that the unknown size alone forces the replacement.
    longnumber dst(14);
    dst.assign(unknown, 0);
    EXPECT_EQ(dst.capacity, 12u);
    EXPECT_EQ(to_mpz(dst), 9);
}

TEST(storage, assign_copies_or_drops_the_lean_form)
{
    longnumber p(40);
    p.from_hex("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
    ASSERT_EQ(p.makelean(), 1);
    longnumber with(8), without(8);
    with.assign(p, 1);
    EXPECT_EQ(with.lean, 1);
    ASSERT_NE(with.lean_plus, p.lean_plus) << "each number owns its lean form";
    EXPECT_EQ(with.lean_plus->count, p.lean_plus->count);
    // Here the source is lean and the flag is 0, so only the value may travel. The next assignment
    // tests the opposite side, a lean target receiving a plain source.
    without.assign(with, 0);
    EXPECT_EQ(without.lean, 0);
    with.assign(without, 0);
    EXPECT_EQ(with.lean, 0) << "flag 0 drops the target's lean form";
    // Copy construction has no flag and keeps the lean form.
    longnumber copy(p);
    EXPECT_EQ(copy.lean, 1);
}

TEST(storage, makeroom_leaves_exactly_len_plus_extra)
{
    for (int extra : {0, 1, 4, 255}) {
        longnumber x = bytes_value({1, 2, 3, 4, 5}, 50);
        ASSERT_TRUE(x.makeroom(extra));
        // The buffer started at 50 bytes, so makeroom also shrinks: extra 0 leaves 5 bytes and no
        // slack at all.
        EXPECT_EQ(x.capacity, 5u + uint32_t(extra));
        EXPECT_EQ(x.len, 5u);
        EXPECT_TRUE(all_zero_from(x, 5));
    }
    longnumber y = bytes_value({7}, 2);
    y.digits[1] = 0; // written straight into the buffer: makeroom recomputes
    ASSERT_TRUE(y.makeroom(4));
    EXPECT_EQ(y.capacity, 5u);
    longnumber z = bytes_value({7}, 2);
    // 255 was the largest extra accepted above; -1 and 256 are refused and must leave the buffer
    // as it was.
    EXPECT_FALSE(z.makeroom(-1));
    EXPECT_FALSE(z.makeroom(256));
    EXPECT_EQ(z.capacity, 2u);
}

TEST(storage, resize_keeps_the_low_bytes_and_warns_only_when_asked)
{
    longnumber x = bytes_value({1, 2, 3, 4, 5, 6}, 6);
    {
        stdout_capture out;
        ASSERT_TRUE(x.resize(4, 0));
        EXPECT_EQ(out.text(), "");
    }
    EXPECT_EQ(x.capacity, 4u);
    EXPECT_EQ(x.len, 4u);
    // Bytes 5 and 6 were cut off the high end, so the number is now its old value modulo 2^32.
    EXPECT_EQ(to_mpz(x), 0x04030201);
    {
        stdout_capture out;
        ASSERT_TRUE(x.resize(2, 1));
        EXPECT_EQ(out.text(), "warning: longnum truncated");
    }
    EXPECT_EQ(to_mpz(x), 0x0201);
    // Growing from 2 to 40 bytes loses nothing; the added bytes must read as zero and must not
    // count towards len.
    ASSERT_TRUE(x.resize(40, 1));
    EXPECT_TRUE(all_zero_from(x, 2));
    EXPECT_EQ(x.len, 2u);
    {
        stdout_capture out;
        // Length 0 is refused with a message even though the warning flag is 0, and the old buffer
        // of 40 bytes stays in place.
        EXPECT_FALSE(x.resize(0, 0));
        EXPECT_EQ(out.text(), "warning: longnum of length 0 \ndoes not make sense!");
    }
    EXPECT_EQ(x.capacity, 40u);
}

TEST(storage, clear_and_fill_cover_the_whole_capacity)
{
    longnumber x(64);
    x.fill(0xa5);
    EXPECT_EQ(x.len, 64u);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(x.digits[i], 0xa5);
    x.size_valid = 1;
    x.len = 3; // a stale length must not limit the wipe
    EXPECT_EQ(x.clear(), 1);
    EXPECT_TRUE(all_zero_from(x, 0));
    EXPECT_EQ(x.len, 0u);
    EXPECT_EQ(x.top_bit, -1);
    // Filling with zero has to bring len back to 0 instead of reporting the whole capacity as
    // used.
    x.fill(0);
    EXPECT_EQ(x.len, 0u);
}

TEST(storage, setint_and_from_bytes)
{
    // Two bytes cannot hold the four-byte value set next, so setint must enlarge the buffer
    // itself.
    longnumber x(2);
    x.setint(0x01020304);
    EXPECT_EQ(to_mpz(x), 0x01020304);
    EXPECT_EQ(x.len, 4u);
    // A shorter value over a longer one: the three upper bytes of 0x01020304 have to be cleared,
    // or they would still be part of the number.
    x.setint(7);
    EXPECT_EQ(x.len, 1u);
    EXPECT_TRUE(all_zero_from(x, 1));
    const unsigned char bytes[] = {0x11, 0x22, 0x00, 0x00};
    ASSERT_TRUE(x.from_bytes(bytes, 4));
    // Capacity follows the count passed in, zero high bytes included, while len stops at the
    // highest non-zero byte, 0x22.
    EXPECT_EQ(x.capacity, 4u);
    EXPECT_EQ(x.len, 2u);
    EXPECT_EQ(to_mpz(x), 0x2211);
    // A negative count and a null pointer are both refused before the old value is touched.
    EXPECT_FALSE(x.from_bytes(bytes, -1));
    EXPECT_FALSE(x.from_bytes(nullptr, 3));
    EXPECT_EQ(to_mpz(x), 0x2211);
}

TEST(storage, compare_orders_by_value_only)
{
    // a and b are both 5 in buffers of different size. c is 4 + 1 * 256 = 260, larger than a
    // although its lowest byte is smaller, so a comparison starting at the low end would get it
    // wrong.
    const longnumber a = bytes_value({5, 0, 0}, 30), b = bytes_value({5}, 1), c = bytes_value({4, 1}, 8);
    EXPECT_EQ(a.compare(b), 0);
    EXPECT_EQ(a.compare(c), -1);
    EXPECT_EQ(c.compare(a), 1);
    longnumber unknown = bytes_value({4, 1}, 8);
    unknown.size_valid = 0;
    EXPECT_EQ(unknown.compare(c), 0);
    EXPECT_EQ(unknown.size_valid, 0) << "compare only reads";
    operand_source src(77);
    for (int i = 0; i < 300; ++i) {
        // When below(4) gives 0, y repeats x, so equality is tested regularly and not left to
        // chance.
        const mpz_class x = src.bits(src.size(600)), y = src.below(4) ? src.bits(src.size(600)) : x;
        const int want = x < y ? -1 : x > y ? 1 : 0;
        ASSERT_EQ(from_mpz(x, uint32_t(src.below(9))).compare(from_mpz(y)), want);
    }
}

TEST(storage, secret_mode_keeps_the_value_through_every_reallocation)
{
    longnumber key(8);
    key.set_secret();
    EXPECT_EQ(key.secret, 1);
    // The mode is set while the buffer has 8 bytes and the value needs 24, so loading it already
    // forces a secret buffer to be replaced.
    key.from_hex("0123456789abcdef0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(key.resize(200, 0));
    ASSERT_TRUE(key.makeroom(4));
    // 13 bits is one byte plus five bits, which moves whole bytes and also carries between them.
    // Shifting up drops nothing, so shifting back must restore the value.
    key.shiftbits(13);
    key.shiftbits(-13);
    wxString hex;
    key.to_hex(hex, 0);
    EXPECT_EQ(hex, "0123456789abcdef0123456789abcdef0123456789abcdef");
    EXPECT_EQ(key.secret, 1);
    longnumber copy(8);
    copy.assign(key, 0);
    EXPECT_EQ(copy.secret, 1) << "a copy of key material is key material";
    longnumber moved(std::move(copy));
    EXPECT_EQ(moved.secret, 1);
    EXPECT_EQ(moved.compare(key), 0);
    key.set_secret(false);
    EXPECT_EQ(key.secret, 0);
    // Leaving secret mode may change how the buffer is held, but not the number in it.
    EXPECT_EQ(moved.compare(key), 0);
}

TEST(storage, secret_buffers_are_locked_in_ram_until_released)
{
    struct rlimit lim {};
    const long before = locked_kb();
    // Without root the limit must be at least 1 MiB. While growing, the old 64 KiB and the new 128
    // KiB may be locked together, so a tight limit would fail the test for reasons outside
    // longnumber.
    if (before < 0 || (geteuid() != 0 && (getrlimit(RLIMIT_MEMLOCK, &lim) != 0 || lim.rlim_cur < (1u << 20))))
        GTEST_SKIP() << "locked memory cannot be measured or is limited here";
    {
        // Sanitizer runtimes turn mlock into a no-op: see whether it counts here.
        void* probe = std::aligned_alloc(4096, 64 * 1024);
        ASSERT_NE(probe, nullptr);
        // The probe is page-aligned and fills whole pages, so a working lock adds its full 64 KiB
        // to the count.
        const bool counts = mlock(probe, 64 * 1024) == 0 && locked_kb() >= before + 64;
        munlock(probe, 64 * 1024);
        std::free(probe);
        if (!counts)
            GTEST_SKIP() << "mlock does not show in VmLck here";
    }
    {
        longnumber key(64 * 1024);
        key.fill(0x3c);
        EXPECT_EQ(locked_kb(), before) << "an ordinary number is not locked";
        key.set_secret();
        // Locks count whole pages, and releasing a neighbour on a shared edge
        // page unlocks that page: allow one page at either end.
        EXPECT_GE(locked_kb(), before + 64 - 8);
        ASSERT_TRUE(key.resize(128 * 1024, 0));
        const long grown = locked_kb();
        EXPECT_GE(grown, before + 128 - 8) << "the new buffer is locked";
        // Had the old 64 KiB stayed locked, the count would be near before + 192, well above this
        // bound.
        EXPECT_LE(grown, before + 128 + 8) << "the old buffer was released";
        EXPECT_EQ(key.len, 64u * 1024) << "the value moved with the buffer";
        EXPECT_EQ(key.digits[1000], 0x3c);
        key.set_secret(false);
        EXPECT_LE(locked_kb(), before + 4);
        // Locks the buffer once more, so the destructor at the end of this scope has something to
        // release and the last check covers destruction as well.
        key.set_secret(true);
    }
    EXPECT_LE(locked_kb(), before + 4) << "released buffers are unlocked";
}
