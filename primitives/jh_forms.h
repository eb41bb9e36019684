#pragma once
// The forms of JH's F8 as functions (internal to primitives): the round
// constants and the bit-sliced S-box and L that every form and the VBMI
// form's tables share, and the AVX-512 forms of jh_wide.cpp.
#include "primitives/jh.h"

#include <cstddef>
#include <cstdint>

// F8 of the chaining value x with n 64-byte message blocks from m.
using jh_f8_function = void (*)(unsigned char* x, const unsigned char* m, size_t n);

// E8's round constants in the bit-slice order of each round (16-byte aligned).
extern const unsigned char jh_round_constants[42][32];

namespace jh_bitslice {

// Four 32-bit words of a row, processed together.
typedef uint32_t jh_vec __attribute__((vector_size(16)));

// The S-box layer on one element in bit-slice form: constant bit 0 gives S0,
// 1 gives S1. m0 holds the most significant bit of each element.
inline void sbox(jh_vec& m0, jh_vec& m1, jh_vec& m2, jh_vec& m3, jh_vec cc)
{
    m3 = ~m3;
    m0 ^= ~m2 & cc;
    jh_vec t = cc ^ (m0 & m1);
    m0 ^= m2 & m3;
    m3 ^= ~m1 & m2;
    m1 ^= m0 & m2;
    m2 ^= m0 & ~m3;
    m0 ^= m1 | m3;
    m3 ^= m1 & m2;
    m1 ^= t & m0;
    m2 ^= t;
}

// The linear transformation L on the element pair (A = m0..m3, B = m4..m7).
inline void linear(jh_vec& m0, jh_vec& m1, jh_vec& m2, jh_vec& m3, jh_vec& m4, jh_vec& m5, jh_vec& m6,
                   jh_vec& m7)
{
    m4 ^= m1;
    m5 ^= m2;
    m6 ^= m0 ^ m3;
    m7 ^= m0;
    m0 ^= m5;
    m1 ^= m6;
    m2 ^= m4 ^ m7;
    m3 ^= m4;
}


} // namespace jh_bitslice

// The AVX-512 forms (jh_form::avx512, avx512_gfni, avx512_vbmi) as built from
// jh_wide.cpp: null for any other form, and unless this build holds the form
// and this processor runs it, so that what it returns can always be called.
namespace jh_native {
jh_f8_function wide_f8(jh_form form);
} // namespace jh_native

// The same source built once more against portable implementations of the
// intrinsics (SIMDE), into the tests only: every AVX-512 form, callable on any
// processor.
namespace jh_simde {
jh_f8_function wide_f8(jh_form form);
} // namespace jh_simde

// Runs f from now on (for the tests; jh_use_form and jh_use_fastest_form
// choose again). Call it only while no JH hash runs.
void jh_use_f8(jh_f8_function f);
