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

namespace {

template <absorb_kind K>
void fused_alone(size_t n, const chain_job& j)
{
    if (j.swap)
        chain_together_fused(n, chain_lane<K, true>{j.b, j.k});
    else
        chain_together_fused(n, chain_lane<K, false>{j.b, j.k});
}

// The pass of one job alone, fused: what every form must give each block.
void reference_pass(size_t n, const chain_job& j)
{
    if (j.kind == absorb_kind::add)
        fused_alone<absorb_kind::add>(n, j);
    else if (j.kind == absorb_kind::mul)
        fused_alone<absorb_kind::mul>(n, j);
    else
        fused_alone<absorb_kind::rot>(n, j);
}

} // namespace

TEST_P(step_form_test, vector_chains_match_fused_ones)
{
    // The kinds and output orders the family runs together (up to three
    // mixed, four of one kind), and others that go one chain at a time: five
    // chains, four mixed, and byte orders the family never pairs with a kind.
    const step_forms& f = *GetParam().form;
    ASSERT_NE(f.chains, nullptr);
    using K = absorb_kind;
    const std::vector<std::vector<std::pair<K, bool>>> sets = {
        {{K::add, false}}, {{K::mul, false}}, {{K::rot, true}}, {{K::add, true}}, {{K::rot, false}},
        {{K::add, false}, {K::mul, false}}, {{K::rot, true}, {K::add, false}}, {{K::mul, false}, {K::rot, true}},
        {{K::add, false}, {K::mul, false}, {K::mul, false}}, {{K::add, false}, {K::mul, false}, {K::rot, true}},
        {{K::rot, true}, {K::rot, true}, {K::rot, true}},
        {{K::add, false}, {K::add, false}, {K::add, false}, {K::add, false}},
        {{K::mul, false}, {K::mul, false}, {K::mul, false}, {K::mul, false}},
        {{K::add, false}, {K::mul, false}, {K::rot, true}, {K::add, false}},
        {{K::mul, false}, {K::mul, true}, {K::rot, true}},
        {{K::add, false}, {K::add, false}, {K::mul, false}, {K::mul, false}, {K::rot, true}},
    };
    std::mt19937_64 random(9);
    for (size_t n : lengths()) {
        if (n > 1100 && n < 65536)
            continue;
        for (const auto& set : sets) {
            std::vector<bytes> got, want;
            std::vector<chain_job> jobs;
            for (size_t i = 0; i < set.size(); ++i) {
                got.push_back(pattern(n, static_cast<uint32_t>(n + i)));
                want.push_back(got.back());
                const chain_key k{random(), random() | 1, random(), random() | 1, random() | 1,
                                  static_cast<unsigned>(1 + random() % 63), set[i].second};
                jobs.push_back({nullptr, k, set[i].first, set[i].second});
            }
            for (size_t i = 0; i < set.size(); ++i) {
                chain_job j = jobs[i];
                j.b = want[i].data();
                reference_pass(n, j);
                jobs[i].b = got[i].data();
            }
            f.chains(n, jobs.data(), static_cast<int>(jobs.size()));
            for (size_t i = 0; i < set.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << n << " bytes, " << set.size() << " chains, chain " << i;
        }
    }
}
