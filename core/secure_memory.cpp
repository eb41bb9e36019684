#include "core/secure_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

// mlock does not count: one munlock unlocks a page whatever else lives on it.
// Small secrets share heap pages, so each locked page counts the live
// allocations on it and is unlocked only when the last of them is freed.
struct page_locks {
    std::mutex lock;
    std::map<uintptr_t, size_t> users; // page number -> live allocations on it
    uintptr_t page = 4096;
};

// Never destroyed: secrets held by other static objects are freed after
// every destructor of this file has run.
page_locks& locks()
{
    static page_locks* instance = [] {
        auto* p = new page_locks;
        const long size = sysconf(_SC_PAGESIZE);
        if (size > 0)
            p->page = uintptr_t(size);
        return p;
    }();
    return *instance;
}

void lock_pages(void* p, size_t n)
{
    page_locks& l = locks();
    const uintptr_t first = uintptr_t(p) / l.page, last = (uintptr_t(p) + n - 1) / l.page;
    std::lock_guard<std::mutex> hold(l.lock);
    uintptr_t pg = first;
    uintptr_t fresh_from = 0, fresh_to = 0; // the pages no live secret held before
    try {
        for (; pg <= last; ++pg)
            if (++l.users[pg] == 1) {
                if (fresh_to == 0)
                    fresh_from = pg;
                fresh_to = pg + 1;
            }
    } catch (...) {
        // No room to count: leave these pages unlocked rather than unlock them early.
        while (pg-- > first) {
            auto it = l.users.find(pg);
            if (--it->second == 0)
                l.users.erase(it);
        }
        return;
    }
    (void)mlock(p, n); // best effort: RLIMIT_MEMLOCK may be small
    // Nor into a core file, should one be written after all. The mark stays
    // when the page is freed: a page already marked costs no change of the
    // mapping when it holds a secret again.
    if (fresh_to)
        (void)madvise(reinterpret_cast<void*>(fresh_from * l.page), (fresh_to - fresh_from) * l.page,
                      MADV_DONTDUMP);
}

void unlock_pages(void* p, size_t n)
{
    page_locks& l = locks();
    const uintptr_t first = uintptr_t(p) / l.page, last = (uintptr_t(p) + n - 1) / l.page;
    std::lock_guard<std::mutex> hold(l.lock);
    for (uintptr_t pg = first; pg <= last; ++pg) {
        auto it = l.users.find(pg);
        if (it == l.users.end())
            continue;
        if (--it->second == 0) {
            l.users.erase(it);
            (void)munlock(reinterpret_cast<void*>(pg * l.page), l.page);
        }
    }
}

} // namespace

void secure_wipe(void* p, size_t n)
{
    if (!p || !n)
        return;
    explicit_bzero(p, n); // glibc's wipe that the optimiser may not drop
}

unsigned char ct_diff_bytes(const void* a, const void* b, size_t n)
{
    const volatile unsigned char* x = static_cast<const unsigned char*>(a);
    const volatile unsigned char* y = static_cast<const unsigned char*>(b);
    unsigned char acc = 0;
    for (size_t i = 0; i < n; ++i)
        acc |= x[i] ^ y[i];
    return acc;
}

bool ct_equal_bytes(const void* a, const void* b, size_t n)
{
    // Turned into the answer only once every byte has been read.
    return ((unsigned(ct_diff_bytes(a, b, n)) - 1u) >> 8) & 1u;
}

namespace {

// Every secret gets whole cache lines of its own: two threads that each work
// on a secret of their own (a counter incremented per block, say) never write
// one line between them.
constexpr size_t line_bytes = 64;

size_t padded(size_t n)
{
    if (n == 0)
        n = 1;
    return (n + line_bytes - 1) / line_bytes * line_bytes;
}

} // namespace

void* secure_alloc(size_t n)
{
    if (n > SIZE_MAX - line_bytes)
        return nullptr;
    n = padded(n);
    void* p = std::aligned_alloc(line_bytes, n);
    if (!p)
        return nullptr;
    std::memset(p, 0, n);
    lock_pages(p, n);
    return p;
}

void secure_free(void* p, size_t n)
{
    if (!p)
        return;
    n = padded(n);
    secure_wipe(p, n);
    unlock_pages(p, n);
    std::free(p);
}

secure_bytes::secure_bytes(size_t n)
{
    resize(n);
}

secure_bytes::~secure_bytes()
{
    secure_free(p_, n_);
}

secure_bytes::secure_bytes(const secure_bytes& other)
{
    if (resize(other.n_) && n_)
        std::memcpy(p_, other.p_, n_);
}

secure_bytes& secure_bytes::operator=(const secure_bytes& other)
{
    if (this != &other) {
        secure_bytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

secure_bytes::secure_bytes(secure_bytes&& other) noexcept
    : p_(std::exchange(other.p_, nullptr)), n_(std::exchange(other.n_, 0))
{
}

secure_bytes& secure_bytes::operator=(secure_bytes&& other) noexcept
{
    if (this != &other) {
        secure_free(p_, n_);
        p_ = std::exchange(other.p_, nullptr);
        n_ = std::exchange(other.n_, 0);
    }
    return *this;
}

bool secure_bytes::resize(size_t n)
{
    if (n == n_)
        return true;
    if (n == 0) {
        secure_free(p_, n_);
        p_ = nullptr;
        n_ = 0;
        return true;
    }
    uint8_t* q = static_cast<uint8_t*>(secure_alloc(n));
    if (!q)
        return false;
    if (p_)
        std::memcpy(q, p_, n < n_ ? n : n_);
    secure_free(p_, n_);
    p_ = q;
    n_ = n;
    return true;
}

void secure_bytes::wipe()
{
    secure_wipe(p_, n_);
}
