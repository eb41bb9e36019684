// The mixing steps that run 64 bytes a step where the processor has 512-bit
// vectors, beside the chain finaliser of mixing_chain.h: the bulk of the
// running sums (mixers.cpp), and the check for the vectors.
#include "core/mixing/mixing_chain.h"

#if QUORVANT_WIDE_STEPS
#include <cpuid.h>
#endif

#if QUORVANT_WIDE_STEPS
// The compiler's own shift intrinsic trips its uninitialised-value warning.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define WIDE QUORVANT_WIDE

namespace {

// Inside each 16-byte lane, the inclusive prefix sums (forward) or suffix
// sums (backward) of its bytes.
WIDE inline __m512i lane_prefix(__m512i z)
{
    z = _mm512_add_epi8(z, _mm512_bslli_epi128(z, 1));
    z = _mm512_add_epi8(z, _mm512_bslli_epi128(z, 2));
    z = _mm512_add_epi8(z, _mm512_bslli_epi128(z, 4));
    return _mm512_add_epi8(z, _mm512_bslli_epi128(z, 8));
}

WIDE inline __m512i lane_suffix(__m512i z)
{
    z = _mm512_add_epi8(z, _mm512_bsrli_epi128(z, 1));
    z = _mm512_add_epi8(z, _mm512_bsrli_epi128(z, 2));
    z = _mm512_add_epi8(z, _mm512_bsrli_epi128(z, 4));
    return _mm512_add_epi8(z, _mm512_bsrli_epi128(z, 8));
}

// The bytes of a step: all 64, or the first left of them.
WIDE inline __mmask64 step_mask(size_t left)
{
    return left >= 64 ? ~__mmask64(0) : (__mmask64(1) << left) - 1;
}

} // namespace

// Forward: the len bytes from block on, each the previous result plus itself
// plus the addend; prev is the byte before them, and is left at the last
// result. The bytes past a short last step are read and added as zeros.
WIDE size_t run_sums_forward_wide(unsigned char* block, size_t len, unsigned char addend, unsigned char& prev)
{
    const __m512i add = _mm512_set1_epi8(static_cast<char>(addend));
    // Each lane's total (its last byte) spread over the lane, and the lanes
    // moved up by one and by two.
    const __m512i last_byte = _mm512_set1_epi8(15);
    const __m512i up_one = _mm512_set_epi64(5, 4, 3, 2, 1, 0, 0, 0);
    const __m512i up_two = _mm512_set_epi64(3, 2, 1, 0, 0, 0, 0, 0);
    for (size_t done = 0; done < len; done += 64) {
        const __mmask64 m = step_mask(len - done);
        __m512i z = lane_prefix(_mm512_maskz_add_epi8(m, _mm512_maskz_loadu_epi8(m, block + done), add));
        // What the lanes below each lane add to it: an exclusive prefix over lanes.
        const __m512i t = _mm512_shuffle_epi8(z, last_byte);
        __m512i p = _mm512_add_epi8(t, _mm512_maskz_permutexvar_epi64(0xFC, up_one, t));
        p = _mm512_add_epi8(p, _mm512_maskz_permutexvar_epi64(0xF0, up_two, p));
        z = _mm512_add_epi8(z, _mm512_sub_epi8(p, t));
        _mm512_mask_storeu_epi8(block + done, m, _mm512_add_epi8(z, _mm512_set1_epi8(static_cast<char>(prev))));
        prev = static_cast<unsigned char>(prev + _mm_extract_epi8(_mm512_extracti32x4_epi32(z, 3), 15));
    }
    return len;
}

// Backward: the end bytes before block + end, each the next result plus
// itself plus the addend; next is the byte at end, and is left at the last
// result (block[0]). A short last step covers block[0] on.
WIDE size_t run_sums_backward_wide(unsigned char* block, size_t end, unsigned char addend, unsigned char& next)
{
    const __m512i add = _mm512_set1_epi8(static_cast<char>(addend));
    const __m512i first_byte = _mm512_setzero_si512();
    const __m512i down_one = _mm512_set_epi64(7, 7, 7, 6, 5, 4, 3, 2);
    const __m512i down_two = _mm512_set_epi64(7, 7, 7, 7, 7, 6, 5, 4);
    for (size_t left = end; left > 0;) {
        const size_t step = left >= 64 ? 64 : left;
        left -= step;
        unsigned char* p64 = block + left;
        const __mmask64 m = step_mask(step);
        __m512i z = lane_suffix(_mm512_maskz_add_epi8(m, _mm512_maskz_loadu_epi8(m, p64), add));
        // What the lanes above each lane add to it: an exclusive suffix over lanes.
        const __m512i t = _mm512_shuffle_epi8(z, first_byte);
        __m512i q = _mm512_add_epi8(t, _mm512_maskz_permutexvar_epi64(0x3F, down_one, t));
        q = _mm512_add_epi8(q, _mm512_maskz_permutexvar_epi64(0x0F, down_two, q));
        z = _mm512_add_epi8(z, _mm512_sub_epi8(q, t));
        _mm512_mask_storeu_epi8(p64, m, _mm512_add_epi8(z, _mm512_set1_epi8(static_cast<char>(next))));
        next = static_cast<unsigned char>(next + _mm_extract_epi8(_mm512_castsi512_si128(z), 0));
    }
    return end;
}

// dst ^= src over n bytes, 64 a step.
WIDE void xor_into_wide(unsigned char* dst, const unsigned char* src, size_t n)
{
    for (size_t done = 0; done < n; done += 64) {
        const __mmask64 m = step_mask(n - done);
        const __m512i x = _mm512_xor_si512(_mm512_maskz_loadu_epi8(m, dst + done), _mm512_maskz_loadu_epi8(m, src + done));
        _mm512_mask_storeu_epi8(dst + done, m, x);
    }
}
#pragma GCC diagnostic pop
#else
size_t run_sums_forward_wide(unsigned char*, size_t, unsigned char, unsigned char&)
{
    return 0;
}

size_t run_sums_backward_wide(unsigned char*, size_t, unsigned char, unsigned char&)
{
    return 0;
}

void xor_into_wide(unsigned char*, const unsigned char*, size_t) {}
#endif

bool wide_steps_available()
{
#if QUORVANT_WIDE_STEPS
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512dq") ||
        !__builtin_cpu_supports("avx512bw"))
        return false;
    // The system must save the vector registers on a switch: the processor
    // says it lets programs ask (OSXSAVE), and the enabled state covers the
    // SSE, AVX and all three AVX-512 parts.
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 27)))
        return false;
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 0xE6u) == 0xE6u;
#else
    return false;
#endif
}
