// File hashing as the hash dialog does it, beside the command-line tools on the
// same file in the same run; the files are made by the benchmark and are in
// the page cache for every side.
//
// "sha2" and "sha4" on 1 GiB, and the dialog's default hash on 64 MiB, each in
// turn with `openssl dgst`, sha256sum / sha512sum and b2sum over five rounds
// (bench/in_turn.h), the table printed at the end. Then Skein and JH beside
// sha512sum, and the own family on 4 MiB, three passes each; their x_<tool>
// column is the hash's best pass beside the tool's best pass (throughput
// ratio, above 1 is faster than the tool).
#include "bench/in_turn.h"
#include "bench/peer_commands.h"
#include "bench/scratch_files.h"
#include "bignum/longnumber.h"
#include "core/globals.h"
#include "hashing/file_digests.h"
#include "hashing/hash_by_name.h"
#include "hashing/make_hash.h"
#include "hashing/own_hashes.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <openssl/evp.h>
#include <string>
#include <unistd.h>
#include <vector>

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

// The dialog's default hash is far slower than SHA-2: a file it takes about a second on.
const bench_file& medium()
{
    static bench_file f("quorvant-bench-medium", size_t(64) << 20);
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

double timed_tool(const char* tool)
{
    return timed_commands({{tool, large().path}});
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
        if (t <= 0)
            return -1;
        best = std::min(best, t);
    }
    return tool_best[tool] = best;
}

void BM_sha512sum(benchmark::State& state)
{
    large();
    double best = 1e30;
    for (auto _ : state) {
        const double t = timed_tool("sha512sum");
        if (t <= 0) {
            state.SkipWithError("tool failed");
            return;
        }
        best = std::min(best, t);
    }
    tool_best["sha512sum"] = std::min(best, tool_best.count("sha512sum") ? tool_best["sha512sum"] : best);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(large().size));
}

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
    if (peer) {
        const double theirs = peer_best(peer);
        if (theirs > 0)
            state.counters[std::string("x_") + peer] = theirs / best;
    }
}

// OpenSSL's SHA-256 on 64 MiB already in memory, best of three and of earlier
// calls: the machine's own ceiling for "sha2" on a file.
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

// The dialog's work for one entry: the hash of the file and its hex text
// (the small text file it then writes is left out).
double timed_entry(const bench_file& file, int entry)
{
    const auto t0 = std::chrono::steady_clock::now();
    const made_hash made = compute_file_hash(wxString::FromUTF8(file.path.c_str()), entry);
    if (!made.hashed)
        return 0;
    return seconds(std::chrono::steady_clock::now() - t0).count();
}

// A peer command over the file, when it is installed.
void add_peer(std::vector<turn_side>& sides, const bench_file& file, std::vector<std::string> argv)
{
    if (!command_available(argv[0])) {
        std::printf("(%s is not installed: left out)\n", argv[0].c_str());
        return;
    }
    std::string label;
    for (const std::string& a : argv)
        label += (label.empty() ? "" : " ") + a;
    argv.push_back(file.path);
    sides.push_back({label, [argv] { return timed_commands({argv}); }, nullptr});
}

struct entry_in_turn {
    const char* what;
    turn_result result;
    double bytes = 0;
    std::vector<turn_target> targets;
};
std::vector<entry_in_turn> in_turn_tables;

constexpr int turn_rounds = 5;

void in_turn(benchmark::State& state, const bench_file& file, int entry, const char* what,
             const std::vector<std::vector<std::string>>& peers, std::vector<turn_target> targets)
{
    gui_mode = 0;
    std::vector<turn_side> sides = {{hash_entries[entry].hash_name, [&file, entry] { return timed_entry(file, entry); }, nullptr}};
    for (const auto& p : peers)
        add_peer(sides, file, p);
    for (auto _ : state) {
        entry_in_turn t{what, run_in_turn(sides, turn_rounds), double(file.size), targets};
        if (!rounds_taken(state, t.result, t.bytes))
            return;
        in_turn_tables.push_back(std::move(t));
    }
}

void BM_sha2_in_turn(benchmark::State& state)
{
    in_turn(state, large(), 0, "\"sha2\" (SHA-256) of 1 GiB",
            {{"openssl", "dgst", "-sha256"}, {"sha256sum"}, {"b2sum"}}, {{"openssl dgst -sha256", 0.9}});
}

void BM_sha4_in_turn(benchmark::State& state)
{
    in_turn(state, large(), 1, "\"sha4\" (SHA-512) of 1 GiB",
            {{"openssl", "dgst", "-sha512"}, {"sha512sum"}, {"b2sum"}}, {{"openssl dgst -sha512", 0.9}});
}

void BM_default_hash_in_turn(benchmark::State& state)
{
    in_turn(state, medium(), default_hash_entry, "the hash dialog's default of 64 MiB",
            {{"openssl", "dgst", "-sha256"}, {"openssl", "dgst", "-sha512"}, {"sha256sum"}, {"sha512sum"}, {"b2sum"}},
            {});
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

BENCHMARK(BM_openssl_sha256_memory)->Iterations(1);
BENCHMARK(BM_sha2_in_turn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_sha4_in_turn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_default_hash_in_turn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_sha512sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(passes);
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

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!in_turn_tables.empty())
        std::printf("\nFile hashes as the hash dialog makes them, beside the tools on the same file; machine "
                    "ceiling: OpenSSL SHA-256 in memory %.0f MB/s\n",
                    openssl_sha256_memory_rate() / 1e6);
    for (const entry_in_turn& t : in_turn_tables)
        print_in_turn(t.what, t.result, t.bytes, t.targets);
    return 0;
}
