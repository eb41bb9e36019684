// The random pool's draws: priming before the first draw, statistics,
// mixing, two threads at once, and the random longnumber values.
#include "bignum/globals.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

using window = std::array<unsigned char, 16>;

// Every 16-byte window at every offset, sorted.
std::vector<window> windows_of(const std::vector<unsigned char>& bytes)
{
    std::vector<window> w;
    if (bytes.size() < 16)
        return w;
    w.resize(bytes.size() - 15);
    for (size_t i = 0; i + 16 <= bytes.size(); ++i)
        std::memcpy(w[i].data(), bytes.data() + i, 16);
    std::sort(w.begin(), w.end());
    return w;
}

bool has_repeat(const std::vector<window>& sorted)
{
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// Pearson's statistic over the byte values (255 degrees of freedom).
double chi_square(const std::vector<unsigned char>& bytes)
{
    std::array<double, 256> count{};
    for (unsigned char b : bytes)
        count[b] += 1;
    const double e = double(bytes.size()) / 256;
    double x = 0;
    for (double c : count)
        x += (c - e) * (c - e) / e;
    return x;
}

} // namespace

TEST(randpool, a_new_pool_needs_priming_and_a_draw_primes_it)
{
    randpool pool;
    EXPECT_TRUE(pool.needs_priming());
    const int b = pool.getbyte();
    EXPECT_GE(b, 0);
    EXPECT_LE(b, 255);
    EXPECT_FALSE(pool.needs_priming());
}

// Two fresh pools start from the same built-in seed, but the kernel's bytes
// make their streams differ.
TEST(randpool, unprimed_pools_never_share_a_stream)
{
    randpool a, b;
    std::vector<unsigned char> x(64), y(64);
    ASSERT_EQ(a.fill_bytes(64, x.data()), 1);
    ASSERT_EQ(b.fill_bytes(64, y.data()), 1);
    EXPECT_NE(x, y);
}

TEST(randpool, one_mebibyte_looks_random)
{
    std::vector<unsigned char> bytes(1 << 20);
    // Draws of uneven sizes, crossing refill boundaries.
    size_t at = 0;
    for (int n = 1; at < bytes.size(); n = n % 97 + 1) {
        const size_t take = std::min(bytes.size() - at, size_t(n));
        ASSERT_EQ(random_pool.fill_bytes(int(take), bytes.data() + at), 1);
        at += take;
    }
    // 255 degrees of freedom: 1 in 10^6 of random streams exceeds 364.
    EXPECT_LT(chi_square(bytes), 364.0);
    EXPECT_GT(chi_square(bytes), 160.0); // not suspiciously flat either
    EXPECT_FALSE(has_repeat(windows_of(bytes)));
}

namespace {

// 64 bytes the way a caller takes them.
using drawer = std::vector<unsigned char> (*)(randpool&);
std::vector<unsigned char> by_fill(randpool& p)
{
    std::vector<unsigned char> v(64);
    EXPECT_EQ(p.fill_bytes(64, v.data()), 1);
    return v;
}
std::vector<unsigned char> by_getbyte(randpool& p)
{
    std::vector<unsigned char> v(64);
    for (auto& b : v)
        b = static_cast<unsigned char>(p.getbyte());
    return v;
}
std::vector<unsigned char> by_number(randpool& p)
{
    longnumber n(8);
    EXPECT_EQ(p.fill_longnumber(n, 64), 1);
    return std::vector<unsigned char>(n.digits, n.digits + 64);
}

// Forks; the child draws and hands its bytes back through a pipe, the parent
// draws the same way. A child that does not answer within 20 s is ended.
void draws_after_fork(randpool& pool, drawer draw, std::vector<unsigned char>& parent,
                      std::vector<unsigned char>& child, int& child_status)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        alarm(20);
        const std::vector<unsigned char> v = draw(pool);
        const bool sent = write(fds[1], v.data(), v.size()) == ssize_t(v.size());
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    parent = draw(pool);
    child.assign(64, 0);
    size_t got = 0;
    while (got < child.size()) {
        const ssize_t k = read(fds[0], child.data() + got, child.size() - got);
        if (k <= 0)
            break;
        got += size_t(k);
    }
    close(fds[0]);
    ASSERT_EQ(waitpid(pid, &child_status, 0), pid);
    EXPECT_EQ(got, child.size());
}

} // namespace

// A forked child starts with its parent's pool: it must stir fresh kernel
// bytes in before it serves, or both hand out the same nonces. Every way of
// drawing, the program's pool and an own one, fresh and in mid-block.
TEST(randpool, parent_and_child_never_draw_the_same_bytes_after_fork)
{
    randpool own;
    ASSERT_EQ(own.prime("", nullptr), 1);
    randpool* const pools[] = {&random_pool, &own};
    const drawer drawers[] = {by_fill, by_getbyte, by_number};
    for (randpool* pool : pools)
        for (drawer draw : drawers)
            for (int skip : {0, 10}) {
                std::vector<unsigned char> sink(size_t(skip) + 1);
                ASSERT_EQ(pool->fill_bytes(skip + 1, sink.data()), 1);
                std::vector<unsigned char> parent, child;
                int status = 0;
                draws_after_fork(*pool, draw, parent, child, status);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                EXPECT_NE(parent, child) << (pool == &random_pool ? "random_pool" : "own pool") << " skip " << skip;
                // The parent's next bytes are not the child's either.
                EXPECT_NE(draw(*pool), child);
            }
}

// A fork while other threads draw: the child never inherits the pool's lock
// held by a thread it does not have, so its own draw ends.
TEST(randpool, a_fork_during_draws_leaves_the_child_a_usable_pool)
{
    ASSERT_EQ(random_pool.fill_bytes(1, std::vector<unsigned char>(1).data()), 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int t = 0; t < 2; ++t)
        busy.emplace_back([&] {
            unsigned char b[16];
            while (!stop.load())
                random_pool.fill_bytes(sizeof b, b);
        });
    for (int i = 0; i < 10; ++i) {
        std::vector<unsigned char> parent, child;
        int status = 0;
        draws_after_fork(random_pool, by_fill, parent, child, status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        EXPECT_NE(parent, child);
    }
    stop = true;
    for (auto& t : busy)
        t.join();
}

TEST(randpool, getbyte_takes_the_same_stream_as_fill_bytes)
{
    std::vector<unsigned char> bytes(20000);
    for (auto& b : bytes) {
        const int v = random_pool.getbyte();
        ASSERT_GE(v, 0);
        b = static_cast<unsigned char>(v);
    }
    EXPECT_LT(chi_square(bytes), 364.0);
    EXPECT_FALSE(has_repeat(windows_of(bytes)));
}

// Two threads drawing at once: nothing shared, nothing corrupted (this test
// also runs under ThreadSanitizer).
TEST(randpool, two_threads_never_see_the_same_bytes)
{
    constexpr int draws = 3000;
    std::vector<unsigned char> a, b;
    auto worker = [](std::vector<unsigned char>& out, bool by_byte) {
        out.reserve(draws * 24);
        for (int i = 0; i < draws; ++i) {
            if (by_byte && i % 3 == 0) {
                out.push_back(static_cast<unsigned char>(random_pool.getbyte()));
                continue;
            }
            unsigned char buf[37];
            random_pool.fill_bytes(sizeof buf, buf);
            out.insert(out.end(), buf, buf + sizeof buf);
        }
    };
    std::thread t1(worker, std::ref(a), false);
    std::thread t2(worker, std::ref(b), true);
    longnumber salt(8);
    salt.setint(0x1234567);
    for (int i = 0; i < 20; ++i)
        random_pool.mix_longnumber(salt, 0); // a third party mixes meanwhile
    t1.join();
    t2.join();
    std::vector<window> wa = windows_of(a), wb = windows_of(b);
    EXPECT_FALSE(has_repeat(wa));
    EXPECT_FALSE(has_repeat(wb));
    std::vector<window> both;
    std::set_intersection(wa.begin(), wa.end(), wb.begin(), wb.end(), std::back_inserter(both));
    EXPECT_TRUE(both.empty());
}

// The remix interval follows the state's significant length.
TEST(randpool, mix_sets_the_remix_interval_from_the_state_length)
{
    randpool pool;
    longnumber salt(8);
    salt.setint(42);
    struct row {
        int length;
        uint32_t interval;
    } rows[] = {{0, 0x7f000000u}, {40, 0x7f000000u}, {10, 256u}, {14, 65536u}, {5, 10u}};
    for (const row& r : rows) {
        EXPECT_EQ(pool.mix_longnumber(salt, r.length), 1);
        EXPECT_EQ(pool.remix_interval(), r.interval) << r.length;
    }
    // A tiny state still serves (remixing with the time every ten refills).
    std::vector<unsigned char> bytes(64 * 1024);
    ASSERT_EQ(pool.fill_bytes(int(bytes.size()), bytes.data()), 1);
    EXPECT_FALSE(has_repeat(windows_of(bytes)));
    EXPECT_EQ(pool.mix_longnumber(salt, 0), 1); // back to the buffer's own length
}

TEST(randpool, empty_number_is_accepted_and_mixing_changes_the_stream)
{
    randpool pool;
    longnumber empty(8);
    EXPECT_EQ(pool.mix_longnumber(empty, 0), 1);
    EXPECT_TRUE(pool.needs_priming()); // mixing alone is no priming
    std::vector<unsigned char> x(64), y(64);
    pool.fill_bytes(64, x.data());
    longnumber salt(8);
    salt.setint(7);
    pool.mix_longnumber(salt, 0);
    pool.fill_bytes(64, y.data());
    EXPECT_NE(x, y);
}

TEST(randpool, fill_longnumber_and_negative_counts)
{
    longnumber n(4);
    EXPECT_EQ(random_pool.fill_longnumber(n, 50), 1);
    EXPECT_EQ(n.capacity, 50u);
    EXPECT_GE(n.len, 45u);
    EXPECT_EQ(random_pool.fill_longnumber(n, -1), 0);
    EXPECT_EQ(random_pool.fill_bytes(-5, nullptr), 0);
    EXPECT_EQ(random_pool.fill_longnumber(n, 0), 1);
    EXPECT_EQ(n.len, 0u);
}

TEST(makerandom, n_bytes_with_two_zero_bytes_above)
{
    longnumber n(8);
    n.makerandom(33);
    EXPECT_EQ(n.capacity, 35u);
    EXPECT_EQ(n.digits[33], 0);
    EXPECT_EQ(n.digits[34], 0);
    EXPECT_GE(n.len, 1u);
    EXPECT_LE(n.len, 33u);
    n.makerandom(0);
    EXPECT_EQ(n.len, 1u); // all of no bytes were zero: 1
    EXPECT_EQ(n.digits[0], 1);

    longnumber kept(8);
    kept.setint(99);
    stdout_capture out;
    kept.makerandom(-1);
    EXPECT_NE(out.text().find("negative bytenumber does not\nmake sense\nAborting makerandom!"),
              std::string::npos);
    EXPECT_EQ(kept.digits[0], 99);
}

TEST(makerandom, one_byte_values_cover_all_but_zero)
{
    std::array<int, 256> seen{};
    longnumber n(8);
    for (int i = 0; i < 20000; ++i) {
        n.makerandom(1);
        ASSERT_EQ(n.len, 1u);
        ++seen[n.digits[0]];
    }
    EXPECT_EQ(seen[1] > 0, true);
    for (int v = 1; v < 256; ++v)
        EXPECT_GT(seen[v], 20) << v; // zero draws become 1
}

TEST(makerandom_below, values_lie_in_one_to_bound_minus_one)
{
    for (uint32_t top : {1u, 2u, 0x80u, 0xa9u, 0xffu}) {
        longnumber bound(8);
        bound.setint(top << 16 | 0x1234);
        longnumber k(8);
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(k.makerandom_below(bound), 1);
            ASSERT_LT(k.compare(bound), 0);
            ASSERT_GT(k.len, 0u);
        }
    }
    longnumber tiny(8), k(8);
    tiny.setint(2);
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(k.makerandom_below(tiny), 1);
        EXPECT_EQ(k.digits[0], 1);
    }
    for (uint32_t none : {0u, 1u}) {
        tiny.setint(none);
        EXPECT_EQ(k.makerandom_below(tiny), 0);
        EXPECT_EQ(k.len, 0u);
    }
}

// Uniform below the bound: no value range is favoured.
TEST(makerandom_below, is_uniform)
{
    longnumber bound(8);
    bound.setint(3 * 256 + 1); // top byte 3 over a 2-byte bound
    std::array<int, 4> quarter{};
    longnumber k(8);
    const int n = 40000;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(k.makerandom_below(bound), 1);
        const uint32_t v = k.digits[0] | uint32_t(k.digits[1]) << 8;
        ++quarter[std::min<uint32_t>(v * 4 / 769, 3)];
    }
    for (int q : quarter)
        EXPECT_NEAR(q, n / 4, n / 40);
}

TEST(isprime, bases_come_from_the_pool)
{
    const random_byte_source installed = isprime_base_source();
    set_isprime_base_source(nullptr);
    const random_byte_source fallback = isprime_base_source();
    set_isprime_base_source(installed);
    EXPECT_NE(installed, fallback);
    unsigned char a[32] = {}, b[32] = {};
    installed(a, sizeof a);
    installed(b, sizeof b);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

TEST(makerandom_below, bound_may_be_the_number_itself)
{
    longnumber k(8);
    k.setint(1000);
    ASSERT_EQ(k.makerandom_below(k), 1);
    longnumber bound(8);
    bound.setint(1000);
    EXPECT_LT(k.compare(bound), 0);
}
