// File hashing beside the command-line tools on the same 1 GiB file in the same
// run; the file is made by the benchmark and is in the page cache for both.
// The own family is measured on 4 MiB. Each tool and hash runs three passes;
// the x_<tool> column is the hash's best pass beside the tool's best pass
// (throughput ratio, above 1 is faster than the tool).
#include "bench/scratch_files.h"
#include "bignum/longnumber.h"
#include "core/globals.h"
#include "hashing/file_digests.h"
#include "hashing/hash_by_name.h"
#include "hashing/own_hashes.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mbedtls/sha256.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int passes = 3;

struct bench_file {
    std::string path;
    size_t size;
    bench_file(const char* name, size_t n) : size(n)
    {
        scratch_files::remove_stale(name);
        path = scratch_files::add(name);
        std::vector<unsigned char> block(1 << 20);
        uint32_t x = 2463534242u;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f != nullptr;
        for (size_t done = 0; ok && done < n; done += block.size()) {
            for (auto& b : block) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = static_cast<unsigned char>(x);
            }
            const size_t part = std::min(block.size(), n - done);
            ok = std::fwrite(block.data(), 1, part, f) == part;
        }
        if (f && std::fclose(f) != 0)
            ok = false;
        if (!ok) {
            std::perror(path.c_str());
            std::exit(1); // the scratch file goes at exit
        }
    }
};

const bench_file& large()
{
    static bench_file f("quorvant-bench-large", size_t(1) << 30);
    return f;
}

const bench_file& small()
{
    static bench_file f("quorvant-bench-small", size_t(4) << 20);
    return f;
}

using seconds = std::chrono::duration<double>;

// Shortest pass of each tool so far, for the ratios.
std::map<std::string, double> tool_best;

// The tool over the large file, without a shell; false when it fails.
bool run_tool_once(const char* tool)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string path = large().path;
    char* argv[] = {const_cast<char*>(tool), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, tool, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double timed_tool(const char* tool)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!run_tool_once(tool))
        return -1;
    return seconds(std::chrono::steady_clock::now() - t0).count();
}

// The tool's best pass, measured here when its own benchmark has not run (filtered out).
double peer_best(const char* tool)
{
    auto it = tool_best.find(tool);
    if (it != tool_best.end())
        return it->second;
    double best = 1e30;
    for (int i = 0; i < passes; ++i) {
        const double t = timed_tool(tool);
        if (t < 0)
            return -1;
        best = std::min(best, t);
    }
    return tool_best[tool] = best;
}

void run_tool(benchmark::State& state, const char* tool)
{
    large();
    double best = 1e30;
    for (auto _ : state) {
        const double t = timed_tool(tool);
        if (t < 0) {
            state.SkipWithError("tool failed");
            return;
        }
        best = std::min(best, t);
    }
    tool_best[tool] = std::min(best, tool_best.count(tool) ? tool_best[tool] : best);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(large().size));
}

void BM_sha256sum(benchmark::State& state) { run_tool(state, "sha256sum"); }
void BM_sha512sum(benchmark::State& state) { run_tool(state, "sha512sum"); }

// The shortest pass of the last run_hash.
double best_pass = 0;

// peer: the tool this hash is set beside (large file only), or null.
template <typename Fn>
void run_hash(benchmark::State& state, const bench_file& file, const char* peer, Fn fn)
{
    gui_mode = 0;
    double best = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        longnumber out(8);
        if (!fn(out, file.path)) {
            state.SkipWithError("hash failed");
            return;
        }
        benchmark::DoNotOptimize(out.digits);
        best = std::min(best, seconds(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
    best_pass = best;
    if (peer) {
        const double theirs = peer_best(peer);
        if (theirs > 0)
            state.counters[std::string("x_") + peer] = theirs / best;
    }
}

// mbed TLS SHA-256 on 64 MiB already in memory, best of three (and of earlier
// calls): what "sha2" on a file can reach.
double mbedtls_sha256_memory_rate()
{
    static double rate = 0;
    std::vector<unsigned char> data(size_t(64) << 20, 0x5a);
    unsigned char out[32];
    double best = 1e30;
    for (int i = 0; i < passes; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        mbedtls_sha256_ret(data.data(), data.size(), out, 0);
        benchmark::DoNotOptimize(out);
        best = std::min(best, seconds(std::chrono::steady_clock::now() - t0).count());
    }
    // The best of every call: a busy machine slows some passes down.
    return rate = std::max(rate, double(data.size()) / best);
}

// OpenSSL's SHA-256 on the same bytes: the machine's own ceiling (it takes the
// processor's SHA instructions where there are any, mbed TLS 2.28 does not).
double openssl_sha256_memory_rate()
{
    static double rate = 0;
    std::vector<unsigned char> data(size_t(64) << 20, 0x5a);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    double best = 1e30;
    for (int i = 0; i < passes; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(out);
        best = std::min(best, seconds(std::chrono::steady_clock::now() - t0).count());
    }
    return rate = std::max(rate, double(data.size()) / best);
}

void BM_openssl_sha256_memory(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(openssl_sha256_memory_rate());
    state.counters["memory_bytes_per_second"] =
        benchmark::Counter(openssl_sha256_memory_rate(), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void BM_mbedtls_sha256_memory(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(mbedtls_sha256_memory_rate());
    state.counters["memory_bytes_per_second"] =
        benchmark::Counter(mbedtls_sha256_memory_rate(), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

// x_mbedtls_memory: the file hash beside mbed TLS's in-memory rate. Near 1,
// the file is hashed as fast as mbed TLS's SHA-256 can go, and that is the
// limit beside sha256sum, not the reading.
void BM_sha2(benchmark::State& state)
{
    mbedtls_sha256_memory_rate();
    run_hash(state, large(), "sha256sum", [](longnumber& o, const std::string& p) { return sha2_file_to_lonu(o, p, 256, false, 0); });
    const double memory = mbedtls_sha256_memory_rate();
    if (best_pass > 0) {
        const double file_rate = double(large().size) / best_pass;
        state.counters["x_mbedtls_memory"] = file_rate / memory;
        // Beside it the machine's ceiling, so that the real limit stays in view.
        const double machine = openssl_sha256_memory_rate();
        state.counters["x_machine_memory"] = file_rate / machine;
        char label[120];
        std::snprintf(label, sizeof label, "%smachine limit (OpenSSL SHA-256 in memory) %.0f MB/s",
                      file_rate >= 0.9 * memory ? "limit: mbed TLS SHA-256; " : "", machine / 1e6);
        state.SetLabel(label);
    }
}
void BM_sha4(benchmark::State& state)
{
    run_hash(state, large(), "sha512sum", [](longnumber& o, const std::string& p) { return sha2_file_to_lonu(o, p, 512, false, 0); });
}
void BM_skein(benchmark::State& state)
{
    run_hash(state, large(), "sha512sum", [](longnumber& o, const std::string& p) { return skein_file_to_lonu(o, p, false, 0); });
}
void BM_JH(benchmark::State& state)
{
    run_hash(state, large(), "sha512sum", [](longnumber& o, const std::string& p) { return jh_file_to_lonu(o, p, 512, false, 0); });
}

void BM_own(benchmark::State& state, bool (*fn)(longnumber&, const wxString&, uint32_t, bool, uint32_t),
            uint32_t length)
{
    run_hash(state, small(), nullptr, [=](longnumber& o, const std::string& p) { return fn(o, p, length, false, 0); });
}

void BM_family(benchmark::State& state, const char* name, int b)
{
    run_hash(state, small(), nullptr, [=](longnumber& o, const std::string& p) { return get_lonu_hash(o, p, b, name, false, 0); });
}

} // namespace

BENCHMARK(BM_sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK(BM_mbedtls_sha256_memory)->Iterations(1);
BENCHMARK(BM_openssl_sha256_memory)->Iterations(1);
BENCHMARK(BM_sha2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK(BM_sha512sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK(BM_sha4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK(BM_skein)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK(BM_JH)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK_CAPTURE(BM_own, Csqdjv_3_7, hash_file_csqdjv_3_7, 128)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK_CAPTURE(BM_own, Tolvas_3, hash_file_tolvas_3, 128)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK_CAPTURE(BM_own, Tolvas_4, hash_file_tolvas_4, 256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK_CAPTURE(BM_own, Tolvas_5, hash_file_tolvas_5, 256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK_CAPTURE(BM_family, Tolvas_lb, "Tolvas_lb", 512)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK_CAPTURE(BM_family, Tolvas_lc, "Tolvas_lc", 512)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK_CAPTURE(BM_family, Tolvas_o2, "Tolvas_o2", 256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
BENCHMARK_CAPTURE(BM_family, Tolvas_c, "Tolvas_c", 512)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);

BENCHMARK_MAIN();
