// File hashing beside the command-line tools on the same 1 GiB file in the same
// run; the file is made by the benchmark and is in the page cache for both.
// The own family is measured on 4 MiB.
#include "bignum/longnumber.h"
#include "core/gui_mode.h"
#include "hashing/file_digests.h"
#include "hashing/hash_by_name.h"
#include "hashing/own_hashes.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct bench_file {
    std::string path;
    size_t size;
    bench_file(const char* name, size_t n) : size(n)
    {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp ? tmp : "/tmp") + "/" + name + "-" + std::to_string(getpid());
        std::vector<unsigned char> block(1 << 20);
        uint32_t x = 2463534242u;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        for (size_t done = 0; f && done < n; done += block.size()) {
            for (auto& b : block) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = static_cast<unsigned char>(x);
            }
            std::fwrite(block.data(), 1, std::min(block.size(), n - done), f);
        }
        if (f)
            std::fclose(f);
    }
    ~bench_file() { std::remove(path.c_str()); }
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

void run_tool(benchmark::State& state, const char* tool)
{
    const std::string cmd = std::string(tool) + " " + large().path + " > /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("tool failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(large().size));
}

void BM_sha256sum(benchmark::State& state) { run_tool(state, "sha256sum"); }
void BM_sha512sum(benchmark::State& state) { run_tool(state, "sha512sum"); }

template <typename Fn>
void run_hash(benchmark::State& state, const bench_file& file, Fn fn)
{
    gui_mode = 0;
    for (auto _ : state) {
        longnumber out(8);
        if (!fn(out, file.path))
            state.SkipWithError("hash failed");
        benchmark::DoNotOptimize(out.digits);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}

void BM_sha2(benchmark::State& state)
{
    run_hash(state, large(), [](longnumber& o, const std::string& p) { return sha2_file_to_lonu(o, p, 256, false, 0); });
}
void BM_sha4(benchmark::State& state)
{
    run_hash(state, large(), [](longnumber& o, const std::string& p) { return sha2_file_to_lonu(o, p, 512, false, 0); });
}
void BM_skein(benchmark::State& state)
{
    run_hash(state, large(), [](longnumber& o, const std::string& p) { return skein_file_to_lonu(o, p, false, 0); });
}
void BM_JH(benchmark::State& state)
{
    run_hash(state, large(), [](longnumber& o, const std::string& p) { return jh_file_to_lonu(o, p, 512, false, 0); });
}

void BM_own(benchmark::State& state, bool (*fn)(longnumber&, const wxString&, uint32_t, bool, uint32_t),
            uint32_t length)
{
    run_hash(state, small(), [=](longnumber& o, const std::string& p) { return fn(o, p, length, false, 0); });
}

void BM_family(benchmark::State& state, const char* name, int b)
{
    run_hash(state, small(), [=](longnumber& o, const std::string& p) { return get_lonu_hash(o, p, b, name, false, 0); });
}

} // namespace

BENCHMARK(BM_sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_sha2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_sha512sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_sha4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_skein)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JH)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_own, Csqdjv_3_7, hash_file_csqdjv_3_7, 128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_own, Tolvas_3, hash_file_tolvas_3, 128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_own, Tolvas_4, hash_file_tolvas_4, 256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_own, Tolvas_5, hash_file_tolvas_5, 256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_family, Tolvas_lb, "Tolvas_lb", 512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_family, Tolvas_lc, "Tolvas_lc", 512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_family, Tolvas_o2, "Tolvas_o2", 256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_family, Tolvas_c, "Tolvas_c", 512)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
