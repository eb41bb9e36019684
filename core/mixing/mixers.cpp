/*
 * Scrambles byte blocks by combining running byte sums with chained 64-bit word passes. The public
 * sums and xor_into go through a table of step functions, picked on first use by what the
 * processor offers, with the narrow versions here as the fallback. The keyed entry brings the key
 * to the block length, XORs it with the data and hands the result to bytmix_1, which mixes two
 * differently prepared copies and XORs them together. The mixers need at least two bytes and
 * report failure through their return value.
 */
#include "core/mixing/mixers.h"
#include "core/mixing/mixer_lanes.h"
#include "core/mixing/mixing_chain.h"
#include "core/mixing/mixing_scratch.h"
#include "core/secure_memory.h"
#include "core/messages.h"
#include "core/translate.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void xor_into(unsigned char* dst, const unsigned char* src, size_t n)
{
    step_form().xor_into(dst, src, n);
}

void xor_into_narrow(unsigned char* dst, const unsigned char* src, size_t n)
{
    // Going through memcpy makes unaligned addresses legal. XOR does not depend on byte order, so
    // native words will do, and the byte loop takes the last n mod 8 bytes.
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, dst + i, 8);
        std::memcpy(&b, src + i, 8);
        a ^= b;
        std::memcpy(dst + i, &a, 8);
    }
    for (; i < n; ++i)
        dst[i] ^= src[i];
}

void fill_cyclic(unsigned char* dst, size_t n, const unsigned char* src, size_t len)
{
    if (len == 0) {
        std::memset(dst, 0, n);
        return;
    }
    // A source longer than the destination is cut to n here, and the loop then has nothing to do.
    size_t done = len < n ? len : n;
    std::memcpy(dst, src, done);
    // Doubling copies: the filled prefix is a whole number of source periods.
    while (done < n) {
        // With len 3 and n 10 the filled length goes 3, 6, 10; the last chunk is cut to 4.
        size_t chunk = done < n - done ? done : n - done;
        std::memcpy(dst + done, dst, chunk);
        done += chunk;
    }
}

namespace {

// Bytewise addition of eight lanes, no carry between bytes.
inline uint64_t swar_add(uint64_t x, uint64_t y)
{
    // The low seven bits of a byte are added apart from the top bit, so no carry can leave the
    // byte; the top bits are then added by XOR. For FF + 01, 7F + 01 gives 80, and XOR with 80
    // gives 00, the next byte being unaffected.
    const uint64_t high = 0x8080808080808080ULL;
    return ((x & ~high) + (y & ~high)) ^ ((x ^ y) & high);
}

} // namespace

// The running sums work 64 or 32 bytes at a time where the processor has
// the vectors (wide_steps.cpp), else sixteen or eight: the prefix sums inside
// a vector come from shifted lane additions, and only the carried byte runs
// from vector to vector.
void run_sums_forward(unsigned char* block, int n, int addend)
{
    if (block && n >= 2)
        step_form().sums_forward(block, n, addend);
}

void run_sums_backward(unsigned char* block, int n, int addend)
{
    if (block && n >= 2)
        step_form().sums_backward(block, n, addend);
}

// Byte 0 is the start value and stays as it is; each later byte becomes the previous result plus
// itself plus the addend, modulo 256. Bytes 1, 2, 3 with addend 1 become 1, 4, 8.
void run_sums_forward_narrow(unsigned char* block, int n, int addend)
{
    if (!block || n < 2)
        return;
    const unsigned char a = static_cast<unsigned char>(addend);
    const uint64_t add = byte_repeat(addend);
    unsigned char prev = block[0];
    size_t i = 1;
    const size_t len = static_cast<size_t>(n);
#if defined(__SSE2__)
    const __m128i add16 = _mm_set1_epi8(static_cast<char>(a));
    for (; i + 16 <= len; i += 16) {
        __m128i z = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i)), add16);
        // The shifts by 1, 2, 4 and 8 bytes double the span summed each time, so after four
        // additions lane j holds the sum of lanes 0 to j, addends included.
        z = _mm_add_epi8(z, _mm_slli_si128(z, 1));
        z = _mm_add_epi8(z, _mm_slli_si128(z, 2));
        z = _mm_add_epi8(z, _mm_slli_si128(z, 4));
        z = _mm_add_epi8(z, _mm_slli_si128(z, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + i),
                         _mm_add_epi8(z, _mm_set1_epi8(static_cast<char>(prev))));
        // z does not include prev, so its top lane, the sum of all sixteen bytes, is added to prev
        // to give the last byte just stored.
        prev = static_cast<unsigned char>(prev + (_mm_extract_epi16(z, 7) >> 8));
    }
#endif
    for (; i + 8 <= len; i += 8) {
        uint64_t z = swar_add(load_le(block + i), add);
        // The same doubling inside one word: left shifts carry sums towards higher addresses,
        // because the byte at the lowest address sits in the low bits.
        z = swar_add(z, z << 8);
        z = swar_add(z, z << 16);
        z = swar_add(z, z << 32);
        store_le(block + i, swar_add(z, byte_repeat(prev)));
        prev = static_cast<unsigned char>(prev + (z >> 56));
    }
    for (; i < len; ++i) {
        prev = static_cast<unsigned char>(prev + block[i] + a);
        block[i] = prev;
    }
}

// The mirror image of the forward sums: the last byte stays and the sums run down to byte 0, so
// bytes 1, 2, 3 with addend 1 become 8, 6, 3.
void run_sums_backward_narrow(unsigned char* block, int n, int addend)
{
    if (!block || n < 2)
        return;
    const unsigned char a = static_cast<unsigned char>(addend);
    const uint64_t add = byte_repeat(addend);
    unsigned char next = block[n - 1];
    size_t end = static_cast<size_t>(n) - 1; // bytes [0, end) still to do
#if defined(__SSE2__)
    const __m128i add16 = _mm_set1_epi8(static_cast<char>(a));
    for (; end >= 16; end -= 16) {
        // Chunks are taken from the top down, since each needs the finished byte above it; the
        // remainder is left at the low addresses.
        unsigned char* p = block + end - 16;
        __m128i z = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), add16);
        z = _mm_add_epi8(z, _mm_srli_si128(z, 1));
        z = _mm_add_epi8(z, _mm_srli_si128(z, 2));
        z = _mm_add_epi8(z, _mm_srli_si128(z, 4));
        z = _mm_add_epi8(z, _mm_srli_si128(z, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_add_epi8(z, _mm_set1_epi8(static_cast<char>(next))));
        next = static_cast<unsigned char>(next + _mm_cvtsi128_si32(z));
    }
#endif
    for (; end >= 8; end -= 8) {
        unsigned char* p = block + end - 8;
        uint64_t z = swar_add(load_le(p), add);
        z = swar_add(z, z >> 8);
        z = swar_add(z, z >> 16);
        z = swar_add(z, z >> 32);
        store_le(p, swar_add(z, byte_repeat(next)));
        // The cast keeps the low byte of z, which is the sum of all eight bytes of the chunk.
        next = static_cast<unsigned char>(next + z);
    }
    while (end-- > 0) {
        next = static_cast<unsigned char>(next + block[end] + a);
        block[end] = next;
    }
}

void finish_words_narrow(unsigned char* b, size_t words, uint64_t k1, uint64_t k2, bool swap)
{
    // Only the two multipliers are filled in; the byte reversal is chosen by the template
    // argument, not by the key.
    chain_key k{};
    k.k1 = k1;
    k.k2 = k2;
    for (size_t i = 0; i < words; ++i) {
        const uint64_t s = load_le(b + 8 * i);
        store_le(b + 8 * i, swap ? finish<true>(s, k) : finish<false>(s, k));
    }
}

const step_forms& narrow_steps()
{
    static const step_forms form{"narrow",        run_sums_forward_narrow, run_sums_backward_narrow,
                                 xor_into_narrow, finish_words_narrow,     nullptr};
    return form;
}

namespace {

// Tries the widest form first and moves on when a form is null. The narrow form ends the search,
// so the result is never null.
const step_forms* widest_form()
{
    if (const step_forms* f = native_steps::avx512_form())
        return f;
    if (const step_forms* f = native_steps::avx2_form())
        return f;
    return &narrow_steps();
}

} // namespace

std::atomic<const step_forms*>& step_form_slot()
{
    // A function-local static is initialised once, at the first call, even when several threads
    // arrive together or another unit's static initialiser gets here first.
    static std::atomic<const step_forms*> slot{widest_form()};
    return slot;
}

const step_forms* use_step_form(const step_forms* form)
{
    // Gives back the form used before, so a caller can restore it later; null selects the widest
    // form again. Relaxed order covers the pointer alone and does not wait for steps already
    // running in other threads.
    return step_form_slot().exchange(form ? form : widest_form(), std::memory_order_relaxed);
}

// ---- The named mixer steps: each a chain_key and an absorb kind (mixing_chain.h).

namespace {

int at_least_one(int rounds)
{
    return rounds < 1 ? 1 : rounds;
}

} // namespace

namespace {

// Rotating absorb, each output word stored byte-reversed (the permutation).
chain_lane<absorb_kind::rot, true> permrot_lane(unsigned char* block)
{
    // The last key field and the lane's template argument both ask for reversed output words;
    // change them together.
    return {block, {0x243F6A8885A308D3ULL, 0, 0x13198A2E03707344ULL, 0xFF51AFD7ED558CCDULL, 0xC4CEB9FE1A85EC53ULL, 27,
                    true}};
}

// Adding absorb with a 23-bit rotation.
chain_lane<absorb_kind::add, false> addrot_lane(unsigned char* block)
{
    return {block, {0xA4093822299F31D0ULL, 0, 0x082EFA98EC4E6C89ULL, 0xBF58476D1CE4E5B9ULL, 0x94D049BB133111EBULL, 23,
                    false}};
}

} // namespace

bool permrot(unsigned char* block, int n)
{
    if (n < 2 || !block)
        return false;
    chain_together(static_cast<size_t>(n), permrot_lane(block));
    return true;
}

bool addrot(unsigned char* block, int n)
{
    if (n < 2 || !block)
        return false;
    chain_together(static_cast<size_t>(n), addrot_lane(block));
    return true;
}

mixer_lane<absorb_kind::add, false> bytadd_lane(unsigned char* block, int addend, int factor)
{
    // The addend repeated in every byte enters each absorbed word; the factor
    // moves the seed and the rotation.
    const unsigned r = 17 + 6 * (static_cast<unsigned>(factor) % 7);
    // The rotation r lies between 17 and 53 in steps of 6. Factors 1 and 8 both give 23, and only
    // the seed, whose upper half takes the factor, tells them apart.
    const uint64_t base = 0x452821E638D01377ULL ^ (static_cast<uint64_t>(static_cast<uint32_t>(factor)) << 32);
    return {block, {base, 0, byte_repeat(addend), 0xD6E8FEB86659FD93ULL, 0xA0761D6478BD642FULL, r, false}};
}

mixer_lane<absorb_kind::mul, false> bytmult_lane(unsigned char* block, int addend, int factor)
{
    // Multiplicative absorb; the factor picks the (odd) multiplier, the
    // addend is added after each product.
    const uint64_t m = 0xE7037ED1A0B428DBULL + 2 * static_cast<uint64_t>(static_cast<uint32_t>(factor));
    // Adding twice the factor to an odd constant keeps m odd, so multiplying by it modulo 2^64
    // loses no information. Factor 1 turns the last byte DB into DD.
    return {block,
            {0xBE5466CF34E90C6CULL, m, byte_repeat(addend), 0x8EBC6AF09C88C6E3ULL, 0x589965CC75374CC3ULL, 0, false}};
}

mixer_lane<absorb_kind::rot, true> bytrot_lane(unsigned char* block, int addend)
{
    // Rotating absorb with the addend; output words byte-reversed.
    return {block,
            {0xC0AC29B7C97C50DDULL, 0, byte_repeat(addend), 0x1D8E4E27C47D124FULL, 0x9E3779B97F4A7C15ULL, 41, true}};
}

bool bytadd_a(unsigned char* block, int n, int addend, int rounds, int factor)
{
    if (n < 2 || !block)
        return false;
    // A round count below 1 runs one round. Each round gets its own seed, so repeated rounds are
    // not the same pass again.
    mix_together(n, rounds, bytadd_lane(block, addend, factor));
    return true;
}

bool bytmult_a(unsigned char* block, int n, int addend, int rounds, int factor)
{
    if (n < 2 || !block)
        return false;
    mix_together(n, rounds, bytmult_lane(block, addend, factor));
    return true;
}

bool bytrot_a(unsigned char* block, int n, int addend, int rounds)
{
    if (n < 2 || !block)
        return false;
    mix_together(n, rounds, bytrot_lane(block, addend));
    return true;
}

// ---- bytmix

// Two copies: +127 and sums with 1, then permrot and addrot; +63 and sums
// with 7, then addrot and permrot; the two copies' steps side by side.
bool bytmix_1(int n, const unsigned char* source, unsigned char* destination)
{
    if (!source || !destination || n < 1)
        return false;
    // With source and destination the same block this changes nothing, which matters because
    // source is read again for the second copy. A single byte is copied but still gives false.
    std::memmove(destination, source, static_cast<size_t>(n));
    if (n < 2)
        return false;
    work_area b(static_cast<size_t>(n));
    if (!b.ok())
        return false;
    std::memcpy(b.get(), source, static_cast<size_t>(n));
    prepare_copy(destination, n, 127, 1);
    prepare_copy(b.get(), n, 63, 7);
    const size_t len = static_cast<size_t>(n);
    // Each copy gets both steps in opposite order, and the second call works on the output of the
    // first, so the two calls must not be swapped or merged.
    chain_together(len, permrot_lane(destination), addrot_lane(b.get()));
    chain_together(len, addrot_lane(destination), permrot_lane(b.get()));
    xor_into(destination, b.get(), len);
    return true;
}

bool bytmix_rounds(unsigned char* block, int n, int rounds)
{
    if (!block || n < 2)
        return false;
    work_area other(static_cast<size_t>(n));
    if (!other.ok())
        return false;
    // The two buffers trade roles after each round, which saves a copy per round; from always
    // names the newest result.
    unsigned char* from = block;
    unsigned char* to = other.get();
    for (int i = 0; i < at_least_one(rounds); ++i) {
        if (!bytmix_1(n, from, to))
            return false;
        std::swap(from, to);
    }
    // After an odd number of rounds the result lies in the work buffer: three rounds go block,
    // other, block, other. After an even number it is already in place.
    if (from != block)
        std::memcpy(block, from, static_cast<size_t>(n));
    return true;
}

// Returns m mixed bytes that the caller must release with std::free, or null after a message. With
// n and m both 1 it fails too, because bytmix_1 needs two bytes.
unsigned char* bytmixmalloc_1(int n, const unsigned char* source, int m)
{
    if (n < 1 || m < 1 || !source) {
        newsbox(translated("error in bytmixmalloc"));
        return nullptr;
    }
    // Working on the longer of the two lengths lets a long source enter whole before the result is
    // cut to m, while a short one is repeated: n = 3 and m = 8 mixes 3 + 3 + 2 bytes.
    const size_t total = static_cast<size_t>(n > m ? n : m);
    work_area in(total), out(total);
    unsigned char* result = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(m)));
    if (!in.ok() || !out.ok() || !result) {
        std::free(result);
        newsbox(translated("error in bytmixmalloc"));
        return nullptr;
    }
    fill_cyclic(in.get(), total, source, static_cast<size_t>(n));
    if (!bytmix_1(static_cast<int>(total), in.get(), out.get())) {
        std::free(result);
        newsbox(translated("error in bytmixmalloc"));
        return nullptr;
    }
    std::memcpy(result, out.get(), static_cast<size_t>(m));
    return result;
}

bool keyed_material(int n, int keylen, const unsigned char* key, unsigned char* out)
{
    if (n < 1 || keylen < 1 || !key || !out)
        return false;
    // A key shorter than n is copied and then repeated with the byte index XORed in, so that the
    // repeats differ. With keylen 3 and n 5, out[3] is 3 ^ key[0] and out[4] is 4 ^ key[1].
    if (keylen < n) {
        std::memcpy(out, key, static_cast<size_t>(keylen));
        for (int i = keylen; i < n; ++i)
            out[i] = static_cast<unsigned char>((i & 0xff) ^ key[i % keylen]);
        return true;
    }
    // A key of n bytes or more is mixed over its full length and the first n bytes are kept.
    unsigned char* k = bytmixmalloc_1(keylen, key, n);
    if (!k)
        return false;
    std::memcpy(out, k, static_cast<size_t>(n));
    // These bytes derive from the key, so they are wiped before the heap gets the memory back.
    secure_wipe(k, static_cast<size_t>(n));
    std::free(k);
    return true;
}

bool k_bytmixx_1(int n, const unsigned char* block, unsigned char* destination, int keylen,
                 const unsigned char* key)
{
    bool ok = n >= 2 && block && destination;
    if (ok) {
        work_area k(static_cast<size_t>(n));
        ok = k.ok() && keyed_material(n, keylen, key, k.get());
        if (ok) {
            // The keyed input is built in k, so block is fully read before destination is written
            // and the two may be the same.
            xor_into(k.get(), block, static_cast<size_t>(n));
            ok = bytmix_1(n, k.get(), destination);
        }
    }
    if (!ok)
        newsbox(translated("warning, something wrong in kbytmixx"));
    return ok;
}
