#pragma once
// Scratch memory of the mixing family: the copies it works on hold
// key-derived bytes, so they come from locked memory and are wiped on release.
//
// The transforms run over and over on blocks of a few KiB to 64 KiB, so
// released areas are kept (wiped, locked) in a small process-wide cache by
// size class and handed out again; the cache holds no secret while idle.
#include <cstddef>

class work_area {
public:
    explicit work_area(size_t n); // n zero bytes, or ok() false
    ~work_area();
    work_area(const work_area&) = delete;
    work_area& operator=(const work_area&) = delete;

    bool ok() const { return p_ != nullptr; }
    unsigned char* get() const { return p_; }

private:
    size_t n_;
    int class_; // size class in the cache, -1 for an area of its own
    unsigned char* p_;
};

// dst[i] ^= src[i] for n bytes, a word at a time.
void xor_into(unsigned char* dst, const unsigned char* src, size_t n);

// Fills n bytes with the len source bytes repeated cyclically.
void fill_cyclic(unsigned char* dst, size_t n, const unsigned char* src, size_t len);
