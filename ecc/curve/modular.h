#pragma once
// Small modular helpers over longnumber for the big-integer curve formulas:
// each result is the residue below p, whatever the operands' size.
#include "bignum/longnumber.h"

namespace ecc_mod {

// v mod p without touching v.
inline longnumber reduced(const longnumber& v, const longnumber& p)
{
    longnumber r(v);
    if (r.compare(p) >= 0)
        r.lonumodulo_qqq(p);
    return r;
}

inline void reduce_in_place(longnumber& v, const longnumber& p)
{
    if (v.compare(p) >= 0)
        v.lonumodulo_qqq(p);
}

inline bool is_zero(const longnumber& v)
{
    for (uint32_t i = 0; i < v.capacity; ++i) {
        if (v.digits[i])
            return false;
    }
    return true;
}

// r := a * b mod p (a, b any size)
inline void mmul(longnumber& r, const longnumber& a, const longnumber& b, const longnumber& p,
                longnumber* scratch)
{
    r.assign(a, 0);
    r.multmodul_s(b, p, scratch);
}

inline void msqr(longnumber& r, const longnumber& a, const longnumber& p, longnumber* scratch)
{
    r.assign(a, 0);
    r.quadmodul_s(p, scratch);
}

// r := a + b mod p, a and b below p
inline void madd(longnumber& r, const longnumber& a, const longnumber& b, const longnumber& p)
{
    r.assign(a, 0);
    r.addmodul(b, p, 0);
}

// r := a - b mod p, a and b below p
inline void msub(longnumber& r, const longnumber& a, const longnumber& b, const longnumber& p)
{
    r.assign(a, 0);
    r.subtrmodul(b, p);
}

// r := 2^times r mod p, r below p
inline void twice(longnumber& r, const longnumber& p, int times = 1)
{
    while (times-- > 0) {
        r.shiftleft1();
        r.cheapmod(p);
    }
}

} // namespace ecc_mod
