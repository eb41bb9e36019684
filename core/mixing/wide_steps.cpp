// The mixing steps that run 64 bytes a step where the processor has 512-bit
// vectors, beside the chain finaliser of mixing_chain.h: the bulk of the
// running sums (mixers.cpp), and the check for the vectors.
#include "core/mixing/mixing_chain.h"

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

} // namespace

// Forward: the 64 bytes from block on, each the previous result plus itself
// plus the addend; prev is the byte before them. Returns how many bytes were
// done (a multiple of 64 up to len) and leaves prev at the last result.
WIDE size_t run_sums_forward_wide(unsigned char* block, size_t len, unsigned char addend, unsigned char& prev)
{
    const __m512i add = _mm512_set1_epi8(static_cast<char>(addend));
    // Each lane's total (its last byte) spread over the lane, and the lanes
    // moved up by one and by two.
    const __m512i last_byte = _mm512_set1_epi8(15);
    const __m512i up_one = _mm512_set_epi64(5, 4, 3, 2, 1, 0, 0, 0);
    const __m512i up_two = _mm512_set_epi64(3, 2, 1, 0, 0, 0, 0, 0);
    size_t done = 0;
    for (; done + 64 <= len; done += 64) {
        __m512i z = lane_prefix(_mm512_add_epi8(_mm512_loadu_si512(block + done), add));
        // What the lanes below each lane add to it: an exclusive prefix over lanes.
        const __m512i t = _mm512_shuffle_epi8(z, last_byte);
        __m512i p = _mm512_add_epi8(t, _mm512_maskz_permutexvar_epi64(0xFC, up_one, t));
        p = _mm512_add_epi8(p, _mm512_maskz_permutexvar_epi64(0xF0, up_two, p));
        z = _mm512_add_epi8(z, _mm512_sub_epi8(p, t));
        _mm512_storeu_si512(block + done, _mm512_add_epi8(z, _mm512_set1_epi8(static_cast<char>(prev))));
        prev = static_cast<unsigned char>(prev + _mm_extract_epi8(_mm512_extracti32x4_epi32(z, 3), 15));
    }
    return done;
}

// Backward: the 64 bytes before end, each the next result plus itself plus
// the addend; next is the byte at end. Returns how many bytes were done and
// leaves next at the last result (the lowest byte done).
WIDE size_t run_sums_backward_wide(unsigned char* block, size_t end, unsigned char addend, unsigned char& next)
{
    const __m512i add = _mm512_set1_epi8(static_cast<char>(addend));
    const __m512i first_byte = _mm512_setzero_si512();
    const __m512i down_one = _mm512_set_epi64(7, 7, 7, 6, 5, 4, 3, 2);
    const __m512i down_two = _mm512_set_epi64(7, 7, 7, 7, 7, 6, 5, 4);
    size_t done = 0;
    for (; done + 64 <= end; done += 64) {
        unsigned char* p64 = block + end - done - 64;
        __m512i z = lane_suffix(_mm512_add_epi8(_mm512_loadu_si512(p64), add));
        // What the lanes above each lane add to it: an exclusive suffix over lanes.
        const __m512i t = _mm512_shuffle_epi8(z, first_byte);
        __m512i q = _mm512_add_epi8(t, _mm512_maskz_permutexvar_epi64(0x3F, down_one, t));
        q = _mm512_add_epi8(q, _mm512_maskz_permutexvar_epi64(0x0F, down_two, q));
        z = _mm512_add_epi8(z, _mm512_sub_epi8(q, t));
        _mm512_storeu_si512(p64, _mm512_add_epi8(z, _mm512_set1_epi8(static_cast<char>(next))));
        next = static_cast<unsigned char>(next + _mm_extract_epi8(_mm512_castsi512_si128(z), 0));
    }
    return done;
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
#endif

bool wide_steps_available()
{
#if QUORVANT_WIDE_STEPS
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}
