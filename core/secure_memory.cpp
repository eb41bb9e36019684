#include "core/secure_memory.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/mman.h>
#include <utility>

void secure_wipe(void* p, size_t n)
{
    if (!p || !n)
        return;
    explicit_bzero(p, n); // glibc's wipe that the optimiser may not drop
}

void* secure_alloc(size_t n)
{
    if (n == 0)
        n = 1;
    void* p = std::calloc(1, n);
    if (p)
        (void)mlock(p, n); // best effort: RLIMIT_MEMLOCK may be small
    return p;
}

void secure_free(void* p, size_t n)
{
    if (!p)
        return;
    if (n == 0)
        n = 1;
    secure_wipe(p, n);
    (void)munlock(p, n);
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
