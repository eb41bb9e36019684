#pragma once
// The additive, multiplicative and rotating mixers (mixers.h) as lanes, so
// that mixers over distinct blocks run round by round side by side (internal
// to core). A mixer is its rounds of chained passes; round i's key is round
// 0's with the seed moved i steps along the golden-ratio sequence.
#include "core/mixing/mixing_chain.h"
#include "core/mixing/mixers.h"

template <absorb_kind K, bool Swap>
struct mixer_lane {
    unsigned char* block;
    chain_key first; // round 0's key
};

// The seed of round i of a mixer whose first seed is base.
inline uint64_t round_seed(uint64_t base, int i)
{
    return base + static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ULL;
}

template <absorb_kind K, bool Swap>
chain_lane<K, Swap> lane_at_round(const mixer_lane<K, Swap>& m, int i)
{
    chain_key k = m.first;
    k.seed = round_seed(k.seed, i);
    return chain_lane<K, Swap>{m.block, k};
}

// The mixers over their blocks of n bytes (n >= 2, blocks distinct), rounds
// times (at least once): each block ends as its mixer alone leaves it.
template <class... Lanes>
void mix_together(int n, int rounds, const Lanes&... lanes)
{
    for (int i = 0; i < (rounds < 1 ? 1 : rounds); ++i)
        chain_together(static_cast<size_t>(n), lane_at_round(lanes, i)...);
}

// bytadd_a, bytmult_a and bytrot_a of mixers.h as lanes.
mixer_lane<absorb_kind::add, false> bytadd_lane(unsigned char* block, int addend, int factor);
mixer_lane<absorb_kind::mul, false> bytmult_lane(unsigned char* block, int addend, int factor);
mixer_lane<absorb_kind::rot, true> bytrot_lane(unsigned char* block, int addend);

// The first step of every mixed copy: byte 0 raised by first, then the
// running sums forward and backward with the addend.
inline void prepare_copy(unsigned char* c, int n, int first, int addend)
{
    c[0] = static_cast<unsigned char>(c[0] + first);
    run_sums_forward(c, n, addend);
    run_sums_backward(c, n, addend);
}
