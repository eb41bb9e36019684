// Throughput of JH-512 (chosen form and each form), Skein-512, Skein-1024 and
// Threefish-512/1024 (block by block, and 1024 over many blocks at once) on a
// 64 MiB buffer, beside OpenSSL's SHA-512 measured in the same run. The
// "x_sha512" column is each throughput divided by SHA-512's.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "primitives/jh.h"
#include "primitives/skein.h"
#include "primitives/threefish.h"

namespace {

constexpr size_t buffer_size = size_t(64) << 20;

const std::vector<uint8_t>& buffer()
{
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(buffer_size);
        uint64_t v = 0x9E3779B97F4A7C15ull;
        for (auto& b : d) {
            v ^= v << 13, v ^= v >> 7, v ^= v << 17;
            b = uint8_t(v);
        }
        return d;
    }();
    return data;
}

void sha512(const uint8_t* data, size_t len, uint8_t* out)
{
    EVP_Digest(data, len, out, nullptr, EVP_sha512(), nullptr);
}

using seconds = std::chrono::duration<double>;

double timed(void (*run)())
{
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return seconds(std::chrono::steady_clock::now() - t0).count();
}

// SHA-512 bytes per second (best of five passes), timed before the others run.
double sha512_rate()
{
    static const double rate = [] {
        uint8_t out[64];
        double best = 1e30;
        for (int i = 0; i < 5; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            sha512(buffer().data(), buffer_size, out);
            benchmark::DoNotOptimize(out);
            best = std::min(best, seconds(std::chrono::steady_clock::now() - t0).count());
        }
        return double(buffer_size) / best;
    }();
    return rate;
}

// Runs one pass per iteration; the ratio to SHA-512 uses the fastest pass on
// both sides, so that load from other processes does not tilt it.
void run_passes(benchmark::State& state, void (*pass)())
{
    sha512_rate();
    double best = 1e30;
    for (auto _ : state) best = std::min(best, timed(pass));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer_size));
    state.counters["x_sha512"] = double(buffer_size) / best / sha512_rate();
}

uint8_t digest[128];

void pass_sha512()
{
    sha512(buffer().data(), buffer_size, digest);
    benchmark::DoNotOptimize(digest);
}

void pass_jh512()
{
    jh_state s;
    jh_init(&s, 512);
    jh_update(&s, buffer().data(), 8 * uint64_t(buffer_size));
    jh_final(&s, digest);
    benchmark::DoNotOptimize(digest);
}

template <unsigned size>
void pass_skein()
{
    skein_ctx c;
    skein_ctx_prepare(&c, size);
    skein_init(&c, size);
    skein_update(&c, buffer().data(), buffer_size);
    skein_final(&c, digest);
    benchmark::DoNotOptimize(digest);
}

// Every block of the buffer enciphered through the byte form.
template <unsigned size>
void pass_threefish()
{
    static std::vector<uint8_t> out(buffer_size);
    static const threefish_key key = [] {
        uint64_t k[16], tweak[2] = {1, 2};
        for (int i = 0; i < 16; ++i) k[i] = 0x0123456789ABCDEFull * uint64_t(i + 1);
        threefish_key r;
        threefish_set_key(&r, size, k, tweak);
        return r;
    }();
    const uint8_t* in = buffer().data();
    for (size_t at = 0; at < buffer_size; at += size / 8) threefish_encrypt_block_bytes(&key, in + at, &out[at]);
    benchmark::DoNotOptimize(out.data());
}

// Threefish-1024 over the whole buffer in one call, as the counter-mode
// keystream runs it (several blocks side by side where the processor can).
void pass_threefish1024_many()
{
    static std::vector<uint8_t> out(buffer_size);
    static const threefish_key key = [] {
        uint64_t k[16], tweak[2] = {1, 2};
        for (int i = 0; i < 16; ++i) k[i] = 0x0123456789ABCDEFull * uint64_t(i + 1);
        threefish_key r;
        threefish_set_key(&r, 1024, k, tweak);
        return r;
    }();
    threefish_encrypt_1024_blocks(&key, buffer().data(), out.data(), buffer_size / 128);
    benchmark::DoNotOptimize(out.data());
}

// JH-512 on one form of E8 (0 portable, 1 SSE2, 2 AVX-512VL, 3 with GFNI, 4 with
// VBMI); skipped where this build or processor lacks it. The fastest is chosen again after.
void bm_jh512_form(benchmark::State& state)
{
    const jh_form forms[] = {jh_form::portable, jh_form::sse2, jh_form::avx512, jh_form::avx512_gfni,
                             jh_form::avx512_vbmi};
    if (!jh_use_form(forms[state.range(0)])) {
        state.SkipWithError("form not in this build or processor");
        return;
    }
    run_passes(state, pass_jh512);
    jh_use_fastest_form();
}

void bm_sha512(benchmark::State& state) { run_passes(state, pass_sha512); }
void bm_jh512(benchmark::State& state) { run_passes(state, pass_jh512); }
void bm_skein512(benchmark::State& state) { run_passes(state, pass_skein<512>); }
void bm_skein1024(benchmark::State& state) { run_passes(state, pass_skein<1024>); }
void bm_threefish512(benchmark::State& state) { run_passes(state, pass_threefish<512>); }
void bm_threefish1024(benchmark::State& state) { run_passes(state, pass_threefish<1024>); }
void bm_threefish1024_many(benchmark::State& state) { run_passes(state, pass_threefish1024_many); }

} // namespace

BENCHMARK(bm_sha512)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(bm_jh512)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(bm_jh512_form)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(bm_skein512)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(bm_skein1024)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(bm_threefish512)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(bm_threefish1024)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(bm_threefish1024_many)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
