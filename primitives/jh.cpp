// JH hash, final-round version (E8 with 42 rounds), in the 32-bit bit-sliced
// form: each row of the chaining value is four 32-bit words, and the four words
// of a row are processed together as one 128-bit vector.
//
// Five forms of the same E8: portable vectors (any compiler target), SSE2
// (x86-64's baseline, chosen when the compiler targets it) and AVX-512VL,
// whose three-input logic halves the S-box's instructions and makes the
// exchanges shorter; that one runs only where the processor reports it, and
// with GFNI its bit exchanges within bytes take one instruction. The fifth,
// for AVX-512 VBMI, holds one element a byte and looks S-box and L up in
// tables (see there).
#include "primitives/jh.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUORVANT_JH_SSE2 1
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUORVANT_JH_AVX512 1
#endif

#include "core/secure_memory.h"

namespace {

typedef uint32_t jh_vec __attribute__((vector_size(16)));
typedef uint16_t jh_half __attribute__((vector_size(16)));

// Initial chaining values H(0) = F8(H(-1), 0) per digest size, and the round
// constants of E8 rearranged into the bit-slice order of each round.
alignas(16) const unsigned char jh_round_constants[42][32] = {
    {0x72, 0xd5, 0xde, 0xa2, 0xdf, 0x15, 0xf8, 0x67, 0x7b, 0x84, 0x15, 0x0a, 0xb7, 0x23, 0x15, 0x57,
     0x81, 0xab, 0xd6, 0x90, 0x4d, 0x5a, 0x87, 0xf6, 0x4e, 0x9f, 0x4f, 0xc5, 0xc3, 0xd1, 0x2b, 0x40},
    {0xea, 0x98, 0x3a, 0xe0, 0x5c, 0x45, 0xfa, 0x9c, 0x03, 0xc5, 0xd2, 0x99, 0x66, 0xb2, 0x99, 0x9a,
     0x66, 0x02, 0x96, 0xb4, 0xf2, 0xbb, 0x53, 0x8a, 0xb5, 0x56, 0x14, 0x1a, 0x88, 0xdb, 0xa2, 0x31},
    {0x03, 0xa3, 0x5a, 0x5c, 0x9a, 0x19, 0x0e, 0xdb, 0x40, 0x3f, 0xb2, 0x0a, 0x87, 0xc1, 0x44, 0x10,
     0x1c, 0x05, 0x19, 0x80, 0x84, 0x9e, 0x95, 0x1d, 0x6f, 0x33, 0xeb, 0xad, 0x5e, 0xe7, 0xcd, 0xdc},
    {0x10, 0xba, 0x13, 0x92, 0x02, 0xbf, 0x6b, 0x41, 0xdc, 0x78, 0x65, 0x15, 0xf7, 0xbb, 0x27, 0xd0,
     0x0a, 0x2c, 0x81, 0x39, 0x37, 0xaa, 0x78, 0x50, 0x3f, 0x1a, 0xbf, 0xd2, 0x41, 0x00, 0x91, 0xd3},
    {0x42, 0x2d, 0x5a, 0x0d, 0xf6, 0xcc, 0x7e, 0x90, 0xdd, 0x62, 0x9f, 0x9c, 0x92, 0xc0, 0x97, 0xce,
     0x18, 0x5c, 0xa7, 0x0b, 0xc7, 0x2b, 0x44, 0xac, 0xd1, 0xdf, 0x65, 0xd6, 0x63, 0xc6, 0xfc, 0x23},
    {0x97, 0x6e, 0x6c, 0x03, 0x9e, 0xe0, 0xb8, 0x1a, 0x21, 0x05, 0x45, 0x7e, 0x44, 0x6c, 0xec, 0xa8,
     0xee, 0xf1, 0x03, 0xbb, 0x5d, 0x8e, 0x61, 0xfa, 0xfd, 0x96, 0x97, 0xb2, 0x94, 0x83, 0x81, 0x97},
    {0x4a, 0x8e, 0x85, 0x37, 0xdb, 0x03, 0x30, 0x2f, 0x2a, 0x67, 0x8d, 0x2d, 0xfb, 0x9f, 0x6a, 0x95,
     0x8a, 0xfe, 0x73, 0x81, 0xf8, 0xb8, 0x69, 0x6c, 0x8a, 0xc7, 0x72, 0x46, 0xc0, 0x7f, 0x42, 0x14},
    {0xc5, 0xf4, 0x15, 0x8f, 0xbd, 0xc7, 0x5e, 0xc4, 0x75, 0x44, 0x6f, 0xa7, 0x8f, 0x11, 0xbb, 0x80,
     0x52, 0xde, 0x75, 0xb7, 0xae, 0xe4, 0x88, 0xbc, 0x82, 0xb8, 0x00, 0x1e, 0x98, 0xa6, 0xa3, 0xf4},
    {0x8e, 0xf4, 0x8f, 0x33, 0xa9, 0xa3, 0x63, 0x15, 0xaa, 0x5f, 0x56, 0x24, 0xd5, 0xb7, 0xf9, 0x89,
     0xb6, 0xf1, 0xed, 0x20, 0x7c, 0x5a, 0xe0, 0xfd, 0x36, 0xca, 0xe9, 0x5a, 0x06, 0x42, 0x2c, 0x36},
    {0xce, 0x29, 0x35, 0x43, 0x4e, 0xfe, 0x98, 0x3d, 0x53, 0x3a, 0xf9, 0x74, 0x73, 0x9a, 0x4b, 0xa7,
     0xd0, 0xf5, 0x1f, 0x59, 0x6f, 0x4e, 0x81, 0x86, 0x0e, 0x9d, 0xad, 0x81, 0xaf, 0xd8, 0x5a, 0x9f},
    {0xa7, 0x05, 0x06, 0x67, 0xee, 0x34, 0x62, 0x6a, 0x8b, 0x0b, 0x28, 0xbe, 0x6e, 0xb9, 0x17, 0x27,
     0x47, 0x74, 0x07, 0x26, 0xc6, 0x80, 0x10, 0x3f, 0xe0, 0xa0, 0x7e, 0x6f, 0xc6, 0x7e, 0x48, 0x7b},
    {0x0d, 0x55, 0x0a, 0xa5, 0x4a, 0xf8, 0xa4, 0xc0, 0x91, 0xe3, 0xe7, 0x9f, 0x97, 0x8e, 0xf1, 0x9e,
     0x86, 0x76, 0x72, 0x81, 0x50, 0x60, 0x8d, 0xd4, 0x7e, 0x9e, 0x5a, 0x41, 0xf3, 0xe5, 0xb0, 0x62},
    {0xfc, 0x9f, 0x1f, 0xec, 0x40, 0x54, 0x20, 0x7a, 0xe3, 0xe4, 0x1a, 0x00, 0xce, 0xf4, 0xc9, 0x84,
     0x4f, 0xd7, 0x94, 0xf5, 0x9d, 0xfa, 0x95, 0xd8, 0x55, 0x2e, 0x7e, 0x11, 0x24, 0xc3, 0x54, 0xa5},
    {0x5b, 0xdf, 0x72, 0x28, 0xbd, 0xfe, 0x6e, 0x28, 0x78, 0xf5, 0x7f, 0xe2, 0x0f, 0xa5, 0xc4, 0xb2,
     0x05, 0x89, 0x7c, 0xef, 0xee, 0x49, 0xd3, 0x2e, 0x44, 0x7e, 0x93, 0x85, 0xeb, 0x28, 0x59, 0x7f},
    {0x70, 0x5f, 0x69, 0x37, 0xb3, 0x24, 0x31, 0x4a, 0x5e, 0x86, 0x28, 0xf1, 0x1d, 0xd6, 0xe4, 0x65,
     0xc7, 0x1b, 0x77, 0x04, 0x51, 0xb9, 0x20, 0xe7, 0x74, 0xfe, 0x43, 0xe8, 0x23, 0xd4, 0x87, 0x8a},
    {0x7d, 0x29, 0xe8, 0xa3, 0x92, 0x76, 0x94, 0xf2, 0xdd, 0xcb, 0x7a, 0x09, 0x9b, 0x30, 0xd9, 0xc1,
     0x1d, 0x1b, 0x30, 0xfb, 0x5b, 0xdc, 0x1b, 0xe0, 0xda, 0x24, 0x49, 0x4f, 0xf2, 0x9c, 0x82, 0xbf},
    {0xa4, 0xe7, 0xba, 0x31, 0xb4, 0x70, 0xbf, 0xff, 0x0d, 0x32, 0x44, 0x05, 0xde, 0xf8, 0xbc, 0x48,
     0x3b, 0xae, 0xfc, 0x32, 0x53, 0xbb, 0xd3, 0x39, 0x45, 0x9f, 0xc3, 0xc1, 0xe0, 0x29, 0x8b, 0xa0},
    {0xe5, 0xc9, 0x05, 0xfd, 0xf7, 0xae, 0x09, 0x0f, 0x94, 0x70, 0x34, 0x12, 0x42, 0x90, 0xf1, 0x34,
     0xa2, 0x71, 0xb7, 0x01, 0xe3, 0x44, 0xed, 0x95, 0xe9, 0x3b, 0x8e, 0x36, 0x4f, 0x2f, 0x98, 0x4a},
    {0x88, 0x40, 0x1d, 0x63, 0xa0, 0x6c, 0xf6, 0x15, 0x47, 0xc1, 0x44, 0x4b, 0x87, 0x52, 0xaf, 0xff,
     0x7e, 0xbb, 0x4a, 0xf1, 0xe2, 0x0a, 0xc6, 0x30, 0x46, 0x70, 0xb6, 0xc5, 0xcc, 0x6e, 0x8c, 0xe6},
    {0xa4, 0xd5, 0xa4, 0x56, 0xbd, 0x4f, 0xca, 0x00, 0xda, 0x9d, 0x84, 0x4b, 0xc8, 0x3e, 0x18, 0xae,
     0x73, 0x57, 0xce, 0x45, 0x30, 0x64, 0xd1, 0xad, 0xe8, 0xa6, 0xce, 0x68, 0x14, 0x5c, 0x25, 0x67},
    {0xa3, 0xda, 0x8c, 0xf2, 0xcb, 0x0e, 0xe1, 0x16, 0x33, 0xe9, 0x06, 0x58, 0x9a, 0x94, 0x99, 0x9a,
     0x1f, 0x60, 0xb2, 0x20, 0xc2, 0x6f, 0x84, 0x7b, 0xd1, 0xce, 0xac, 0x7f, 0xa0, 0xd1, 0x85, 0x18},
    {0x32, 0x59, 0x5b, 0xa1, 0x8d, 0xdd, 0x19, 0xd3, 0x50, 0x9a, 0x1c, 0xc0, 0xaa, 0xa5, 0xb4, 0x46,
     0x9f, 0x3d, 0x63, 0x67, 0xe4, 0x04, 0x6b, 0xba, 0xf6, 0xca, 0x19, 0xab, 0x0b, 0x56, 0xee, 0x7e},
    {0x1f, 0xb1, 0x79, 0xea, 0xa9, 0x28, 0x21, 0x74, 0xe9, 0xbd, 0xf7, 0x35, 0x3b, 0x36, 0x51, 0xee,
     0x1d, 0x57, 0xac, 0x5a, 0x75, 0x50, 0xd3, 0x76, 0x3a, 0x46, 0xc2, 0xfe, 0xa3, 0x7d, 0x70, 0x01},
    {0xf7, 0x35, 0xc1, 0xaf, 0x98, 0xa4, 0xd8, 0x42, 0x78, 0xed, 0xec, 0x20, 0x9e, 0x6b, 0x67, 0x79,
     0x41, 0x83, 0x63, 0x15, 0xea, 0x3a, 0xdb, 0xa8, 0xfa, 0xc3, 0x3b, 0x4d, 0x32, 0x83, 0x2c, 0x83},
    {0xa7, 0x40, 0x3b, 0x1f, 0x1c, 0x27, 0x47, 0xf3, 0x59, 0x40, 0xf0, 0x34, 0xb7, 0x2d, 0x76, 0x9a,
     0xe7, 0x3e, 0x4e, 0x6c, 0xd2, 0x21, 0x4f, 0xfd, 0xb8, 0xfd, 0x8d, 0x39, 0xdc, 0x57, 0x59, 0xef},
    {0x8d, 0x9b, 0x0c, 0x49, 0x2b, 0x49, 0xeb, 0xda, 0x5b, 0xa2, 0xd7, 0x49, 0x68, 0xf3, 0x70, 0x0d,
     0x7d, 0x3b, 0xae, 0xd0, 0x7a, 0x8d, 0x55, 0x84, 0xf5, 0xa5, 0xe9, 0xf0, 0xe4, 0xf8, 0x8e, 0x65},
    {0xa0, 0xb8, 0xa2, 0xf4, 0x36, 0x10, 0x3b, 0x53, 0x0c, 0xa8, 0x07, 0x9e, 0x75, 0x3e, 0xec, 0x5a,
     0x91, 0x68, 0x94, 0x92, 0x56, 0xe8, 0x88, 0x4f, 0x5b, 0xb0, 0x5c, 0x55, 0xf8, 0xba, 0xbc, 0x4c},
    {0xe3, 0xbb, 0x3b, 0x99, 0xf3, 0x87, 0x94, 0x7b, 0x75, 0xda, 0xf4, 0xd6, 0x72, 0x6b, 0x1c, 0x5d,
     0x64, 0xae, 0xac, 0x28, 0xdc, 0x34, 0xb3, 0x6d, 0x6c, 0x34, 0xa5, 0x50, 0xb8, 0x28, 0xdb, 0x71},
    {0xf8, 0x61, 0xe2, 0xf2, 0x10, 0x8d, 0x51, 0x2a, 0xe3, 0xdb, 0x64, 0x33, 0x59, 0xdd, 0x75, 0xfc,
     0x1c, 0xac, 0xbc, 0xf1, 0x43, 0xce, 0x3f, 0xa2, 0x67, 0xbb, 0xd1, 0x3c, 0x02, 0xe8, 0x43, 0xb0},
    {0x33, 0x0a, 0x5b, 0xca, 0x88, 0x29, 0xa1, 0x75, 0x7f, 0x34, 0x19, 0x4d, 0xb4, 0x16, 0x53, 0x5c,
     0x92, 0x3b, 0x94, 0xc3, 0x0e, 0x79, 0x4d, 0x1e, 0x79, 0x74, 0x75, 0xd7, 0xb6, 0xee, 0xaf, 0x3f},
    {0xea, 0xa8, 0xd4, 0xf7, 0xbe, 0x1a, 0x39, 0x21, 0x5c, 0xf4, 0x7e, 0x09, 0x4c, 0x23, 0x27, 0x51,
     0x26, 0xa3, 0x24, 0x53, 0xba, 0x32, 0x3c, 0xd2, 0x44, 0xa3, 0x17, 0x4a, 0x6d, 0xa6, 0xd5, 0xad},
    {0xb5, 0x1d, 0x3e, 0xa6, 0xaf, 0xf2, 0xc9, 0x08, 0x83, 0x59, 0x3d, 0x98, 0x91, 0x6b, 0x3c, 0x56,
     0x4c, 0xf8, 0x7c, 0xa1, 0x72, 0x86, 0x60, 0x4d, 0x46, 0xe2, 0x3e, 0xcc, 0x08, 0x6e, 0xc7, 0xf6},
    {0x2f, 0x98, 0x33, 0xb3, 0xb1, 0xbc, 0x76, 0x5e, 0x2b, 0xd6, 0x66, 0xa5, 0xef, 0xc4, 0xe6, 0x2a,
     0x06, 0xf4, 0xb6, 0xe8, 0xbe, 0xc1, 0xd4, 0x36, 0x74, 0xee, 0x82, 0x15, 0xbc, 0xef, 0x21, 0x63},
    {0xfd, 0xc1, 0x4e, 0x0d, 0xf4, 0x53, 0xc9, 0x69, 0xa7, 0x7d, 0x5a, 0xc4, 0x06, 0x58, 0x58, 0x26,
     0x7e, 0xc1, 0x14, 0x16, 0x06, 0xe0, 0xfa, 0x16, 0x7e, 0x90, 0xaf, 0x3d, 0x28, 0x63, 0x9d, 0x3f},
    {0xd2, 0xc9, 0xf2, 0xe3, 0x00, 0x9b, 0xd2, 0x0c, 0x5f, 0xaa, 0xce, 0x30, 0xb7, 0xd4, 0x0c, 0x30,
     0x74, 0x2a, 0x51, 0x16, 0xf2, 0xe0, 0x32, 0x98, 0x0d, 0xeb, 0x30, 0xd8, 0xe3, 0xce, 0xf8, 0x9a},
    {0x4b, 0xc5, 0x9e, 0x7b, 0xb5, 0xf1, 0x79, 0x92, 0xff, 0x51, 0xe6, 0x6e, 0x04, 0x86, 0x68, 0xd3,
     0x9b, 0x23, 0x4d, 0x57, 0xe6, 0x96, 0x67, 0x31, 0xcc, 0xe6, 0xa6, 0xf3, 0x17, 0x0a, 0x75, 0x05},
    {0xb1, 0x76, 0x81, 0xd9, 0x13, 0x32, 0x6c, 0xce, 0x3c, 0x17, 0x52, 0x84, 0xf8, 0x05, 0xa2, 0x62,
     0xf4, 0x2b, 0xcb, 0xb3, 0x78, 0x47, 0x15, 0x47, 0xff, 0x46, 0x54, 0x82, 0x23, 0x93, 0x6a, 0x48},
    {0x38, 0xdf, 0x58, 0x07, 0x4e, 0x5e, 0x65, 0x65, 0xf2, 0xfc, 0x7c, 0x89, 0xfc, 0x86, 0x50, 0x8e,
     0x31, 0x70, 0x2e, 0x44, 0xd0, 0x0b, 0xca, 0x86, 0xf0, 0x40, 0x09, 0xa2, 0x30, 0x78, 0x47, 0x4e},
    {0x65, 0xa0, 0xee, 0x39, 0xd1, 0xf7, 0x38, 0x83, 0xf7, 0x5e, 0xe9, 0x37, 0xe4, 0x2c, 0x3a, 0xbd,
     0x21, 0x97, 0xb2, 0x26, 0x01, 0x13, 0xf8, 0x6f, 0xa3, 0x44, 0xed, 0xd1, 0xef, 0x9f, 0xde, 0xe7},
    {0x8b, 0xa0, 0xdf, 0x15, 0x76, 0x25, 0x92, 0xd9, 0x3c, 0x85, 0xf7, 0xf6, 0x12, 0xdc, 0x42, 0xbe,
     0xd8, 0xa7, 0xec, 0x7c, 0xab, 0x27, 0xb0, 0x7e, 0x53, 0x8d, 0x7d, 0xda, 0xaa, 0x3e, 0xa8, 0xde},
    {0xaa, 0x25, 0xce, 0x93, 0xbd, 0x02, 0x69, 0xd8, 0x5a, 0xf6, 0x43, 0xfd, 0x1a, 0x73, 0x08, 0xf9,
     0xc0, 0x5f, 0xef, 0xda, 0x17, 0x4a, 0x19, 0xa5, 0x97, 0x4d, 0x66, 0x33, 0x4c, 0xfd, 0x21, 0x6a},
    {0x35, 0xb4, 0x98, 0x31, 0xdb, 0x41, 0x15, 0x70, 0xea, 0x1e, 0x0f, 0xbb, 0xed, 0xcd, 0x54, 0x9b,
     0x9a, 0xd0, 0x63, 0xa1, 0x51, 0x97, 0x40, 0x72, 0xf6, 0x75, 0x9d, 0xbf, 0x91, 0x47, 0x6f, 0xe2},
};

alignas(16) const unsigned char jh_iv_224[128] = {
    0x2d, 0xfe, 0xdd, 0x62, 0xf9, 0x9a, 0x98, 0xac, 0xae, 0x7c, 0xac, 0xd6, 0x19, 0xd6, 0x34, 0xe7,
    0xa4, 0x83, 0x10, 0x05, 0xbc, 0x30, 0x12, 0x16, 0xb8, 0x60, 0x38, 0xc6, 0xc9, 0x66, 0x14, 0x94,
    0x66, 0xd9, 0x89, 0x9f, 0x25, 0x80, 0x70, 0x6f, 0xce, 0x9e, 0xa3, 0x1b, 0x1d, 0x9b, 0x1a, 0xdc,
    0x11, 0xe8, 0x32, 0x5f, 0x7b, 0x36, 0x6e, 0x10, 0xf9, 0x94, 0x85, 0x7f, 0x02, 0xfa, 0x06, 0xc1,
    0x1b, 0x4f, 0x1b, 0x5c, 0xd8, 0xc8, 0x40, 0xb3, 0x97, 0xf6, 0xa1, 0x7f, 0x6e, 0x73, 0x80, 0x99,
    0xdc, 0xdf, 0x93, 0xa5, 0xad, 0xea, 0xa3, 0xd3, 0xa4, 0x31, 0xe8, 0xde, 0xc9, 0x53, 0x9a, 0x68,
    0x22, 0xb4, 0xa9, 0x8a, 0xec, 0x86, 0xa1, 0xe4, 0xd5, 0x74, 0xac, 0x95, 0x9c, 0xe5, 0x6c, 0xf0,
    0x15, 0x96, 0x0d, 0xea, 0xb5, 0xab, 0x2b, 0xbf, 0x96, 0x11, 0xdc, 0xf0, 0xdd, 0x64, 0xea, 0x6e};

alignas(16) const unsigned char jh_iv_256[128] = {
    0xeb, 0x98, 0xa3, 0x41, 0x2c, 0x20, 0xd3, 0xeb, 0x92, 0xcd, 0xbe, 0x7b, 0x9c, 0xb2, 0x45, 0xc1,
    0x1c, 0x93, 0x51, 0x91, 0x60, 0xd4, 0xc7, 0xfa, 0x26, 0x00, 0x82, 0xd6, 0x7e, 0x50, 0x8a, 0x03,
    0xa4, 0x23, 0x9e, 0x26, 0x77, 0x26, 0xb9, 0x45, 0xe0, 0xfb, 0x1a, 0x48, 0xd4, 0x1a, 0x94, 0x77,
    0xcd, 0xb5, 0xab, 0x26, 0x02, 0x6b, 0x17, 0x7a, 0x56, 0xf0, 0x24, 0x42, 0x0f, 0xff, 0x2f, 0xa8,
    0x71, 0xa3, 0x96, 0x89, 0x7f, 0x2e, 0x4d, 0x75, 0x1d, 0x14, 0x49, 0x08, 0xf7, 0x7d, 0xe2, 0x62,
    0x27, 0x76, 0x95, 0xf7, 0x76, 0x24, 0x8f, 0x94, 0x87, 0xd5, 0xb6, 0x57, 0x47, 0x80, 0x29, 0x6c,
    0x5c, 0x5e, 0x27, 0x2d, 0xac, 0x8e, 0x0d, 0x6c, 0x51, 0x84, 0x50, 0xc6, 0x57, 0x05, 0x7a, 0x0f,
    0x7b, 0xe4, 0xd3, 0x67, 0x70, 0x24, 0x12, 0xea, 0x89, 0xe3, 0xab, 0x13, 0xd3, 0x1c, 0xd7, 0x69};

alignas(16) const unsigned char jh_iv_384[128] = {
    0x48, 0x1e, 0x3b, 0xc6, 0xd8, 0x13, 0x39, 0x8a, 0x6d, 0x3b, 0x5e, 0x89, 0x4a, 0xde, 0x87, 0x9b,
    0x63, 0xfa, 0xea, 0x68, 0xd4, 0x80, 0xad, 0x2e, 0x33, 0x2c, 0xcb, 0x21, 0x48, 0x0f, 0x82, 0x67,
    0x98, 0xae, 0xc8, 0x4d, 0x90, 0x82, 0xb9, 0x28, 0xd4, 0x55, 0xea, 0x30, 0x41, 0x11, 0x42, 0x49,
    0x36, 0xf5, 0x55, 0xb2, 0x92, 0x48, 0x47, 0xec, 0xc7, 0x25, 0x0a, 0x93, 0xba, 0xf4, 0x3c, 0xe1,
    0x56, 0x9b, 0x7f, 0x8a, 0x27, 0xdb, 0x45, 0x4c, 0x9e, 0xfc, 0xbd, 0x49, 0x63, 0x97, 0xaf, 0x0e,
    0x58, 0x9f, 0xc2, 0x7d, 0x26, 0xaa, 0x80, 0xcd, 0x80, 0xc0, 0x8b, 0x8c, 0x9d, 0xeb, 0x2e, 0xda,
    0x8a, 0x79, 0x81, 0xe8, 0xf8, 0xd5, 0x37, 0x3a, 0xf4, 0x39, 0x67, 0xad, 0xdd, 0xd1, 0x7a, 0x71,
    0xa9, 0xb4, 0xd3, 0xbd, 0xa4, 0x75, 0xd3, 0x94, 0x97, 0x6c, 0x3f, 0xba, 0x98, 0x42, 0x73, 0x7f};

alignas(16) const unsigned char jh_iv_512[128] = {
    0x6f, 0xd1, 0x4b, 0x96, 0x3e, 0x00, 0xaa, 0x17, 0x63, 0x6a, 0x2e, 0x05, 0x7a, 0x15, 0xd5, 0x43,
    0x8a, 0x22, 0x5e, 0x8d, 0x0c, 0x97, 0xef, 0x0b, 0xe9, 0x34, 0x12, 0x59, 0xf2, 0xb3, 0xc3, 0x61,
    0x89, 0x1d, 0xa0, 0xc1, 0x53, 0x6f, 0x80, 0x1e, 0x2a, 0xa9, 0x05, 0x6b, 0xea, 0x2b, 0x6d, 0x80,
    0x58, 0x8e, 0xcc, 0xdb, 0x20, 0x75, 0xba, 0xa6, 0xa9, 0x0f, 0x3a, 0x76, 0xba, 0xf8, 0x3b, 0xf7,
    0x01, 0x69, 0xe6, 0x05, 0x41, 0xe3, 0x4a, 0x69, 0x46, 0xb5, 0x8a, 0x8e, 0x2e, 0x6f, 0xe6, 0x5a,
    0x10, 0x47, 0xa7, 0xd0, 0xc1, 0x84, 0x3c, 0x24, 0x3b, 0x6e, 0x71, 0xb1, 0x2d, 0x5a, 0xc1, 0x99,
    0xcf, 0x57, 0xf6, 0xec, 0x9d, 0xb1, 0xf8, 0x56, 0xa7, 0x06, 0x88, 0x7c, 0x57, 0x16, 0xb1, 0x56,
    0xe3, 0xc2, 0xfc, 0xdf, 0xe6, 0x85, 0x17, 0xfb, 0x54, 0x5a, 0x46, 0x78, 0xcc, 0x8c, 0xdd, 0x4b};

// Rows are read as little-endian 32-bit words.
inline jh_vec load_row(const unsigned char* p)
{
    jh_vec v;
    std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (int i = 0; i < 4; ++i) v[i] = __builtin_bswap32(v[i]);
#endif
    return v;
}

inline void store_row(unsigned char* p, jh_vec v)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (int i = 0; i < 4; ++i) v[i] = __builtin_bswap32(v[i]);
#endif
    std::memcpy(p, &v, sizeof v);
}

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

// Exchange of positions p and p ^ 2^K in one odd row; it stands in for P8.
template <int K>
inline jh_vec exchange(jh_vec v)
{
    if constexpr (K == 0) {
        const jh_vec m = {0x55555555u, 0x55555555u, 0x55555555u, 0x55555555u};
        return ((v & m) << 1) | ((v >> 1) & m);
    } else if constexpr (K == 1) {
        const jh_vec m = {0x33333333u, 0x33333333u, 0x33333333u, 0x33333333u};
        return ((v & m) << 2) | ((v >> 2) & m);
    } else if constexpr (K == 2) {
        const jh_vec m = {0x0f0f0f0fu, 0x0f0f0f0fu, 0x0f0f0f0fu, 0x0f0f0f0fu};
        return ((v & m) << 4) | ((v >> 4) & m);
    } else if constexpr (K == 3) {
        // Bytes within each 16-bit half: 16-bit lane shifts need no masks.
        jh_half h;
        std::memcpy(&h, &v, sizeof h);
        h = (h << 8) | (h >> 8);
        std::memcpy(&v, &h, sizeof v);
        return v;
    } else if constexpr (K == 4) {
        jh_half h;
        std::memcpy(&h, &v, sizeof h);
        h = __builtin_shufflevector(h, h, 1, 0, 3, 2, 5, 4, 7, 6);
        std::memcpy(&v, &h, sizeof v);
        return v;
    } else if constexpr (K == 5) {
        return __builtin_shufflevector(v, v, 1, 0, 3, 2);
    } else {
        return __builtin_shufflevector(v, v, 2, 3, 0, 1);
    }
}

// Round r of E8 with K = r mod 7; rc is the round's constant row.
template <int K>
inline void round8(jh_vec* h, const unsigned char* rc)
{
    sbox(h[0], h[2], h[4], h[6], load_row(rc));
    sbox(h[1], h[3], h[5], h[7], load_row(rc + 16));
    linear(h[0], h[2], h[4], h[6], h[1], h[3], h[5], h[7]);
    h[1] = exchange<K>(h[1]);
    h[3] = exchange<K>(h[3]);
    h[5] = exchange<K>(h[5]);
    h[7] = exchange<K>(h[7]);
}

// F8 on x for n message blocks of 64 bytes, the chaining value kept in
// registers from block to block: the block into the first half, E8 (six
// passes of the seven-round exchange cycle, after which the elements stand in
// the stored order again), the block into the second half.
void f8_portable(unsigned char* x, const unsigned char* m, size_t n)
{
    jh_vec h[8];
    for (int i = 0; i < 8; ++i) h[i] = load_row(x + 16 * i);
    for (; n > 0; --n, m += 64) {
        for (int i = 0; i < 4; ++i) h[i] ^= load_row(m + 16 * i);
        for (int r = 0; r < 42; r += 7) {
            round8<0>(h, jh_round_constants[r]);
            round8<1>(h, jh_round_constants[r + 1]);
            round8<2>(h, jh_round_constants[r + 2]);
            round8<3>(h, jh_round_constants[r + 3]);
            round8<4>(h, jh_round_constants[r + 4]);
            round8<5>(h, jh_round_constants[r + 5]);
            round8<6>(h, jh_round_constants[r + 6]);
        }
        for (int i = 0; i < 4; ++i) h[4 + i] ^= load_row(m + 16 * i);
    }
    for (int i = 0; i < 8; ++i) store_row(x + 16 * i, h[i]);
}

#if QUORVANT_JH_SSE2
// The same rounds on SSE2 registers; rows load as they lie in memory, which
// on x86 is the little-endian word order above.
namespace sse2 {

inline void sbox(__m128i& m0, __m128i& m1, __m128i& m2, __m128i& m3, __m128i cc)
{
    m3 = _mm_xor_si128(m3, _mm_set1_epi32(-1));
    m0 = _mm_xor_si128(m0, _mm_andnot_si128(m2, cc));
    const __m128i t = _mm_xor_si128(cc, _mm_and_si128(m0, m1));
    m0 = _mm_xor_si128(m0, _mm_and_si128(m2, m3));
    m3 = _mm_xor_si128(m3, _mm_andnot_si128(m1, m2));
    m1 = _mm_xor_si128(m1, _mm_and_si128(m0, m2));
    m2 = _mm_xor_si128(m2, _mm_andnot_si128(m3, m0));
    m0 = _mm_xor_si128(m0, _mm_or_si128(m1, m3));
    m3 = _mm_xor_si128(m3, _mm_and_si128(m1, m2));
    m1 = _mm_xor_si128(m1, _mm_and_si128(t, m0));
    m2 = _mm_xor_si128(m2, t);
}

inline void linear(__m128i& m0, __m128i& m1, __m128i& m2, __m128i& m3, __m128i& m4, __m128i& m5, __m128i& m6,
                   __m128i& m7)
{
    m4 = _mm_xor_si128(m4, m1);
    m5 = _mm_xor_si128(m5, m2);
    m6 = _mm_xor_si128(m6, _mm_xor_si128(m0, m3));
    m7 = _mm_xor_si128(m7, m0);
    m0 = _mm_xor_si128(m0, m5);
    m1 = _mm_xor_si128(m1, m6);
    m2 = _mm_xor_si128(m2, _mm_xor_si128(m4, m7));
    m3 = _mm_xor_si128(m3, m4);
}

template <int K>
inline __m128i exchange(__m128i v)
{
    if constexpr (K <= 2) {
        const __m128i m = _mm_set1_epi32(K == 0 ? 0x55555555 : K == 1 ? 0x33333333 : 0x0f0f0f0f);
        return _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, m), 1 << K), _mm_and_si128(_mm_srli_epi32(v, 1 << K), m));
    } else if constexpr (K == 3) {
        return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    } else if constexpr (K == 4) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xb1), 0xb1);
    } else if constexpr (K == 5) {
        return _mm_shuffle_epi32(v, 0xb1);
    } else {
        return _mm_shuffle_epi32(v, 0x4e);
    }
}

template <int K>
inline void round8(__m128i* h, const unsigned char* rc)
{
    sbox(h[0], h[2], h[4], h[6], _mm_load_si128(reinterpret_cast<const __m128i*>(rc)));
    sbox(h[1], h[3], h[5], h[7], _mm_load_si128(reinterpret_cast<const __m128i*>(rc + 16)));
    linear(h[0], h[2], h[4], h[6], h[1], h[3], h[5], h[7]);
    h[1] = exchange<K>(h[1]);
    h[3] = exchange<K>(h[3]);
    h[5] = exchange<K>(h[5]);
    h[7] = exchange<K>(h[7]);
}

void f8(unsigned char* x, const unsigned char* m, size_t n)
{
    __m128i h[8];
    for (int i = 0; i < 8; ++i) h[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 16 * i));
    for (; n > 0; --n, m += 64) {
        for (int i = 0; i < 4; ++i)
            h[i] = _mm_xor_si128(h[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * i)));
        for (int r = 0; r < 42; r += 7) {
            round8<0>(h, jh_round_constants[r]);
            round8<1>(h, jh_round_constants[r + 1]);
            round8<2>(h, jh_round_constants[r + 2]);
            round8<3>(h, jh_round_constants[r + 3]);
            round8<4>(h, jh_round_constants[r + 4]);
            round8<5>(h, jh_round_constants[r + 5]);
            round8<6>(h, jh_round_constants[r + 6]);
        }
        for (int i = 0; i < 4; ++i)
            h[4 + i] = _mm_xor_si128(h[4 + i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * i)));
    }
    for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(x + 16 * i), h[i]);
}

} // namespace sse2
#endif

#if QUORVANT_JH_AVX512
// The same rounds with AVX-512VL's three-input logic on 128-bit registers:
// each "x ^= f(y, z)" of the S-box is one instruction, the NOT folds into
// them, and L needs eight. E8 is one long dependency chain, and the
// three-input step passes its first operand on about a cycle sooner than the
// other two (measured on a Zen-class core), so each step takes the value
// computed last as its first operand (5-9 per cent off E8's time there).
// Truth tables over the operands (a, b, c):
namespace avx512 {

constexpr int ta = 0xf0, tb = 0xcc, tc = 0xaa;
constexpr int tt(int f) { return f & 0xff; }

#define QUORVANT_AVX512 __attribute__((target("avx512f,avx512vl")))

template <int F>
QUORVANT_AVX512 inline __m128i logic(__m128i a, __m128i b, __m128i c)
{
    return _mm_ternarylogic_epi32(a, b, c, F);
}

QUORVANT_AVX512 inline void sbox(__m128i& m0, __m128i& m1, __m128i& m2, __m128i& m3, __m128i cc)
{
    // m3 stands complemented until its first update, which takes the NOT in.
    m0 = logic<tt(tb ^ (~ta & tc))>(m2, m0, cc);          // m0 ^= ~m2 & cc
    const __m128i t = logic<tt(tb ^ (ta & tc))>(m0, cc, m1); // t = cc ^ (m0 & m1)
    m0 = logic<tt(ta ^ (tb & ~tc))>(m0, m2, m3);          // m0 ^= m2 & ~m3
    m3 = logic<tt(~ta ^ (~tb & tc))>(m3, m1, m2);         // m3 = ~m3 ^ (~m1 & m2)
    m1 = logic<tt(tb ^ (ta & tc))>(m0, m1, m2);           // m1 ^= m0 & m2
    m2 = logic<tt(tb ^ (ta & ~tc))>(m0, m2, m3);          // m2 ^= m0 & ~m3
    m0 = logic<tt(tb ^ (ta | tc))>(m1, m0, m3);           // m0 ^= m1 | m3
    m3 = logic<tt(tb ^ (ta & tc))>(m1, m3, m2);           // m3 ^= m1 & m2
    m1 = logic<tt(tc ^ (tb & ta))>(m0, t, m1);            // m1 ^= t & m0
    m2 = _mm_xor_si128(m2, t);
}

QUORVANT_AVX512 inline void linear(__m128i& m0, __m128i& m1, __m128i& m2, __m128i& m3, __m128i& m4, __m128i& m5,
                                   __m128i& m6, __m128i& m7)
{
    constexpr int x3 = tt(ta ^ tb ^ tc);
    const __m128i a0 = m0, a1 = m1, a2 = m2, a3 = m3, b0 = m4, b1 = m5, b3 = m7;
    m4 = _mm_xor_si128(b0, a1);
    m5 = _mm_xor_si128(b1, a2);
    m6 = logic<x3>(m6, a0, a3);
    m7 = _mm_xor_si128(b3, a0);
    m0 = logic<x3>(b1, a0, a2);
    m1 = _mm_xor_si128(a1, m6);
    m2 = logic<x3>(m4, a2, m7);
    m3 = logic<x3>(a1, a3, b0);
}

template <int K>
QUORVANT_AVX512 inline __m128i exchange(__m128i v)
{
    if constexpr (K <= 2) {
        // Where the mask is set the bit comes from above, elsewhere from below.
        const __m128i m = _mm_set1_epi32(K == 0 ? 0x55555555 : K == 1 ? 0x33333333 : 0x0f0f0f0f);
        return logic<tt((tc & tb) | (~tc & ta))>(_mm_slli_epi32(v, 1 << K), _mm_srli_epi32(v, 1 << K), m);
    } else if constexpr (K == 3) {
        return _mm_shuffle_epi8(v, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
    } else if constexpr (K == 4) {
        return _mm_rol_epi32(v, 16);
    } else if constexpr (K == 5) {
        return _mm_shuffle_epi32(v, 0xb1);
    } else {
        return _mm_shuffle_epi32(v, 0x4e);
    }
}

template <int K>
QUORVANT_AVX512 inline void round8(__m128i* h, const unsigned char* rc)
{
    sbox(h[0], h[2], h[4], h[6], _mm_load_si128(reinterpret_cast<const __m128i*>(rc)));
    sbox(h[1], h[3], h[5], h[7], _mm_load_si128(reinterpret_cast<const __m128i*>(rc + 16)));
    linear(h[0], h[2], h[4], h[6], h[1], h[3], h[5], h[7]);
    h[1] = exchange<K>(h[1]);
    h[3] = exchange<K>(h[3]);
    h[5] = exchange<K>(h[5]);
    h[7] = exchange<K>(h[7]);
}

QUORVANT_AVX512 void f8(unsigned char* x, const unsigned char* m, size_t n)
{
    __m128i h[8];
    for (int i = 0; i < 8; ++i) h[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 16 * i));
    for (; n > 0; --n, m += 64) {
        for (int i = 0; i < 4; ++i)
            h[i] = _mm_xor_si128(h[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * i)));
        for (int r = 0; r < 42; r += 7) {
            round8<0>(h, jh_round_constants[r]);
            round8<1>(h, jh_round_constants[r + 1]);
            round8<2>(h, jh_round_constants[r + 2]);
            round8<3>(h, jh_round_constants[r + 3]);
            round8<4>(h, jh_round_constants[r + 4]);
            round8<5>(h, jh_round_constants[r + 5]);
            round8<6>(h, jh_round_constants[r + 6]);
        }
        for (int i = 0; i < 4; ++i)
            h[4 + i] = _mm_xor_si128(h[4 + i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * i)));
    }
    for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(x + 16 * i), h[i]);
}

// With GFNI the three bit exchanges within bytes are one affine step each
// (an 8 x 8 bit matrix per byte: output bit i takes input bit i ^ 2^K); the
// wider exchanges stay as above. Only where the processor reports GFNI.
#define QUORVANT_AVX512_GFNI __attribute__((target("avx512f,avx512vl,gfni")))

template <int K>
QUORVANT_AVX512_GFNI inline __m128i exchange_gfni(__m128i v)
{
    if constexpr (K <= 2) {
        constexpr uint64_t bit_swap[3] = {0x0201080420108040ull, 0x0408010240801020ull, 0x1020408001020408ull};
        return _mm_gf2p8affine_epi64_epi8(v, _mm_set1_epi64x(static_cast<long long>(bit_swap[K])), 0);
    } else {
        return exchange<K>(v);
    }
}

template <int K>
QUORVANT_AVX512_GFNI inline void round8_gfni(__m128i* h, const unsigned char* rc)
{
    sbox(h[0], h[2], h[4], h[6], _mm_load_si128(reinterpret_cast<const __m128i*>(rc)));
    sbox(h[1], h[3], h[5], h[7], _mm_load_si128(reinterpret_cast<const __m128i*>(rc + 16)));
    linear(h[0], h[2], h[4], h[6], h[1], h[3], h[5], h[7]);
    h[1] = exchange_gfni<K>(h[1]);
    h[3] = exchange_gfni<K>(h[3]);
    h[5] = exchange_gfni<K>(h[5]);
    h[7] = exchange_gfni<K>(h[7]);
}

QUORVANT_AVX512_GFNI void f8_gfni(unsigned char* x, const unsigned char* m, size_t n)
{
    __m128i h[8];
    for (int i = 0; i < 8; ++i) h[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 16 * i));
    for (; n > 0; --n, m += 64) {
        for (int i = 0; i < 4; ++i)
            h[i] = _mm_xor_si128(h[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * i)));
        for (int r = 0; r < 42; r += 7) {
            round8_gfni<0>(h, jh_round_constants[r]);
            round8_gfni<1>(h, jh_round_constants[r + 1]);
            round8_gfni<2>(h, jh_round_constants[r + 2]);
            round8_gfni<3>(h, jh_round_constants[r + 3]);
            round8_gfni<4>(h, jh_round_constants[r + 4]);
            round8_gfni<5>(h, jh_round_constants[r + 5]);
            round8_gfni<6>(h, jh_round_constants[r + 6]);
        }
        for (int i = 0; i < 4; ++i)
            h[4 + i] = _mm_xor_si128(h[4 + i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * i)));
    }
    for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(x + 16 * i), h[i]);
}

#undef QUORVANT_AVX512_GFNI
#undef QUORVANT_AVX512

bool runs_here()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}

bool gfni_runs_here()
{
    return runs_here() && __builtin_cpu_supports("gfni");
}

} // namespace avx512
#endif

#if QUORVANT_JH_AVX512
// A fifth form, for processors with AVX-512 VBMI, leaves the bit slices: each
// byte of four 512-bit registers holds one 4-bit element, the elements of the
// even half (A) in two registers and those of the odd half (B) in two more,
// element p in byte p mod 64 of register p / 64. An element's bit k is bit p
// of row 2k (A) or 2k + 1 (B), so the rows and this form convert into each
// other at the start and end of a run of blocks, with masks.
//
// S-box and L then become table look-ups of one instruction per 64 elements:
// L is linear, so L(S(a), S(b)) = L(S(a), 0) ^ L(0, S(b)), and each of the four
// parts (A from a, B from a, A from b, B from b) is a 32-entry table indexed by
// the element and its round-constant bit (bit 4). The bit for the next round
// is XORed in with the two parts, and the exchange of B moves whole bytes:
// within 16-byte lanes (K <= 3), 16-byte lanes within halves (K = 4), halves
// (K = 5) or the two registers (K = 6). A round is 14 instructions against
// about 50, and its chain of dependent steps is much shorter.
namespace vbmi {

#define QUORVANT_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct alignas(64) round_tables {
    unsigned char a_from_a[64], b_from_a[64], a_from_b[64], b_from_b[64];
    // Per round r, the constant bits of round r + 1 (of round 0 after the
    // last) in bit 4 of each element's byte; those of B stand where the
    // exchange of round r moves them.
    unsigned char next_a[42][2][64], next_b[42][2][64];
};

inline int row_bit(const unsigned char* row, int p)
{
    return (row[p >> 3] >> (p & 7)) & 1;
}

const round_tables& tables()
{
    static const round_tables t = [] {
        round_tables t{};
        for (int i = 0; i < 64; ++i) {
            for (int side = 0; side < 2; ++side) {
                // One element through S-box and L with the other element zero,
                // in lane 0 of the bit-sliced functions above.
                jh_vec m[4], zero[4] = {}, cc = {};
                for (int k = 0; k < 4; ++k) m[k] = jh_vec{(i >> k) & 1u, 0, 0, 0};
                cc[0] = (i >> 4) & 1u;
                sbox(m[0], m[1], m[2], m[3], cc);
                jh_vec* a = side == 0 ? m : zero;
                jh_vec* b = side == 0 ? zero : m;
                linear(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
                unsigned char to_a = 0, to_b = 0;
                for (int k = 0; k < 4; ++k) {
                    to_a = static_cast<unsigned char>(to_a | (a[k][0] & 1u) << k);
                    to_b = static_cast<unsigned char>(to_b | (b[k][0] & 1u) << k);
                }
                (side == 0 ? t.a_from_a : t.a_from_b)[i] = to_a;
                (side == 0 ? t.b_from_a : t.b_from_b)[i] = to_b;
            }
        }
        for (int r = 0; r < 42; ++r) {
            const unsigned char* next = jh_round_constants[(r + 1) % 42];
            const int moved = 1 << (r % 7);
            for (int p = 0; p < 128; ++p) {
                t.next_a[r][p >> 6][p & 63] = static_cast<unsigned char>(row_bit(next, p) << 4);
                const int q = p ^ moved;
                t.next_b[r][q >> 6][q & 63] = static_cast<unsigned char>(row_bit(next + 16, p) << 4);
            }
        }
        return t;
    }();
    return t;
}

// Elements p ^ 2^K of B trade places.
template <int K>
QUORVANT_VBMI inline void exchange(__m512i& b0, __m512i& b1)
{
    if constexpr (K <= 3) {
        alignas(64) static const unsigned char lane[64] = {
#define QUORVANT_BYTE(j) static_cast<unsigned char>((j) ^ (1 << K))
#define QUORVANT_LANE                                                                                            \
    QUORVANT_BYTE(0), QUORVANT_BYTE(1), QUORVANT_BYTE(2), QUORVANT_BYTE(3), QUORVANT_BYTE(4), QUORVANT_BYTE(5), \
        QUORVANT_BYTE(6), QUORVANT_BYTE(7), QUORVANT_BYTE(8), QUORVANT_BYTE(9), QUORVANT_BYTE(10),              \
        QUORVANT_BYTE(11), QUORVANT_BYTE(12), QUORVANT_BYTE(13), QUORVANT_BYTE(14), QUORVANT_BYTE(15)
            QUORVANT_LANE, QUORVANT_LANE, QUORVANT_LANE, QUORVANT_LANE
#undef QUORVANT_LANE
#undef QUORVANT_BYTE
        };
        const __m512i s = _mm512_load_si512(lane);
        b0 = _mm512_shuffle_epi8(b0, s);
        b1 = _mm512_shuffle_epi8(b1, s);
    } else if constexpr (K == 4) {
        b0 = _mm512_maskz_permutex_epi64(0xff, b0, 0x4e);
        b1 = _mm512_maskz_permutex_epi64(0xff, b1, 0x4e);
    } else if constexpr (K == 5) {
        b0 = _mm512_maskz_shuffle_i64x2(0xff, b0, b0, 0x4e);
        b1 = _mm512_maskz_shuffle_i64x2(0xff, b1, b1, 0x4e);
    } else {
        const __m512i t = b0;
        b0 = b1;
        b1 = t;
    }
}

struct lookups {
    __m512i a_from_a, b_from_a, a_from_b, b_from_b;
};

// The look-up itself: byte i of the result is table[index[i] & 63]. (Here and
// in the exchanges, the zero-masked intrinsics with every lane on give the
// same instructions without the unmasked ones' undefined-register warnings
// in this compiler's headers.)
QUORVANT_VBMI inline __m512i look_up(__m512i index, __m512i table)
{
    return _mm512_maskz_permutexvar_epi8(~__mmask64(0), index, table);
}

// Round r (K = r mod 7) on elements holding their constant bit. B comes out
// of the exchange later than A, so its look-ups are the XORs' first operands,
// the ones the three-input step passes on soonest, and they come first, the
// ones towards B (which the exchange still waits for) before those towards A.
template <int K>
QUORVANT_VBMI inline void round8(__m512i& a0, __m512i& a1, __m512i& b0, __m512i& b1, const lookups& l,
                                 const round_tables& t, int r)
{
    constexpr int x3 = 0x96;
    const __m512i bb0 = look_up(b0, l.b_from_b), bb1 = look_up(b1, l.b_from_b);
    const __m512i ab0 = look_up(b0, l.a_from_b), ab1 = look_up(b1, l.a_from_b);
    const __m512i nb0 = _mm512_ternarylogic_epi32(bb0, look_up(a0, l.b_from_a), _mm512_load_si512(t.next_b[r][0]), x3);
    const __m512i nb1 = _mm512_ternarylogic_epi32(bb1, look_up(a1, l.b_from_a), _mm512_load_si512(t.next_b[r][1]), x3);
    a0 = _mm512_ternarylogic_epi32(ab0, look_up(a0, l.a_from_a), _mm512_load_si512(t.next_a[r][0]), x3);
    a1 = _mm512_ternarylogic_epi32(ab1, look_up(a1, l.a_from_a), _mm512_load_si512(t.next_a[r][1]), x3);
    b0 = nb0;
    b1 = nb1;
    exchange<K>(b0, b1);
}

// Bytes holding bit k where the 64 bits at row are set.
QUORVANT_VBMI inline __m512i spread(const unsigned char* row, int k)
{
    uint64_t bits;
    std::memcpy(&bits, row, sizeof bits);
    return _mm512_maskz_mov_epi8(_cvtu64_mask64(bits), _mm512_set1_epi8(static_cast<char>(1 << k)));
}

// The 64 bits of bit k of each byte, back to row.
QUORVANT_VBMI inline void gather(unsigned char* row, __m512i v, int k)
{
    const uint64_t bits = _cvtmask64_u64(_mm512_test_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(1 << k))));
    std::memcpy(row, &bits, sizeof bits);
}

// Message bits of rows 0-3 for one register's 64 elements: rows 0 and 2 for
// A, 1 and 3 for B, as bits 0 and 1 (two places up for rows 4-7).
QUORVANT_VBMI inline __m512i message_part(const unsigned char* m)
{
    return _mm512_or_si512(spread(m, 0), spread(m + 32, 1));
}

// The constant bits of round 0, in (or out of) the state. The table keeps
// them where the exchange of round 41 (K = 6, the two B registers) takes them.
QUORVANT_VBMI inline void toggle_first_constants(__m512i& a0, __m512i& a1, __m512i& b0, __m512i& b1,
                                                 const round_tables& t)
{
    a0 = _mm512_xor_si512(a0, _mm512_load_si512(t.next_a[41][0]));
    a1 = _mm512_xor_si512(a1, _mm512_load_si512(t.next_a[41][1]));
    b0 = _mm512_xor_si512(b0, _mm512_load_si512(t.next_b[41][1]));
    b1 = _mm512_xor_si512(b1, _mm512_load_si512(t.next_b[41][0]));
}

QUORVANT_VBMI void f8(unsigned char* x, const unsigned char* m, size_t n)
{
    const round_tables& t = tables();
    __m512i a0 = _mm512_setzero_si512(), a1 = a0, b0 = a0, b1 = a0;
    for (int k = 0; k < 4; ++k) {
        a0 = _mm512_or_si512(a0, spread(x + 32 * k, k));
        a1 = _mm512_or_si512(a1, spread(x + 32 * k + 8, k));
        b0 = _mm512_or_si512(b0, spread(x + 32 * k + 16, k));
        b1 = _mm512_or_si512(b1, spread(x + 32 * k + 24, k));
    }
    toggle_first_constants(a0, a1, b0, b1, t);
    const lookups l = {_mm512_load_si512(t.a_from_a), _mm512_load_si512(t.b_from_a), _mm512_load_si512(t.a_from_b),
                       _mm512_load_si512(t.b_from_b)};
    for (; n > 0; --n, m += 64) {
        const __m512i ma0 = message_part(m), ma1 = message_part(m + 8);
        const __m512i mb0 = message_part(m + 16), mb1 = message_part(m + 24);
        a0 = _mm512_xor_si512(a0, ma0);
        a1 = _mm512_xor_si512(a1, ma1);
        b0 = _mm512_xor_si512(b0, mb0);
        b1 = _mm512_xor_si512(b1, mb1);
        for (int r = 0; r < 42; r += 7) {
            round8<0>(a0, a1, b0, b1, l, t, r);
            round8<1>(a0, a1, b0, b1, l, t, r + 1);
            round8<2>(a0, a1, b0, b1, l, t, r + 2);
            round8<3>(a0, a1, b0, b1, l, t, r + 3);
            round8<4>(a0, a1, b0, b1, l, t, r + 4);
            round8<5>(a0, a1, b0, b1, l, t, r + 5);
            round8<6>(a0, a1, b0, b1, l, t, r + 6);
        }
        a0 = _mm512_xor_si512(a0, _mm512_slli_epi16(ma0, 2));
        a1 = _mm512_xor_si512(a1, _mm512_slli_epi16(ma1, 2));
        b0 = _mm512_xor_si512(b0, _mm512_slli_epi16(mb0, 2));
        b1 = _mm512_xor_si512(b1, _mm512_slli_epi16(mb1, 2));
    }
    toggle_first_constants(a0, a1, b0, b1, t);
    for (int k = 0; k < 4; ++k) {
        gather(x + 32 * k, a0, k);
        gather(x + 32 * k + 8, a1, k);
        gather(x + 32 * k + 16, b0, k);
        gather(x + 32 * k + 24, b1, k);
    }
}

#undef QUORVANT_VBMI

bool runs_here()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

} // namespace vbmi
#endif

using f8_function = void (*)(unsigned char*, const unsigned char*, size_t);

f8_function f8_of(jh_form form)
{
    switch (form) {
    case jh_form::portable: return f8_portable;
#if QUORVANT_JH_SSE2
    case jh_form::sse2: return sse2::f8;
#endif
#if QUORVANT_JH_AVX512
    case jh_form::avx512:
        return avx512::runs_here() ? avx512::f8 : nullptr;
    case jh_form::avx512_gfni:
        return avx512::gfni_runs_here() ? avx512::f8_gfni : nullptr;
    case jh_form::avx512_vbmi:
        return vbmi::runs_here() ? vbmi::f8 : nullptr;
#endif
    default: return nullptr;
    }
}

f8_function fastest_f8()
{
    for (jh_form f : {jh_form::avx512_vbmi, jh_form::avx512_gfni, jh_form::avx512, jh_form::sse2})
        if (f8_function e = f8_of(f)) return e;
    return f8_portable;
}

std::atomic<f8_function>& chosen_f8()
{
    static std::atomic<f8_function> chosen{fastest_f8()};
    return chosen;
}

// F8 of x with n 64-byte blocks from m.
inline void f8_blocks(unsigned char* x, const unsigned char* m, size_t n)
{
    chosen_f8().load(std::memory_order_relaxed)(x, m, n);
}

// E8 alone is F8 with a block of zeros.
alignas(16) const unsigned char zero_block[64] = {};

inline void e8(unsigned char* x)
{
    f8_blocks(x, zero_block, 1);
}

inline void f8(jh_state* state)
{
    f8_blocks(state->x, state->buffer, 1);
}

const unsigned char* initial_value(int hashbitlen)
{
    switch (hashbitlen) {
    case 224: return jh_iv_224;
    case 256: return jh_iv_256;
    case 384: return jh_iv_384;
    case 512: return jh_iv_512;
    default: return nullptr;
    }
}

} // namespace

void jh_use_fastest_form()
{
    chosen_f8().store(fastest_f8(), std::memory_order_relaxed);
}

bool jh_use_form(jh_form form)
{
    const f8_function f = f8_of(form);
    if (f == nullptr) return false;
    chosen_f8().store(f, std::memory_order_relaxed);
    return true;
}

void jh_e8(jh_state* state)
{
    e8(state->x);
}

void jh_f8(jh_state* state)
{
    f8(state);
}

int jh_init(jh_state* state, int hashbitlen)
{
    state->hashbitlen = hashbitlen;
    state->databitlen = 0;
    state->datasize_in_buffer = 0;
    if (const unsigned char* iv = initial_value(hashbitlen)) std::memcpy(state->x, iv, 128);
    return 0;
}

int jh_update(jh_state* state, const unsigned char* data, uint64_t databitlen)
{
    // Bits after a partial last byte would not be a JH message; refuse them.
    if (databitlen > 0 && (state->datasize_in_buffer & 7) != 0) return 1;

    uint64_t n = databitlen;
    state->databitlen += n;
    if (state->datasize_in_buffer > 0 && state->datasize_in_buffer + n < 512) {
        std::memcpy(state->buffer + (state->datasize_in_buffer >> 3), data, (n + 7) >> 3);
        state->datasize_in_buffer += n;
        return 0;
    }
    if (state->datasize_in_buffer > 0) {
        size_t fill = 64 - (state->datasize_in_buffer >> 3);
        std::memcpy(state->buffer + (state->datasize_in_buffer >> 3), data, fill);
        f8(state);
        data += fill;
        n -= 512 - state->datasize_in_buffer;
        state->datasize_in_buffer = 0;
    }
    // Whole blocks straight from the caller's bytes, in one call.
    if (n >= 512) {
        const uint64_t blocks = n / 512;
        f8_blocks(state->x, data, size_t(blocks));
        data += 64 * blocks;
        n -= 512 * blocks;
    }
    if (n > 0) {
        std::memcpy(state->buffer, data, (n + 7) >> 3);
        state->datasize_in_buffer = n;
    }
    return 0;
}

int jh_final(jh_state* state, unsigned char* hashval)
{
    const unsigned char* iv = initial_value(state->hashbitlen);
    if (iv == nullptr) return 0;

    const uint64_t len = state->databitlen;
    const uint64_t r = len & 511;
    if (r == 0) {
        std::memset(state->buffer, 0, 64);
        state->buffer[0] = 0x80;
    } else {
        size_t from = r >> 3;
        if (state->datasize_in_buffer & 7) ++from; // the partial byte keeps its bits
        std::memset(state->buffer + from, 0, 64 - from);
        state->buffer[r >> 3] |= static_cast<unsigned char>(1u << (7 - (len & 7)));
        f8(state);
        std::memset(state->buffer, 0, 56);
    }
    for (int i = 0; i < 8; ++i) state->buffer[56 + i] = static_cast<unsigned char>(len >> (56 - 8 * i));
    f8(state);

    const int bytes = state->hashbitlen / 8;
    std::memcpy(hashval, state->x + 128 - bytes, static_cast<size_t>(bytes));
    return 0;
}

int jh_hash(int hashbitlen, const unsigned char* data, uint64_t databitlen, unsigned char* hashval)
{
    if (initial_value(hashbitlen) == nullptr) return 2;
    jh_state state;
    jh_init(&state, hashbitlen);
    jh_update(&state, data, databitlen);
    jh_final(&state, hashval);
    secure_wipe(&state, sizeof state);
    return 0;
}
