#include "core/mixing/mixing_scratch.h"
#include "core/secure_memory.h"

#include <cstring>
#include <mutex>
#include <string.h>
#include <vector>

namespace {

constexpr int smallest_class = 12; // 4 KiB
constexpr int largest_class = 24;  // 16 MiB; larger areas are never cached
// Kept below the usual RLIMIT_MEMLOCK of 8 MiB so that locking keeps working.
constexpr size_t cache_limit = size_t(4) << 20;

struct area_cache {
    std::mutex lock;
    std::vector<unsigned char*> free[largest_class + 1];
    size_t cached = 0;

    ~area_cache()
    {
        for (int c = smallest_class; c <= largest_class; ++c)
            for (unsigned char* p : free[c])
                secure_free(p, size_t(1) << c);
    }
};

area_cache& cache()
{
    static area_cache instance;
    return instance;
}

int size_class(size_t n)
{
    int c = smallest_class;
    while (c <= largest_class && (size_t(1) << c) < n)
        ++c;
    return c <= largest_class ? c : -1;
}

// Each thread keeps a few small areas of its own in front of the shared
// cache: workers that develop block after block would otherwise queue on the
// shared lock for every area they take and give back.
constexpr int largest_local_class = 16; // 64 KiB
constexpr int local_slots = 4;
constexpr size_t local_limit = size_t(128) << 10;

struct local_cache {
    unsigned char* slots[largest_local_class + 1][local_slots] = {};
    int count[largest_local_class + 1] = {};
    size_t cached = 0;

    unsigned char* take(int c)
    {
        if (c > largest_local_class || count[c] == 0)
            return nullptr;
        cached -= size_t(1) << c;
        return slots[c][--count[c]];
    }
    bool keep(int c, unsigned char* p)
    {
        const size_t size = size_t(1) << c;
        if (c > largest_local_class || count[c] == local_slots || cached + size > local_limit)
            return false;
        slots[c][count[c]++] = p;
        cached += size;
        return true;
    }
    // A worker thread that ends hands its (wiped) areas to the shared cache, so
    // that the next worker finds them locked and faulted in, not fresh from the system.
    ~local_cache();
};

local_cache::~local_cache()
{
    area_cache& shared = cache();
    for (int c = smallest_class; c <= largest_local_class; ++c) {
        while (count[c] > 0) {
            unsigned char* p = slots[c][--count[c]];
            const size_t size = size_t(1) << c;
            {
                std::lock_guard<std::mutex> hold(shared.lock);
                if (shared.cached + size <= cache_limit) {
                    try {
                        shared.free[c].push_back(p);
                        shared.cached += size;
                        continue;
                    } catch (...) {
                        // no room to remember it: release it below
                    }
                }
            }
            secure_free(p, size);
        }
    }
}

thread_local local_cache local;

} // namespace

work_area::work_area(size_t n) : n_(n ? n : 1), class_(size_class(n_)), p_(nullptr)
{
    if (class_ < 0) {
        p_ = static_cast<unsigned char*>(secure_alloc(n_));
        return;
    }
    if ((p_ = local.take(class_)) != nullptr)
        return;
    area_cache& c = cache();
    {
        std::lock_guard<std::mutex> hold(c.lock);
        std::vector<unsigned char*>& list = c.free[class_];
        if (!list.empty()) {
            p_ = list.back();
            list.pop_back();
            c.cached -= size_t(1) << class_;
            return;
        }
    }
    p_ = static_cast<unsigned char*>(secure_alloc(size_t(1) << class_));
}

work_area::~work_area()
{
    if (!p_)
        return;
    if (class_ < 0) {
        secure_free(p_, n_);
        return;
    }
    // Only the first n bytes were ever handed out, so wiping them leaves the whole area zero.
    explicit_bzero(p_, n_);
    const size_t size = size_t(1) << class_;
    if (local.keep(class_, p_))
        return;
    area_cache& c = cache();
    {
        std::lock_guard<std::mutex> hold(c.lock);
        if (c.cached + size <= cache_limit) {
            try {
                c.free[class_].push_back(p_);
                c.cached += size;
                return;
            } catch (...) {
                // no room to remember it: release it below
            }
        }
    }
    secure_free(p_, size);
}
