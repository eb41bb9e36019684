// The AVX-512 forms of JH's F8 (see jh.cpp for the bit-sliced form they
// share): AVX-512VL on 128-bit rows, with GFNI for the bit exchanges, and the
// VBMI form of one element a byte.
//
// Built twice: into the library against the compiler's intrinsics, each form
// marked for its processor extensions and handed out only where the
// processor runs it, and into the tests with QUORVANT_SIMDE against SIMDE's
// portable implementations of the same intrinsics (namespace jh_simde), so
// that the tests run this very source on any processor. Hence only
// intrinsics SIMDE provides are used here.
#include "primitives/jh_forms.h"

#include <cstring>

#if defined(QUORVANT_SIMDE)
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>
#include <simde/x86/gfni.h>
// Names this SIMDE release has without their native aliases.
typedef simde__mmask64 __mmask64;
#define _mm512_maskz_shuffle_i64x2 simde_mm512_maskz_shuffle_i64x2
#define JH_NAMESPACE jh_simde
#define JH_TARGET(extensions)
#define JH_BUILT 1
#elif defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define JH_NAMESPACE jh_native
#define JH_TARGET(extensions) __attribute__((target(extensions)))
#define JH_BUILT 1
#else
#define JH_NAMESPACE jh_native
#define JH_BUILT 0
#endif

#if JH_BUILT
namespace JH_NAMESPACE {
namespace {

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

#define QUORVANT_AVX512 JH_TARGET("avx512f,avx512vl")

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
#define QUORVANT_AVX512_GFNI JH_TARGET("avx512f,avx512vl,gfni")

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

#if !defined(QUORVANT_SIMDE)
bool runs_here()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}

bool gfni_runs_here()
{
    return runs_here() && __builtin_cpu_supports("gfni");
}

#endif

} // namespace avx512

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

#define QUORVANT_VBMI JH_TARGET("avx512f,avx512bw,avx512vbmi")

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
                jh_bitslice::jh_vec m[4], zero[4] = {}, cc = {};
                for (int k = 0; k < 4; ++k) m[k] = jh_bitslice::jh_vec{(i >> k) & 1u, 0, 0, 0};
                cc[0] = (i >> 4) & 1u;
                jh_bitslice::sbox(m[0], m[1], m[2], m[3], cc);
                jh_bitslice::jh_vec* a = side == 0 ? m : zero;
                jh_bitslice::jh_vec* b = side == 0 ? zero : m;
                jh_bitslice::linear(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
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
        b0 = _mm512_maskz_shuffle_i64x2(0xff, b0, b0, 0xb1);
        b1 = _mm512_maskz_shuffle_i64x2(0xff, b1, b1, 0xb1);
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
    return _mm512_maskz_mov_epi8(static_cast<__mmask64>(bits), _mm512_set1_epi8(static_cast<char>(1 << k)));
}

// The 64 bits of bit k of each byte, back to row.
QUORVANT_VBMI inline void gather(unsigned char* row, __m512i v, int k)
{
    const uint64_t bits = static_cast<uint64_t>(_mm512_test_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(1 << k))));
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

#if !defined(QUORVANT_SIMDE)
bool runs_here()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

#endif

} // namespace vbmi

#if defined(QUORVANT_SIMDE)
bool runs(jh_form)
{
    return true;
}
#else
bool runs(jh_form form)
{
    switch (form) {
    case jh_form::avx512: return avx512::runs_here();
    case jh_form::avx512_gfni: return avx512::gfni_runs_here();
    case jh_form::avx512_vbmi: return vbmi::runs_here();
    default: return false;
    }
}
#endif

} // namespace

jh_f8_function wide_f8(jh_form form)
{
    if (!runs(form))
        return nullptr;
    switch (form) {
    case jh_form::avx512: return avx512::f8;
    case jh_form::avx512_gfni: return avx512::f8_gfni;
    case jh_form::avx512_vbmi: return vbmi::f8;
    default: return nullptr;
    }
}

} // namespace JH_NAMESPACE
#else
namespace JH_NAMESPACE {

jh_f8_function wide_f8(jh_form)
{
    return nullptr;
}

} // namespace JH_NAMESPACE
#endif
