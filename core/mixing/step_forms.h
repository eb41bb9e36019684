#pragma once
// The forms of the mixing family's inner steps (internal to core): the
// running sums, xor_into and the chain finaliser over whole words. The narrow
// form is plain code for any processor; the vector forms (wide_steps.cpp)
// do the same with 256-bit (AVX2) or 512-bit (AVX-512) vectors. Every form
// gives the same bytes; the transforms call whichever step_form() names.
#include <atomic>
#include <cstddef>
#include <cstdint>

struct chain_job;

struct step_forms {
    const char* name;
    // The running sums of mixers.h over the n bytes of block (nothing for n < 2).
    void (*sums_forward)(unsigned char* block, int n, int addend);
    void (*sums_backward)(unsigned char* block, int n, int addend);
    // dst ^= src over n bytes.
    void (*xor_into)(unsigned char* dst, const unsigned char* src, size_t n);
    // The chain finaliser (mixing_chain.h) over whole words in place:
    // word i := finish(word i) with multipliers k1, k2, byte-reversed when swap.
    void (*finish_words)(unsigned char* b, size_t words, uint64_t k1, uint64_t k2, bool swap);
    // The count chained passes of mixing_chain.h over distinct blocks of n
    // bytes side by side, as chain_together_fused gives them; null where
    // the fused passes are as fast (the narrow form).
    void (*chains)(size_t n, const chain_job* jobs, int count);
};

// The narrow form (mixers.cpp): always there.
const step_forms& narrow_steps();
void run_sums_forward_narrow(unsigned char* block, int n, int addend);
void run_sums_backward_narrow(unsigned char* block, int n, int addend);
void xor_into_narrow(unsigned char* dst, const unsigned char* src, size_t n);
void finish_words_narrow(unsigned char* b, size_t words, uint64_t k1, uint64_t k2, bool swap);

// The vector forms as built from wide_steps.cpp. Each is null unless this
// build holds it and this processor runs it (and the system saves its
// registers), so what they return can always be called.
namespace native_steps {
const step_forms* avx512_form();
const step_forms* avx2_form();
} // namespace native_steps

// The same source built once more against portable implementations of the
// intrinsics (SIMDE), into the tests only: both forms, callable on any
// processor, so that the tests run the vector code everywhere.
namespace simde_steps {
const step_forms* avx512_form();
const step_forms* avx2_form();
} // namespace simde_steps

// The form in use: the widest vector form this processor runs, else the
// narrow one. use_step_form installs another (for the tests and the
// benchmarks; null restores the widest) and returns the one it replaces;
// call it only while no transform runs.
std::atomic<const step_forms*>& step_form_slot();
inline const step_forms& step_form()
{
    return *step_form_slot().load(std::memory_order_relaxed);
}
const step_forms* use_step_form(const step_forms* form);
