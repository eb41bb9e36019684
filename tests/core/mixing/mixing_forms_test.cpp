// The vector forms of the inner steps against the narrow form, byte for byte:
// the native forms where this processor has them, and the same source built
// against SIMDE (simde_steps), which runs on any processor, so that the
// 512-bit code is checked here even where it cannot run natively.
#include "core/mixing/mixing_chain.h"
#include "core/mixing/step_forms.h"
#include "tests/core/mixing/mixing_cases.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Every length up to 4096 and a few large ones, odd ones among them.
std::vector<size_t> lengths()
{
    std::vector<size_t> n;
    for (size_t i = 0; i <= 4096; ++i)
        n.push_back(i);
    for (size_t big : {size_t(65536), size_t(65536 + 13), size_t(1) << 20, (size_t(1) << 20) + 63})
        n.push_back(big);
    return n;
}

// The vector forms only: the narrow one is what they are checked against.
class step_form_test : public ::testing::TestWithParam<named_form> {};

std::vector<named_form> vector_forms()
{
    std::vector<named_form> v;
    for (const named_form& f : every_step_form())
        if (f.form != &narrow_steps())
            v.push_back(f);
    return v;
}

INSTANTIATE_TEST_SUITE_P(forms, step_form_test, ::testing::ValuesIn(vector_forms()),
                         [](const ::testing::TestParamInfo<named_form>& info) { return info.param.name; });

} // namespace

TEST(step_forms, simde_forms_are_there_and_the_widest_native_form_is_in_use)
{
    ASSERT_NE(simde_steps::avx2_form(), nullptr);
    ASSERT_NE(simde_steps::avx512_form(), nullptr);
    const step_forms* widest = native_steps::avx512_form() ? native_steps::avx512_form()
                               : native_steps::avx2_form() ? native_steps::avx2_form()
                                                           : &narrow_steps();
    EXPECT_EQ(&step_form(), widest) << step_form().name;
    // use_step_form swaps and restores.
    EXPECT_EQ(use_step_form(&narrow_steps()), widest);
    EXPECT_EQ(&step_form(), &narrow_steps());
    EXPECT_EQ(use_step_form(nullptr), &narrow_steps());
    EXPECT_EQ(&step_form(), widest);
}

TEST_P(step_form_test, running_sums_and_xor_match_the_narrow_form)
{
    const step_forms& f = *GetParam().form;
    std::mt19937 random(7);
    for (size_t n : lengths()) {
        const bytes in = pattern(n, static_cast<uint32_t>(n + 11));
        const bytes other = pattern(n, static_cast<uint32_t>(n + 12));
        const int addend = static_cast<int>(random() % 512) - 256;
        const int len = static_cast<int>(n);
        bytes want = in, got = in;
        run_sums_forward_narrow(want.data(), len, addend);
        f.sums_forward(got.data(), len, addend);
        ASSERT_EQ(got, want) << "forward, " << n << " bytes, addend " << addend;
        want = in;
        got = in;
        run_sums_backward_narrow(want.data(), len, addend);
        f.sums_backward(got.data(), len, addend);
        ASSERT_EQ(got, want) << "backward, " << n << " bytes, addend " << addend;
        want = in;
        got = in;
        xor_into_narrow(want.data(), other.data(), n);
        f.xor_into(got.data(), other.data(), n);
        ASSERT_EQ(got, want) << "xor_into, " << n << " bytes";
    }
}

TEST_P(step_form_test, finish_words_matches_the_narrow_form)
{
    const step_forms& f = *GetParam().form;
    std::mt19937_64 random(8);
    for (size_t n : lengths()) {
        // The words in a block of n bytes, plus a byte past them that must stay.
        const size_t words = n / 8;
        const bytes in = pattern(8 * words + 1, static_cast<uint32_t>(n + 13));
        const uint64_t k1 = random() | 1, k2 = random() | 1;
        for (bool swap : {false, true}) {
            bytes want = in, got = in;
            finish_words_narrow(want.data(), words, k1, k2, swap);
            f.finish_words(got.data(), words, k1, k2, swap);
            ASSERT_EQ(got, want) << words << " words, swap " << swap;
        }
    }
}

TEST_P(step_form_test, split_chains_match_fused_ones)
{
    // The chains with their finaliser left to the form, three side by side
    // and one alone, against the fused chains: every kind and output order.
    const step_forms& f = *GetParam().form;
    const chain_key add_key{0x1234, 0, 0x0707070707070707ULL, 0xD6E8FEB86659FD93ULL, 0xA0761D6478BD642FULL, 23, false};
    const chain_key mul_key{0x5678, 0xE7037ED1A0B428DBULL, 3, 0x8EBC6AF09C88C6E3ULL, 0x589965CC75374CC3ULL, 0, false};
    const chain_key rot_key{0x9ABC, 0, 5, 0x1D8E4E27C47D124FULL, 0x9E3779B97F4A7C15ULL, 41, true};
    for (size_t n : lengths()) {
        if (n < 2 || (n > 1100 && n < 65536))
            continue;
        const bytes in_a = pattern(n, 1), in_m = pattern(n, 2), in_r = pattern(n, 3);
        bytes fa = in_a, fm = in_m, fr = in_r, sa = in_a, sm = in_m, sr = in_r;
        chain_together_fused(n, chain_lane<absorb_kind::add, false>{fa.data(), add_key},
                             chain_lane<absorb_kind::mul, false>{fm.data(), mul_key},
                             chain_lane<absorb_kind::rot, true>{fr.data(), rot_key});
        chain_together_split(f.finish_words, n, chain_lane<absorb_kind::add, false>{sa.data(), add_key},
                             chain_lane<absorb_kind::mul, false>{sm.data(), mul_key},
                             chain_lane<absorb_kind::rot, true>{sr.data(), rot_key});
        ASSERT_EQ(sa, fa) << "add, " << n << " bytes";
        ASSERT_EQ(sm, fm) << "mul, " << n << " bytes";
        ASSERT_EQ(sr, fr) << "rot, " << n << " bytes";
        bytes lone = in_r, lone_fused = in_r;
        chain_together_fused(n, chain_lane<absorb_kind::rot, true>{lone_fused.data(), rot_key});
        chain_together_split(f.finish_words, n, chain_lane<absorb_kind::rot, true>{lone.data(), rot_key});
        ASSERT_EQ(lone, lone_fused) << "rot alone, " << n << " bytes";
    }
}
