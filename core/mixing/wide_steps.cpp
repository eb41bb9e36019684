// The mixing steps that run 64 bytes a step where the processor has 512-bit
// vectors: the chain finaliser over many words (mixing_chain.h) and the
// bulk of the running sums (mixers.cpp).
#include "core/mixing/mixing_chain.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUORVANT_WIDE_FINISH 1
#endif

#if QUORVANT_WIDE_FINISH
// The compiler's own shift intrinsic trips its uninitialised-value warning.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define WIDE __attribute__((target("avx512f,avx512dq,avx512bw")))

namespace {

WIDE void finish_words_512(unsigned char* b, size_t words,
                                                                              uint64_t k1, uint64_t k2, bool swap)
{
    const __m512i m1 = _mm512_set1_epi64(static_cast<long long>(k1));
    const __m512i m2 = _mm512_set1_epi64(static_cast<long long>(k2));
    // Byte reversal inside each 64-bit word.
    const __m512i reverse = _mm512_set_epi8(56, 57, 58, 59, 60, 61, 62, 63, 48, 49, 50, 51, 52, 53, 54, 55, 40, 41,
                                            42, 43, 44, 45, 46, 47, 32, 33, 34, 35, 36, 37, 38, 39, 24, 25, 26, 27,
                                            28, 29, 30, 31, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14,
                                            15, 0, 1, 2, 3, 4, 5, 6, 7);
    for (size_t i = 0; i < words; i += 8) {
        const size_t left = words - i;
        const __mmask8 m = left >= 8 ? __mmask8(0xFF) : __mmask8((1u << left) - 1);
        __m512i s = _mm512_maskz_loadu_epi64(m, b + 8 * i);
        s = _mm512_xor_si512(s, _mm512_srli_epi64(s, 32));
        s = _mm512_mullo_epi64(s, m1);
        s = _mm512_xor_si512(s, _mm512_srli_epi64(s, 29));
        s = _mm512_mullo_epi64(s, m2);
        s = _mm512_xor_si512(s, _mm512_srli_epi64(s, 32));
        if (swap)
            s = _mm512_shuffle_epi8(s, reverse);
        _mm512_mask_storeu_epi64(b + 8 * i, m, s);
    }
}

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

bool wide_finish_available()
{
#if QUORVANT_WIDE_FINISH
    // The library's check includes the system's saving of the 512-bit registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

void finish_words(unsigned char* b, size_t words, uint64_t k1, uint64_t k2, bool swap)
{
#if QUORVANT_WIDE_FINISH
    if (finish_words_wide()) {
        finish_words_512(b, words, k1, k2, swap);
        return;
    }
#endif
    const chain_key k{0, 0, 0, k1, k2, 1, swap};
    for (size_t i = 0; i < words; ++i)
        store_le(b + 8 * i, swap ? finish<true>(load_le(b + 8 * i), k) : finish<false>(load_le(b + 8 * i), k));
}
