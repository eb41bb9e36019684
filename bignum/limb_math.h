#pragma once
// The 64-bit limb kernels under longnumber. A value's bytes are loaded into
// limbs (little-endian memcpy), computed on, and stored back, so the byte
// layout stays the stored format while the work runs on words.
// Internal to bignum/: other folders use longnumber.h.
#include "bignum/longnumber.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "limb loads assume little-endian bytes");

namespace lnum {

using u64 = uint64_t;
using u128 = unsigned __int128;

// ---- byte-level size helpers ----
// Significant length of a byte buffer (highest non-zero byte + 1).
uint32_t scan_len(const unsigned char* p, uint32_t n);
// Highest set bit of a value with n significant bytes (-1 for n = 0).
int32_t top_bit_of(const unsigned char* p, uint32_t n);
// Compares two values of n significant bytes each, most significant first.
int compare_bytes(const unsigned char* a, const unsigned char* b, uint32_t n);

// The significant length without writing the number (it may be a shared modulus).
inline uint32_t sig_len(const longnumber& x)
{
    return x.size_valid ? x.len : scan_len(x.digits, x.capacity);
}

inline size_t limbs_for(uint32_t bytes) { return (size_t(bytes) + 7) / 8; }

// Normalised limb count (no zero limbs on top).
inline size_t norm(const u64* a, size_t n)
{
    while (n && a[n - 1] == 0)
        --n;
    return n;
}

// ---- a limb buffer: on the stack for everyday sizes, on the heap beyond ----
class limbs {
public:
    limbs() = default;
    explicit limbs(size_t n) { ok_ = reserve(n); }
    ~limbs();
    limbs(const limbs&) = delete;
    limbs& operator=(const limbs&) = delete;

    // Room for n limbs, contents undefined; false when memory runs out.
    bool reserve(size_t n);
    u64* data() { return p_; }
    const u64* data() const { return p_; }
    u64& operator[](size_t i) { return p_[i]; }
    u64 operator[](size_t i) const { return p_[i]; }
    size_t size() const { return n_; }
    bool ok() const { return ok_; }
    // Wipe before release (an operand was secret).
    void set_wipe() { wipe_ = true; }

private:
    static constexpr size_t inline_limbs = 160;
    u64 local_[inline_limbs];
    u64* p_ = local_;
    size_t n_ = inline_limbs;
    bool heap_ = false;
    bool ok_ = true;
    bool wipe_ = false;
};

// Loads a number's significant bytes into `out` (resized to at least `min`
// limbs and the value's own limbs, the rest zero); returns the limb count used.
size_t load(const longnumber& x, limbs& out, size_t min = 0);
size_t load_bytes(const unsigned char* p, uint32_t n, limbs& out, size_t min = 0);
// Stores n limbs into x: grows the buffer when it is too small (to the
// result's length plus 4), zeroes the old bytes above, sets the size.
// False (x unchanged) when memory runs out.
bool store(longnumber& x, const u64* a, size_t n);

// ---- limb kernels (r may alias a or b where noted) ----
u64 add_n(u64* r, const u64* a, const u64* b, size_t n);          // aliasing fine
u64 sub_n(u64* r, const u64* a, const u64* b, size_t n);          // aliasing fine
// r[0..an) = a + b with bn <= an; returns the carry.
u64 add(u64* r, const u64* a, size_t an, const u64* b, size_t bn);
u64 sub(u64* r, const u64* a, size_t an, const u64* b, size_t bn);
u64 add_1(u64* r, const u64* a, size_t n, u64 b);
u64 sub_1(u64* r, const u64* a, size_t n, u64 b);
u64 mul_1(u64* r, const u64* a, size_t n, u64 b);
u64 addmul_1(u64* r, const u64* a, size_t n, u64 b);
u64 submul_1(u64* r, const u64* a, size_t n, u64 b);
int cmp_n(const u64* a, const u64* b, size_t n);
// Compares normalised-or-not values of possibly different lengths.
int cmp(const u64* a, size_t an, const u64* b, size_t bn);
// r[0..an+bn) = a * b; r must not alias a or b.
void mul(u64* r, const u64* a, size_t an, const u64* b, size_t bn);
// r[0..2n) = a^2; r must not alias a.
void sqr(u64* r, const u64* a, size_t n);
// Shifts by 0..63 bits; returns the bits shifted out.
u64 lshift(u64* r, const u64* a, size_t n, unsigned s);
u64 rshift(u64* r, const u64* a, size_t n, unsigned s);

// Division: r := a mod m (mn limbs, m[mn-1] != 0), q := a div m when q is not
// null (an - mn + 1 limbs). a is an limbs; r gets mn limbs. Neither may alias m.
// Returns false only when scratch memory runs out.
bool divrem(u64* q, u64* r, const u64* a, size_t an, const u64* m, size_t mn);

// The same remainder (no quotient) using a lean modulus's signed digits
// in place of the full multiply-subtract. m must be the lean form's value.
bool divrem_lean(u64* r, const u64* a, size_t an, const u64* m, size_t mn, const lean_list& plus,
                 const lean_list& minus);
// r := a mod x's value, with x's lean form when present (mn limbs of m are x's).
bool remainder(u64* r, const u64* a, size_t an, const u64* m, size_t mn, const longnumber& x);

// r := a b mod m for a modulus of 1 to 4 limbs (m[n-1] != 0) and a, b of n
// limbs each (zero-padded, either may exceed m), on fixed-size loops.
void mulmod_fixed(u64* r, const u64* a, const u64* b, const u64* m, size_t n);

// Montgomery arithmetic for an odd modulus of n limbs.
struct montgomery {
    const u64* m = nullptr;
    size_t n = 0;
    u64 m_inv = 0;      // -m^-1 mod 2^64
    limbs r2;           // R^2 mod m, R = 2^(64 n)
    bool ok = false;
    // The interleaved product for this size, unrolled by the compiler (n <= 8).
    void (*fixed_mul)(u64* r, const u64* a, const u64* b, const u64* m, u64 m_inv) = nullptr;
    montgomery(const u64* mod, size_t limbs_n);
    // r := a * b / R mod m; a, b < m; r may alias a or b. t: 2n+2 limbs scratch.
    void mul(u64* r, const u64* a, const u64* b, u64* t) const;
    void sqr(u64* r, const u64* a, u64* t) const;
    void to(u64* r, const u64* a, u64* t) const;    // a < m
    void from(u64* r, const u64* a, u64* t) const;
};

// r := a^e mod m (a < m, mn limbs; e of en limbs). r: mn limbs.
bool powmod(u64* r, const u64* a, const u64* e, size_t en, const u64* m, size_t mn);

} // namespace lnum
