// Throughput of the mixing family on 512-byte, 4-KiB and 64-KiB blocks,
// beside OpenSSL's SHA-512 on the same block sizes. Wall-clock time, so that
// the threaded develop is measured as its callers see it.
#include "core/mixing/develop.h"
#include "core/mixing/feistel.h"
#include "core/mixing/keyed_develop.h"
#include "core/mixing/memblo.h"
#include "core/mixing/mixers.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <openssl/evp.h>
#include <vector>

namespace {

std::vector<unsigned char> block_of(int64_t n)
{
    std::vector<unsigned char> b(static_cast<size_t>(n));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(i * 131 + 7);
    return b;
}

template <class F>
void run(benchmark::State& state, F f)
{
    std::vector<unsigned char> b = block_of(state.range(0));
    const int n = static_cast<int>(b.size());
    for (auto _ : state) {
        f(b.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

#define MIXING_BENCH(name, body)                                                      \
    void BM_##name(benchmark::State& state) { run(state, [](unsigned char* b, int n) { body; }); } \
    BENCHMARK(BM_##name)->Arg(512)->Arg(4096)->Arg(65536)->UseRealTime()

void BM_sha512(benchmark::State& state)
{
    std::vector<unsigned char> b = block_of(state.range(0));
    unsigned char out[64];
    // The digest fetched and the context made once, as a program that hashes
    // many blocks would: their set-up would be measured on the small blocks.
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA2-512", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, b.data(), b.size());
        EVP_DigestFinal_ex(ctx, out, nullptr);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_sha512)->Arg(512)->Arg(4096)->Arg(65536)->UseRealTime();

// develop_ln2_mt beside develop_ln2 on the same block in the same run:
// x_develop_ln2 is the threaded throughput over the plain one, best call of each
// (above 1 the threads win; where they would not, develop_ln2_mt runs develop_ln2).
void BM_ln2_mt(benchmark::State& state, int rounds, int copies)
{
    std::vector<unsigned char> b = block_of(state.range(0));
    const int n = static_cast<int>(b.size());
    using clock = std::chrono::steady_clock;
    auto timed = [&](bool threaded, double& best, double& sum) {
        const auto t0 = clock::now();
        if (threaded)
            develop_ln2_mt(b.data(), n, rounds, copies, 1, 1);
        else
            develop_ln2(b.data(), n, rounds, copies, 1, 1);
        benchmark::ClobberMemory();
        const double t = std::chrono::duration<double>(clock::now() - t0).count();
        best = std::min(best, t);
        sum += t;
    };
    double threaded = 1e30, plain = 1e30, threaded_sum = 0, plain_sum = 0;
    for (auto _ : state)
        timed(true, threaded, threaded_sum);
    for (int64_t i = 0; i < state.iterations(); ++i)
        timed(false, plain, plain_sum);
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["x_develop_ln2"] = plain / threaded;
    // On a loaded machine the workers wait for a processor: the mean shows it.
    state.counters["x_develop_ln2_mean"] = plain_sum / threaded_sum;
}

MIXING_BENCH(bytmix_1, {
    std::vector<unsigned char> out(static_cast<size_t>(n));
    bytmix_1(n, b, out.data());
});
MIXING_BENCH(bytmixmalloc_o_r2_p5, std::free(bytmixmalloc_o(n, b, 2, 5, n, 2)));
MIXING_BENCH(develop_b_r2, develop_b(b, n, 2));
MIXING_BENCH(develop_c_r2, develop_c(b, n, 2));
MIXING_BENCH(develop_e_r2, develop_e(b, n, 2));
MIXING_BENCH(develop_x_r2_p5, develop_x(b, n, 2, 5));
MIXING_BENCH(develop_x2_r2_p5, develop_x2(b, n, 2, 5));
MIXING_BENCH(develop_o_r2_p3_m2, develop_o(b, n, 2, 3, 2));
MIXING_BENCH(develop_l_simple_r2, develop_l_simple(b, n, 2));
MIXING_BENCH(develop_l_r3_p3, develop_l(b, n, 3, 3, 1, 1));
MIXING_BENCH(develop_ln_r3_p3, develop_ln(b, n, 3, 3, 1, 1));
MIXING_BENCH(develop_ln2_r3_c2, develop_ln2(b, n, 3, 2, 1, 1));
BENCHMARK_CAPTURE(BM_ln2_mt, r3_c2, 3, 2)->Arg(512)->Arg(4096)->Arg(65536)->Arg(262144)->UseRealTime();
MIXING_BENCH(develop_ln2_r3_c3, develop_ln2(b, n, 3, 3, 1, 1));
BENCHMARK_CAPTURE(BM_ln2_mt, r3_c3, 3, 3)->Arg(512)->Arg(4096)->Arg(65536)->Arg(262144)->UseRealTime();
MIXING_BENCH(develop_ln2_r3_c4, develop_ln2(b, n, 3, 4, 1, 1));
BENCHMARK_CAPTURE(BM_ln2_mt, r3_c4, 3, 4)->Arg(512)->Arg(4096)->Arg(65536)->Arg(262144)->UseRealTime();
MIXING_BENCH(dev_flight, dev_flight(b, n));
MIXING_BENCH(dev_flightx_a3_f3_5, dev_flightx(b, n, 3, 3.5));
MIXING_BENCH(dev_flight_w, dev_flight_w(b, n, 1));
MIXING_BENCH(dev_longblock, dev_longblock(b, n, 1));
MIXING_BENCH(k_develop_f4_t6_memblo, {
    static memblo scratch(65536, 4);
    k_develop_f4_memblo(n, b, n, b, 0, nullptr, 2, 6, &scratch);
});
MIXING_BENCH(k_develop_f4_t9_half_key, k_develop_f4(n / 2, b, 0, nullptr, n / 2, b + n / 2, 3, 9));
MIXING_BENCH(k_develop_f4_t13_half_key, k_develop_f4(n / 2, b, 0, nullptr, n / 2, b + n / 2, 2, 13));
MIXING_BENCH(dofeistel_t9_p4, {
    std::vector<unsigned char> out(static_cast<size_t>(n));
    dofeistel(n, 32, b, out.data(), b, 4, 3, n / 2, b, 9);
});

} // namespace

BENCHMARK_MAIN();
