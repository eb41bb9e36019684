#pragma once
// The one home for key material and pool state: memory that is mlock()ed
// (best effort; a failed lock is not fatal) and wiped before it is released.
#include <cstddef>
#include <cstdint>
#include <vector>

// Overwrites n bytes with zeros in a way the optimiser cannot drop.
void secure_wipe(void* p, size_t n);

// True when the n bytes at a and b are equal. Every byte is read whatever
// the contents: the one comparison for MACs, tags and check values.
bool ct_equal_bytes(const void* a, const void* b, size_t n);
// The same accumulation for the caller's own loops: 0 when all equal.
unsigned char ct_diff_bytes(const void* a, const void* b, size_t n);

// Zeroed, locked allocation; secure_free wipes and frees it, and unlocks the
// pages that no other live secure allocation shares.
void* secure_alloc(size_t n);
void secure_free(void* p, size_t n);

// A fixed-size byte buffer in locked memory, wiped on destruction and resize.
class secure_bytes {
public:
    secure_bytes() = default;
    explicit secure_bytes(size_t n);
    ~secure_bytes();
    secure_bytes(const secure_bytes& other);
    secure_bytes& operator=(const secure_bytes& other);
    secure_bytes(secure_bytes&& other) noexcept;
    secure_bytes& operator=(secure_bytes&& other) noexcept;

    // Keeps the first min(old, n) bytes; new bytes are zero. False when memory runs out.
    bool resize(size_t n);
    void wipe();

    uint8_t* data() { return p_; }
    const uint8_t* data() const { return p_; }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    uint8_t& operator[](size_t i) { return p_[i]; }
    const uint8_t& operator[](size_t i) const { return p_[i]; }

private:
    uint8_t* p_ = nullptr;
    size_t n_ = 0;
};
