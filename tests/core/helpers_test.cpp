#include "core/mixing/algo_number.h"
#include "core/mixing/memblo.h"
#include "core/secure_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>
#include <vector>

TEST(algo_number, table_and_unknown_names)
{
    const std::pair<const char*, unsigned> table[] = {
        {"Tolvas_4", 0},   {"Tolvas_5", 1},    {"Tolvas_x2", 2},   {"Tolvas_x5", 3},
        {"Tolvas_o2", 4},  {"Tolvas_o5", 5},   {"Tolvas_l", 6},    {"Tolvas_ls", 7},
        {"Uqvjhc_j8", 8},  {"Tolvas_lc", 9},   {"Tolvas_ld", 10},  {"Tolvas_lb", 11},
        {"flight", 15},    {"flightx", 16},    {"threefish", 17},  {"Csqdjv_3_7", 18},
        {"Tolvas_3", 19},  {"chimera", 20},
        {"aes", 1001},     {"", 1001},         {"tolvas_4", 1001}, {"Tolvas_4 ", 1001},
        {"G_wrb_8y", 1001},
    };
    for (const auto& [name, number] : table)
        EXPECT_EQ(algo_number(name), number) << name;
}

TEST(memblo, blocks_are_usable_and_valid)
{
    memblo m(4096, 4);
    ASSERT_EQ(m.valid, 1);
    ASSERT_EQ(m.count, 4);
    for (int i = 0; i < m.count; ++i) {
        ASSERT_NE(m.block(i), nullptr);
        m.block(i)[0] = 1;
        m.block(i)[4095] = 2;
    }
}

TEST(memblo, zero_count_is_valid_and_empty)
{
    memblo m(16, 0);
    EXPECT_EQ(m.count, 0);
}

TEST(secure_bytes, resize_keeps_prefix_and_zeroes_growth)
{
    secure_bytes b(4);
    for (size_t i = 0; i < 4; ++i)
        b[i] = uint8_t(i + 1);
    ASSERT_TRUE(b.resize(8));
    EXPECT_EQ(b[3], 4);
    for (size_t i = 4; i < 8; ++i)
        EXPECT_EQ(b[i], 0);
    secure_bytes c = b;
    b.wipe();
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(c[0], 1);
    secure_bytes d = std::move(c);
    EXPECT_EQ(c.size(), 0u);
    EXPECT_EQ(d[1], 2);
}

namespace {

// The process's locked memory in kB, as the kernel counts it (-1 when unknown).
long locked_kb()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmLck: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

} // namespace

// Small secrets share heap pages: freeing one must not unlock the page that
// still holds another.
TEST(secure_alloc, freeing_one_secret_keeps_its_neighbours_page_locked)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const long before = locked_kb();
    if (before < 0)
        GTEST_SKIP() << "no VmLck in /proc/self/status";
    void* keep = secure_alloc(32);
    ASSERT_NE(keep, nullptr);
    const long with_one = locked_kb();
    if (with_one <= before) {
        secure_free(keep, 32);
        GTEST_SKIP() << "mlock is not available here";
    }
    // A second small secret on the same page (the heap hands out neighbours).
    std::vector<void*> others;
    void* neighbour = nullptr;
    for (int i = 0; i < 64 && !neighbour; ++i) {
        void* p = secure_alloc(32);
        ASSERT_NE(p, nullptr);
        const bool one_page = uintptr_t(p) / page == uintptr_t(keep) / page &&
                              (uintptr_t(p) + 31) / page == uintptr_t(keep) / page &&
                              (uintptr_t(keep) + 31) / page == uintptr_t(keep) / page;
        if (one_page)
            neighbour = p;
        else
            others.push_back(p);
    }
    for (void* p : others)
        secure_free(p, 32);
    if (!neighbour) {
        secure_free(keep, 32);
        GTEST_SKIP() << "no two allocations on one page";
    }
    const long with_both = locked_kb();
    secure_free(neighbour, 32);
    EXPECT_EQ(locked_kb(), with_both) << "the page of the live secret was unlocked";
    secure_free(keep, 32);
}

// Secrets worked on by different threads (each keystream worker's counter)
// must not share a cache line, or every write of one slows the others.
TEST(secure_alloc, secrets_never_share_a_cache_line)
{
    std::vector<secure_bytes> held;
    for (size_t n : {1, 15, 63, 64, 65, 480, 481})
        for (int i = 0; i < 4; ++i)
            held.emplace_back(n);
    std::vector<std::pair<uintptr_t, uintptr_t>> lines; // first and last line of each
    for (const secure_bytes& b : held) {
        ASSERT_EQ(b.size() > 0, true);
        const uintptr_t p = uintptr_t(b.data());
        lines.emplace_back(p / 64, (p + b.size() - 1) / 64);
        for (size_t i = 0; i < b.size(); ++i)
            ASSERT_EQ(b.data()[i], 0) << "a new secret starts zeroed";
    }
    std::sort(lines.begin(), lines.end());
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_GT(lines[i].first, lines[i - 1].second);
}

namespace {

// The VmFlags of the mapping that holds address a (from /proc/self/smaps).
std::string vm_flags_at(uintptr_t a)
{
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f)
        return "";
    char line[512];
    bool inside = false;
    std::string flags;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line, "%lx-%lx ", &lo, &hi) == 2 && std::strchr(line, '-') < std::strchr(line, ' '))
            inside = a >= lo && a < hi;
        else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            flags = line + 8;
            break;
        }
    }
    std::fclose(f);
    return flags;
}

} // namespace

// A core file written after all (a crash under another core policy) must
// not hold what secure memory holds: its pages are marked "dd" (no dump).
TEST(secure_alloc, secret_pages_are_left_out_of_core_dumps)
{
    std::vector<std::pair<void*, size_t>> held;
    for (size_t n : {1, 32, 4096, 100000}) {
        void* p = secure_alloc(n);
        ASSERT_NE(p, nullptr);
        held.emplace_back(p, n);
        for (uintptr_t at : {uintptr_t(p), uintptr_t(p) + n - 1}) {
            const std::string flags = vm_flags_at(at);
            if (flags.empty())
                GTEST_SKIP() << "no /proc/self/smaps";
            EXPECT_NE((" " + flags + " ").find(" dd "), std::string::npos) << n << ": " << flags;
        }
    }
    for (auto& h : held)
        secure_free(h.first, h.second);
}

// The one comparison of MACs, tags and check values: equal only when every
// byte is, a difference found at every position and in every bit.
TEST(ct_equal_bytes, a_difference_anywhere_is_found)
{
    for (size_t n : {size_t(1), size_t(7), size_t(48), size_t(64), size_t(512)}) {
        std::vector<unsigned char> a(n), b(n);
        for (size_t i = 0; i < n; ++i)
            a[i] = b[i] = (unsigned char)(i * 37 + 11);
        EXPECT_TRUE(ct_equal_bytes(a.data(), b.data(), n)) << n;
        EXPECT_EQ(ct_diff_bytes(a.data(), b.data(), n), 0) << n;
        for (size_t at = 0; at < n; ++at)
            for (int bit = 0; bit < 8; ++bit) {
                b[at] ^= (unsigned char)(1u << bit);
                EXPECT_FALSE(ct_equal_bytes(a.data(), b.data(), n)) << n << " at " << at;
                b[at] ^= (unsigned char)(1u << bit);
            }
    }
    EXPECT_TRUE(ct_equal_bytes("", "", 0)); // nothing to compare: equal
}
