#pragma once
// The chained pass every mixer of the family is made of (internal to core).
//
// The block is read as little-endian 64-bit words, the last n mod 8 bytes as
// one short word. A running 64-bit state absorbs each word in turn and the
// word is replaced by a strong finaliser of the state; the pass runs forward
// over the block and then backward, the backward state starting from the final
// forward one. A change anywhere thus reaches the state of every later word
// forward and of every word backward, so after one pass every output byte
// depends on every input byte. On whole words each pass is a bijection.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/mixing/step_forms.h"

enum class absorb_kind { add, mul, rot };

struct chain_key {
    uint64_t seed;     // state before the first word
    uint64_t m;        // multiplier of the mul absorb (odd)
    uint64_t a;        // word addend of every absorb
    uint64_t k1, k2;   // finaliser multipliers (odd)
    unsigned r;        // rotation of the add and rot absorbs (1 ... 63)
    bool swap_out;     // store output words byte-reversed
};

inline uint64_t rotl64(uint64_t x, unsigned r)
{
    return (x << (r & 63)) | (x >> ((64 - r) & 63));
}

inline uint64_t byte_repeat(int addend)
{
    return static_cast<uint64_t>(static_cast<unsigned char>(addend)) * 0x0101010101010101ULL;
}

inline uint64_t load_le(const unsigned char* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

inline void store_le(unsigned char* p, uint64_t w)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    std::memcpy(p, &w, 8);
}

inline uint64_t load_short(const unsigned char* p, size_t t)
{
    uint64_t w = 0;
    for (size_t i = 0; i < t; ++i)
        w |= static_cast<uint64_t>(p[i]) << (8 * i);
    return w;
}

inline void store_short(unsigned char* p, size_t t, uint64_t w)
{
    for (size_t i = 0; i < t; ++i)
        p[i] = static_cast<unsigned char>(w >> (8 * i));
}

// How the state takes in a word; each is a bijection in the state and in the word.
template <absorb_kind K>
inline uint64_t absorb(uint64_t s, uint64_t w, const chain_key& k)
{
    if constexpr (K == absorb_kind::add)
        return rotl64(s + w + k.a, k.r);
    else if constexpr (K == absorb_kind::mul)
        return (s ^ w) * k.m + k.a;
    else
        return rotl64(s, k.r) ^ (w + k.a);
}

// The output of a state: xor-shift-multiply finaliser, a bijection with full avalanche.
template <bool Swap>
inline uint64_t finish(uint64_t s, const chain_key& k)
{
    s ^= s >> 32;
    s *= k.k1;
    s ^= s >> 29;
    s *= k.k2;
    s ^= s >> 32;
    return Swap ? __builtin_bswap64(s) : s;
}

// One chained pass over one block: its key and running state.
template <absorb_kind K, bool Swap>
struct chain_lane {
    static constexpr absorb_kind kind = K;
    static constexpr bool swap = Swap;
    unsigned char* b;
    chain_key k;
    uint64_t s = 0;
    void begin() { s = k.seed; }
    void word(size_t at)
    {
        s = absorb<K>(s, load_le(b + at), k);
        store_le(b + at, finish<Swap>(s, k));
    }
    void part(size_t at, size_t t)
    {
        s = absorb<K>(s, load_short(b + at, t), k);
        store_short(b + at, t, finish<Swap>(s, k));
    }
    void turn() { s = ~s; } // the backward pass goes on from the forward state
    // For the vector forms: the word absorbed, its output left to them.
    uint64_t absorb_word(size_t at)
    {
        s = absorb<K>(s, load_le(b + at), k);
        return s;
    }
};

// Below this many bytes the vector chains (their set-up) are no faster than
// the fused ones.
constexpr size_t vector_chain_floor = 128;

// Passes over distinct blocks of n bytes each, word by word side by side.
// Each chain is one long serial dependency; run together, the processor
// overlaps them, and every block gets exactly the bytes its pass alone
// gives it.
template <class... Lanes>
void chain_together_fused(size_t n, Lanes... lanes)
{
    const size_t words = n / 8, t = n % 8;
    (lanes.begin(), ...);
    for (size_t i = 0; i < words; ++i)
        (lanes.word(8 * i), ...);
    if (t) {
        (lanes.part(8 * words, t), ...);
        (lanes.turn(), ...);
        (lanes.part(8 * words, t), ...);
    } else {
        (lanes.turn(), ...);
    }
    for (size_t i = words; i-- > 0;)
        (lanes.word(8 * i), ...);
}

// A chain as the vector forms take it (step_forms::chains).
struct chain_job {
    unsigned char* b;
    chain_key k;
    absorb_kind kind;
    bool swap;
};

// The lanes are taken by value: stores through the blocks cannot alias their
// keys. Where the form in use has vector chains they run the passes (their
// finaliser in vectors beside the chains), else the fused passes run. A lone
// multiplicative chain is as fast either way (its absorb alone is its pace),
// and on short blocks the vector set-up outweighs its gain.
template <class Lane, class... More>
void chain_together(size_t n, Lane lane, More... more)
{
    constexpr bool vectors_pay = sizeof...(More) > 0 || Lane::kind != absorb_kind::mul;
    if (vectors_pay && n >= vector_chain_floor) {
        const step_forms& form = step_form();
        if (form.chains) {
            const chain_job jobs[] = {{lane.b, lane.k, Lane::kind, Lane::swap},
                                      {more.b, more.k, More::kind, More::swap}...};
            form.chains(n, jobs, 1 + static_cast<int>(sizeof...(More)));
            return;
        }
    }
    chain_together_fused(n, lane, more...);
}

template <absorb_kind K, bool Swap>
void chain_run(unsigned char* b, size_t n, const chain_key& key)
{
    chain_together(n, chain_lane<K, Swap>{b, key});
}

template <absorb_kind K>
void chain_pass(unsigned char* b, size_t n, const chain_key& k)
{
    if (k.swap_out)
        chain_run<K, true>(b, n, k);
    else
        chain_run<K, false>(b, n, k);
}
