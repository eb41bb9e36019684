// The vector forms of the mixing steps (step_forms.h): 512-bit (AVX-512) and
// 256-bit (AVX2) running sums, xor_into and the chain finaliser, and the
// checks that the processor runs them. Each works on whole vectors and hands
// the rest of a block (under one vector) to the narrow form.
//
// Built twice: into the library against the compiler's intrinsics, each form
// marked for its processor extensions, and into the tests with
// QUORVANT_SIMDE against SIMDE's portable implementations of the same
// intrinsics (namespace simde_steps), so that the tests run this very source
// on any processor. Hence only intrinsics SIMDE provides are used here.
#include "core/mixing/mixing_chain.h"
#include "core/mixing/step_forms.h"

#include <type_traits>
#include <utility>

// Each form's code stands between STEPS_BEGIN_<bits> and STEPS_END: for the
// library, a region compiled for the form's processor extensions (templates
// and their instances included).
#if defined(QUORVANT_SIMDE)
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>
#define STEPS_NAMESPACE simde_steps
#define STEPS_BEGIN_512
#define STEPS_BEGIN_256
#define STEPS_END
#define STEPS_BUILT 1
#elif defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define STEPS_NAMESPACE native_steps
#define STEPS_BEGIN_512 _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512dq,avx512bw\")")
#define STEPS_BEGIN_256 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define STEPS_END _Pragma("GCC pop_options")
#define STEPS_BUILT 1
#else
#define STEPS_NAMESPACE native_steps
#define STEPS_BUILT 0
#endif

#if STEPS_BUILT
// The compiler's own shift intrinsics trip its uninitialised-value warning.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace STEPS_NAMESPACE {
namespace {

// Whole words finished by a form's finaliser, the rest by the narrow one.
// Outside the forms' regions: it calls their code, and is built for any processor.
template <class Fin>
void finish_words_with(unsigned char* b, size_t words, uint64_t k1, uint64_t k2, bool swap)
{
    chain_key k{};
    k.k1 = k1;
    k.k2 = k2;
    const Fin f(k);
    size_t i = 0;
    for (; i + Fin::words <= words; i += Fin::words) {
        if (swap)
            f.template group<true>(b + 8 * i);
        else
            f.template group<false>(b + 8 * i);
    }
    finish_words_narrow(b + 8 * i, words - i, k1, k2, swap);
}

// ---- 512 bits: 64 bytes or eight words a step

STEPS_BEGIN_512

// Byte shifts inside each 16-byte lane as shuffles: shift_up[k][j] moves
// byte j - 2^k of the lane to j (zero below), shift_down the other way.
struct lane_shifts {
    alignas(64) unsigned char up[4][64];
    alignas(64) unsigned char down[4][64];
    lane_shifts()
    {
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 64; ++j) {
                const int b = j % 16, s = 1 << k;
                up[k][j] = static_cast<unsigned char>(b >= s ? j - s : 0x80);
                down[k][j] = static_cast<unsigned char>(b + s < 16 ? j + s : 0x80);
            }
    }
};

const lane_shifts& shifts()
{
    static const lane_shifts s;
    return s;
}

// Inside each 16-byte lane, the inclusive prefix sums (forward) or suffix
// sums (backward) of its bytes.
inline __m512i lane_prefix(__m512i z, const lane_shifts& s)
{
    for (int k = 0; k < 4; ++k)
        z = _mm512_add_epi8(z, _mm512_shuffle_epi8(z, _mm512_load_si512(s.up[k])));
    return z;
}

inline __m512i lane_suffix(__m512i z, const lane_shifts& s)
{
    for (int k = 0; k < 4; ++k)
        z = _mm512_add_epi8(z, _mm512_shuffle_epi8(z, _mm512_load_si512(s.down[k])));
    return z;
}

// Forward from byte 1: each byte the previous result plus itself plus the
// addend, 64 a step; the last bytes go to the narrow form.
void sums_forward_512(unsigned char* block, int n, int addend)
{
    if (!block || n < 2)
        return;
    const lane_shifts& s = shifts();
    const __m512i add = _mm512_set1_epi8(static_cast<char>(addend));
    // Each lane's total (its last byte) spread over the lane, and the lanes
    // moved up by one and by two.
    const __m512i last_byte = _mm512_set1_epi8(15);
    const __m512i up_one = _mm512_set_epi64(5, 4, 3, 2, 1, 0, 0, 0);
    const __m512i up_two = _mm512_set_epi64(3, 2, 1, 0, 0, 0, 0, 0);
    unsigned char prev = block[0];
    size_t i = 1;
    const size_t len = static_cast<size_t>(n);
    for (; i + 64 <= len; i += 64) {
        __m512i z = lane_prefix(_mm512_add_epi8(_mm512_loadu_si512(block + i), add), s);
        // What the lanes below each lane add to it: an exclusive prefix over lanes.
        const __m512i t = _mm512_shuffle_epi8(z, last_byte);
        __m512i p = _mm512_add_epi8(t, _mm512_maskz_permutexvar_epi64(0xFC, up_one, t));
        p = _mm512_add_epi8(p, _mm512_maskz_permutexvar_epi64(0xF0, up_two, p));
        z = _mm512_add_epi8(z, _mm512_sub_epi8(p, t));
        _mm512_storeu_si512(block + i, _mm512_add_epi8(z, _mm512_set1_epi8(static_cast<char>(prev))));
        prev = static_cast<unsigned char>(prev + _mm_extract_epi8(_mm512_extracti32x4_epi32(z, 3), 15));
    }
    if (i < len)
        run_sums_forward_narrow(block + i - 1, static_cast<int>(len - i + 1), addend);
}

// Backward from byte n - 2 down: each byte the next result plus itself plus
// the addend, 64 a step from the end; the first bytes go to the narrow form.
void sums_backward_512(unsigned char* block, int n, int addend)
{
    if (!block || n < 2)
        return;
    const lane_shifts& s = shifts();
    const __m512i add = _mm512_set1_epi8(static_cast<char>(addend));
    const __m512i first_byte = _mm512_setzero_si512();
    const __m512i down_one = _mm512_set_epi64(7, 7, 7, 6, 5, 4, 3, 2);
    const __m512i down_two = _mm512_set_epi64(7, 7, 7, 7, 7, 6, 5, 4);
    size_t left = static_cast<size_t>(n) - 1; // bytes [0, left) still to do
    unsigned char next = block[left];
    for (; left >= 64; left -= 64) {
        unsigned char* p64 = block + left - 64;
        __m512i z = lane_suffix(_mm512_add_epi8(_mm512_loadu_si512(p64), add), s);
        // What the lanes above each lane add to it: an exclusive suffix over lanes.
        const __m512i t = _mm512_shuffle_epi8(z, first_byte);
        __m512i q = _mm512_add_epi8(t, _mm512_maskz_permutexvar_epi64(0x3F, down_one, t));
        q = _mm512_add_epi8(q, _mm512_maskz_permutexvar_epi64(0x0F, down_two, q));
        z = _mm512_add_epi8(z, _mm512_sub_epi8(q, t));
        _mm512_storeu_si512(p64, _mm512_add_epi8(z, _mm512_set1_epi8(static_cast<char>(next))));
        next = static_cast<unsigned char>(next + _mm_extract_epi8(_mm512_castsi512_si128(z), 0));
    }
    if (left > 0)
        run_sums_backward_narrow(block, static_cast<int>(left + 1), addend);
}

void xor_into_512(unsigned char* dst, const unsigned char* src, size_t n)
{
    size_t i = 0;
    for (; i + 64 <= n; i += 64)
        _mm512_storeu_si512(dst + i, _mm512_xor_si512(_mm512_loadu_si512(dst + i), _mm512_loadu_si512(src + i)));
    xor_into_narrow(dst + i, src + i, n - i);
}

// Byte reversal inside each 64-bit word, as a shuffle of every 16-byte lane.
constexpr long long reverse_high = 0x08090A0B0C0D0E0FLL, reverse_low = 0x0001020304050607LL;

// The chain finaliser on eight words at a time.
struct finisher_512 {
    static constexpr size_t words = 8;
    __m512i m1, m2;
    explicit finisher_512(const chain_key& k)
        : m1(_mm512_set1_epi64(static_cast<long long>(k.k1))), m2(_mm512_set1_epi64(static_cast<long long>(k.k2)))
    {
    }
    // The eight states finished into p.
    template <bool Swap>
    void group(const uint64_t* st, unsigned char* p) const
    {
        finish_into<Swap>(_mm512_set_epi64(static_cast<long long>(st[7]), static_cast<long long>(st[6]),
                                           static_cast<long long>(st[5]), static_cast<long long>(st[4]),
                                           static_cast<long long>(st[3]), static_cast<long long>(st[2]),
                                           static_cast<long long>(st[1]), static_cast<long long>(st[0])),
                          p);
    }
    template <bool Swap>
    void group(unsigned char* p) const
    {
        finish_into<Swap>(_mm512_loadu_si512(p), p);
    }
    template <bool Swap>
    void finish_into(__m512i s, unsigned char* p) const
    {
        s = _mm512_xor_si512(s, _mm512_srli_epi64(s, 32));
        s = _mm512_mullo_epi64(s, m1);
        s = _mm512_xor_si512(s, _mm512_srli_epi64(s, 29));
        s = _mm512_mullo_epi64(s, m2);
        s = _mm512_xor_si512(s, _mm512_srli_epi64(s, 32));
        if (Swap)
            s = _mm512_shuffle_epi8(s, _mm512_set_epi64(reverse_high, reverse_low, reverse_high, reverse_low,
                                                        reverse_high, reverse_low, reverse_high, reverse_low));
        _mm512_storeu_si512(p, s);
    }
};

void finish_words_512(unsigned char* b, size_t words, uint64_t k1, uint64_t k2, bool swap)
{
    finish_words_with<finisher_512>(b, words, k1, k2, swap);
}

namespace v512 {
using fin = finisher_512;
#include "core/mixing/wide_chains.inc"
} // namespace v512
STEPS_END

// ---- 256 bits: 32 bytes or four words a step

STEPS_BEGIN_256

inline __m256i half_prefix(__m256i z)
{
    z = _mm256_add_epi8(z, _mm256_slli_si256(z, 1));
    z = _mm256_add_epi8(z, _mm256_slli_si256(z, 2));
    z = _mm256_add_epi8(z, _mm256_slli_si256(z, 4));
    return _mm256_add_epi8(z, _mm256_slli_si256(z, 8));
}

inline __m256i half_suffix(__m256i z)
{
    z = _mm256_add_epi8(z, _mm256_srli_si256(z, 1));
    z = _mm256_add_epi8(z, _mm256_srli_si256(z, 2));
    z = _mm256_add_epi8(z, _mm256_srli_si256(z, 4));
    return _mm256_add_epi8(z, _mm256_srli_si256(z, 8));
}

void sums_forward_256(unsigned char* block, int n, int addend)
{
    if (!block || n < 2)
        return;
    const __m256i add = _mm256_set1_epi8(static_cast<char>(addend));
    const __m256i last_byte = _mm256_set1_epi8(15);
    unsigned char prev = block[0];
    size_t i = 1;
    const size_t len = static_cast<size_t>(n);
    for (; i + 32 <= len; i += 32) {
        __m256i z = half_prefix(_mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i)), add));
        // The low half's total added to every byte of the high half.
        const __m256i t = _mm256_shuffle_epi8(z, last_byte);
        z = _mm256_add_epi8(z, _mm256_permute2x128_si256(t, t, 0x08));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + i),
                            _mm256_add_epi8(z, _mm256_set1_epi8(static_cast<char>(prev))));
        prev = static_cast<unsigned char>(prev + _mm256_extract_epi8(z, 31));
    }
    if (i < len)
        run_sums_forward_narrow(block + i - 1, static_cast<int>(len - i + 1), addend);
}

void sums_backward_256(unsigned char* block, int n, int addend)
{
    if (!block || n < 2)
        return;
    const __m256i add = _mm256_set1_epi8(static_cast<char>(addend));
    const __m256i first_byte = _mm256_setzero_si256();
    size_t left = static_cast<size_t>(n) - 1;
    unsigned char next = block[left];
    for (; left >= 32; left -= 32) {
        unsigned char* p = block + left - 32;
        __m256i z = half_suffix(_mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), add));
        // The high half's total added to every byte of the low half.
        const __m256i t = _mm256_shuffle_epi8(z, first_byte);
        z = _mm256_add_epi8(z, _mm256_permute2x128_si256(t, t, 0x81));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_add_epi8(z, _mm256_set1_epi8(static_cast<char>(next))));
        next = static_cast<unsigned char>(next + _mm256_extract_epi8(z, 0));
    }
    if (left > 0)
        run_sums_backward_narrow(block, static_cast<int>(left + 1), addend);
}

void xor_into_256(unsigned char* dst, const unsigned char* src, size_t n)
{
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i* d = reinterpret_cast<__m256i*>(dst + i);
        _mm256_storeu_si256(d, _mm256_xor_si256(_mm256_loadu_si256(d),
                                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i))));
    }
    xor_into_narrow(dst + i, src + i, n - i);
}

// The low 64 bits of each product of a and the constant k, as AVX2 has no
// 64-bit multiply: k in every lane, and k with its 32-bit halves swapped.
// lo(a) lo(k) in full, plus lo(a) hi(k) + hi(a) lo(k) modulo 2^32 moved up
// (those two from one 32-bit multiply of a by the swapped k).
inline __m256i times(__m256i a, __m256i k, __m256i k_swapped)
{
    const __m256i halves = _mm256_mullo_epi32(a, k_swapped);
    const __m256i cross = _mm256_slli_epi64(_mm256_add_epi64(halves, _mm256_srli_epi64(halves, 32)), 32);
    return _mm256_add_epi64(_mm256_mul_epu32(a, k), cross);
}

// The chain finaliser on four words at a time.
struct finisher_256 {
    static constexpr size_t words = 4;
    __m256i m1, m1_swapped, m2, m2_swapped;
    explicit finisher_256(const chain_key& k)
        : m1(_mm256_set1_epi64x(static_cast<long long>(k.k1))),
          m1_swapped(_mm256_set1_epi64x(static_cast<long long>(rotl64(k.k1, 32)))),
          m2(_mm256_set1_epi64x(static_cast<long long>(k.k2))),
          m2_swapped(_mm256_set1_epi64x(static_cast<long long>(rotl64(k.k2, 32))))
    {
    }
    // The four states finished into p.
    template <bool Swap>
    void group(const uint64_t* st, unsigned char* p) const
    {
        finish_into<Swap>(_mm256_set_epi64x(static_cast<long long>(st[3]), static_cast<long long>(st[2]),
                                            static_cast<long long>(st[1]), static_cast<long long>(st[0])),
                          p);
    }
    template <bool Swap>
    void group(unsigned char* p) const
    {
        finish_into<Swap>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), p);
    }
    template <bool Swap>
    void finish_into(__m256i s, unsigned char* p) const
    {
        __m256i* v = reinterpret_cast<__m256i*>(p);
        s = _mm256_xor_si256(s, _mm256_srli_epi64(s, 32));
        s = times(s, m1, m1_swapped);
        s = _mm256_xor_si256(s, _mm256_srli_epi64(s, 29));
        s = times(s, m2, m2_swapped);
        s = _mm256_xor_si256(s, _mm256_srli_epi64(s, 32));
        if (Swap)
            s = _mm256_shuffle_epi8(s, _mm256_set_epi64x(reverse_high, reverse_low, reverse_high, reverse_low));
        _mm256_storeu_si256(v, s);
    }
};

void finish_words_256(unsigned char* b, size_t words, uint64_t k1, uint64_t k2, bool swap)
{
    finish_words_with<finisher_256>(b, words, k1, k2, swap);
}

namespace v256 {
using fin = finisher_256;
#include "core/mixing/wide_chains.inc"
} // namespace v256
STEPS_END

const step_forms form_512{"avx512",     sums_forward_512, sums_backward_512, xor_into_512, finish_words_512,
                          v512::chains};
const step_forms form_256{"avx2",       sums_forward_256, sums_backward_256, xor_into_256, finish_words_256,
                          v256::chains};

#if defined(QUORVANT_SIMDE)
bool runs_512()
{
    return true;
}

bool runs_256()
{
    return true;
}
#else
// The system must save the vector registers on a switch: the processor says
// it lets programs ask (OSXSAVE), and the enabled state covers the given parts.
bool system_saves(unsigned parts)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 27)))
        return false;
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & parts) == parts;
}

bool runs_512()
{
    __builtin_cpu_init();
    // SSE, AVX and all three AVX-512 parts.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512bw") && system_saves(0xE6u);
}

bool runs_256()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && system_saves(0x06u);
}
#endif

} // namespace

const step_forms* avx512_form()
{
    static const bool runs = runs_512();
    return runs ? &form_512 : nullptr;
}

const step_forms* avx2_form()
{
    static const bool runs = runs_256();
    return runs ? &form_256 : nullptr;
}

} // namespace STEPS_NAMESPACE
#pragma GCC diagnostic pop
#else
namespace STEPS_NAMESPACE {

const step_forms* avx512_form()
{
    return nullptr;
}

const step_forms* avx2_form()
{
    return nullptr;
}

} // namespace STEPS_NAMESPACE
#endif
