// The chain finaliser over many words at once (mixing_chain.h), with 512-bit
// 64-bit-lane multiplies where the processor has them.
#include "core/mixing/mixing_chain.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Limited to x86-64 with a GCC-style compiler, because the target attribute and the __builtin_cpu
// calls below need both. Elsewhere the name stays undefined, which #if reads as 0.
#define QUORVANT_WIDE_FINISH 1
#endif

#if QUORVANT_WIDE_FINISH
// The compiler's own shift intrinsic trips its uninitialised-value warning.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
namespace {

// The target attribute enables these instructions for this one function, so the rest of the file
// still runs on processors without them. Call it only after the processor check, or it stops on an
// illegal instruction.
__attribute__((target("avx512f,avx512dq,avx512bw"))) void finish_words_512(unsigned char* b, size_t words,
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
        // The last pass may hold fewer than eight words. With 11 words the second pass has left =
        // 3 and mask 0b111, and the masked load neither reads nor faults on the lanes beyond.
        const __mmask8 m = left >= 8 ? __mmask8(0xFF) : __mmask8((1u << left) - 1);
        __m512i s = _mm512_maskz_loadu_epi64(m, b + 8 * i);
        s = _mm512_xor_si512(s, _mm512_srli_epi64(s, 32));
        s = _mm512_mullo_epi64(s, m1);
        s = _mm512_xor_si512(s, _mm512_srli_epi64(s, 29));
        s = _mm512_mullo_epi64(s, m2);
        s = _mm512_xor_si512(s, _mm512_srli_epi64(s, 32));
        if (swap)
            s = _mm512_shuffle_epi8(s, reverse);
        // The same mask on the store keeps bytes after the last word untouched.
        _mm512_mask_storeu_epi64(b + 8 * i, m, s);
    }
}

} // namespace
#pragma GCC diagnostic pop
#endif

bool wide_finish_available()
{
#if QUORVANT_WIDE_FINISH
    // The library's check includes the system's saving of the 512-bit registers.
    __builtin_cpu_init();
    // Each of the three is needed: F for the registers, DQ for the 64-bit low multiply, BW for the
    // byte shuffle.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

void finish_words(unsigned char* b, size_t words, uint64_t k1, uint64_t k2, bool swap)
{
#if QUORVANT_WIDE_FINISH
    // The wide form handles the tail too, so nothing is left for the loop below.
    if (finish_words_wide()) {
        finish_words_512(b, words, k1, k2, swap);
        return;
    }
#endif
    const chain_key k{0, 0, 0, k1, k2, 1, swap};
    for (size_t i = 0; i < words; ++i)
        store_le(b + 8 * i, swap ? finish<true>(load_le(b + 8 * i), k) : finish<false>(load_le(b + 8 * i), k));
}
