// Threefish-1024 over many independent blocks at once (counter-mode
// keystreams). With AVX-512F the sixteen words of a block stand in two
// vectors, even words and odd words, so one round's eight MIX steps are an
// add, a rotate by eight counts and an XOR, and the word permutation is one
// lane permutation per vector; four blocks go side by side to hide latency.
// Elsewhere, and where the processor lacks AVX-512F, block by block.
#include "primitives/threefish.h"

#include "primitives/threefish_core.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUORVANT_TF_AVX512 1
#endif

namespace tc = threefish_core;

namespace {

void one_by_one(const threefish_key* key_ctx, const uint8_t* in, uint8_t* out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        threefish_encrypt_block_bytes(key_ctx, in + 128 * i, out + 128 * i);
}

#if QUORVANT_TF_AVX512
// g++ 12 takes the undefined pass-through operand inside the rotate and
// permute intrinsics for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define QUORVANT_TF_TARGET __attribute__((target("avx512f")))

constexpr int words = 16;
constexpr int subkeys = tc::params<words>::rounds / 4 + 1;

// Lane j of the next round's even (odd) vector takes lane perm_even[j]
// (perm_odd[j]) of this round's: word 2j (2j + 1) after the permutation.
alignas(64) constexpr int64_t perm_even[8] = {0, 1, 3, 2, 5, 6, 7, 4};
alignas(64) constexpr int64_t perm_odd[8] = {4, 6, 5, 7, 3, 1, 2, 0};
alignas(64) constexpr int64_t even_lanes[8] = {0, 2, 4, 6, 8, 10, 12, 14};
alignas(64) constexpr int64_t odd_lanes[8] = {1, 3, 5, 7, 9, 11, 13, 15};
alignas(64) constexpr int64_t low_half[8] = {0, 8, 1, 9, 2, 10, 3, 11};
alignas(64) constexpr int64_t high_half[8] = {4, 12, 5, 13, 6, 14, 7, 15};

constexpr bool lanes_match_the_permutation()
{
    for (int j = 0; j < 8; ++j)
        if (tc::params<words>::perm[2 * j] != 2 * perm_even[j] ||
            tc::params<words>::perm[2 * j + 1] != 2 * perm_odd[j] + 1)
            return false;
    return true;
}
static_assert(lanes_match_the_permutation(), "lane permutations");

// Subkey s split into its even and odd words.
struct alignas(64) schedule {
    uint64_t even[subkeys][8];
    uint64_t odd[subkeys][8];
    uint64_t rot[8][8];
};

void make_schedule(const threefish_key* k, schedule& s)
{
    for (int n = 0; n < subkeys; ++n) {
        uint64_t w[words];
        for (int i = 0; i < words; ++i)
            w[i] = k->key[(n + i) % (words + 1)];
        w[words - 3] += k->tweak[n % 3];
        w[words - 2] += k->tweak[(n + 1) % 3];
        w[words - 1] += uint64_t(n);
        for (int j = 0; j < 8; ++j) {
            s.even[n][j] = w[2 * j];
            s.odd[n][j] = w[2 * j + 1];
        }
        tc::wipe_block(w, sizeof w);
    }
    for (int d = 0; d < 8; ++d)
        for (int j = 0; j < 8; ++j)
            s.rot[d][j] = uint64_t(tc::params<words>::rot[d][j]);
}

template <int B>
QUORVANT_TF_TARGET void blocks_avx512(const schedule& s, const uint8_t* in, uint8_t* out)
{
    const __m512i pe = _mm512_load_si512(perm_even), po = _mm512_load_si512(perm_odd);
    __m512i e[B], o[B];
    {
        const __m512i el = _mm512_load_si512(even_lanes), ol = _mm512_load_si512(odd_lanes);
        for (int b = 0; b < B; ++b) {
            const __m512i lo = _mm512_loadu_si512(in + 128 * b), hi = _mm512_loadu_si512(in + 128 * b + 64);
            e[b] = _mm512_permutex2var_epi64(lo, el, hi);
            o[b] = _mm512_permutex2var_epi64(lo, ol, hi);
        }
    }
    for (int n = 0; n < subkeys - 1; ++n) {
        const __m512i ke = _mm512_load_si512(s.even[n]), ko = _mm512_load_si512(s.odd[n]);
        for (int b = 0; b < B; ++b) {
            e[b] = _mm512_add_epi64(e[b], ke);
            o[b] = _mm512_add_epi64(o[b], ko);
        }
        for (int d = (n % 2) * 4; d < (n % 2) * 4 + 4; ++d) {
            const __m512i r = _mm512_load_si512(s.rot[d]);
            for (int b = 0; b < B; ++b) {
                e[b] = _mm512_add_epi64(e[b], o[b]);
                o[b] = _mm512_xor_si512(_mm512_rolv_epi64(o[b], r), e[b]);
                e[b] = _mm512_permutexvar_epi64(pe, e[b]);
                o[b] = _mm512_permutexvar_epi64(po, o[b]);
            }
        }
    }
    const __m512i ke = _mm512_load_si512(s.even[subkeys - 1]), ko = _mm512_load_si512(s.odd[subkeys - 1]);
    const __m512i lh = _mm512_load_si512(low_half), hh = _mm512_load_si512(high_half);
    for (int b = 0; b < B; ++b) {
        e[b] = _mm512_add_epi64(e[b], ke);
        o[b] = _mm512_add_epi64(o[b], ko);
        _mm512_storeu_si512(out + 128 * b, _mm512_permutex2var_epi64(e[b], lh, o[b]));
        _mm512_storeu_si512(out + 128 * b + 64, _mm512_permutex2var_epi64(e[b], hh, o[b]));
    }
}

QUORVANT_TF_TARGET void many_avx512(const threefish_key* key_ctx, const uint8_t* in, uint8_t* out, size_t n)
{
    schedule s;
    make_schedule(key_ctx, s);
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        blocks_avx512<4>(s, in + 128 * i, out + 128 * i);
    for (; i < n; ++i)
        blocks_avx512<1>(s, in + 128 * i, out + 128 * i);
    tc::wipe_block(&s, sizeof s);
}

#undef QUORVANT_TF_TARGET
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool avx512_runs_here()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}
#endif

using many_function = void (*)(const threefish_key*, const uint8_t*, uint8_t*, size_t);

many_function fastest()
{
#if QUORVANT_TF_AVX512
    if (avx512_runs_here())
        return many_avx512;
#endif
    return one_by_one;
}

std::atomic<many_function>& chosen()
{
    static std::atomic<many_function> f{fastest()};
    return f;
}

} // namespace

bool threefish_use_form(threefish_form form)
{
    many_function f = nullptr;
    switch (form) {
    case threefish_form::portable: f = one_by_one; break;
    case threefish_form::avx512:
#if QUORVANT_TF_AVX512
        if (avx512_runs_here())
            f = many_avx512;
#endif
        break;
    }
    if (f == nullptr)
        return false;
    chosen().store(f, std::memory_order_relaxed);
    return true;
}

void threefish_encrypt_1024_blocks(const threefish_key* key_ctx, const uint8_t* in, uint8_t* out, size_t n)
{
    if (key_ctx->state_size != 1024 || n == 0)
        return;
    chosen().load(std::memory_order_relaxed)(key_ctx, in, out, n);
}
