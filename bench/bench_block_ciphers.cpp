// The block-mode file ciphers, file to file, beside `openssl enc` in the same
// run: "aes" on one 256 MiB file against AES-256-CBC without padding, and the
// Feistel family against bare dofeistel over the same blocks in memory.
// The files are made by the benchmark and sit in the page cache for both.
// The cipher files are flushed to disk before they are renamed into place;
// openssl's output is flushed (sync FILE) as ours is, so the ratios compare the same work.
#include "core/mixing/feistel.h"
#include "core/mixing/algo_number.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/decipher_file.h"
#include "filecipher/encipher_file.h"
#include "filecipher/modes/key_development.h"

#include "bench/file_bench_util.h"
#include "bench/round_spread.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const unsigned char key[] = "benchmark key for the block-mode file ciphers, 64 bytes long....";
const int key_len = 64;

// What the runs leave beside the input files.
const std::vector<std::string> leftovers = {"_ae", "_c3", "_lc", "_l", "_o5", "_ld", ".out", ".ossl", ".ossl.out"};

const bench_file& aes_file()
{
    static bench_file f("aes", size_t(256) << 20, leftovers);
    return f;
}

const bench_file& feistel_file()
{
    static bench_file f("feistel", size_t(16) << 20, leftovers);
    return f;
}

std::map<std::string, double> rates; // best MB/s by label (the machine may be shared)

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void record(benchmark::State& state, const std::string& label, double bytes, double seconds)
{
    const double mbs = bytes / 1e6 / seconds;
    rates[label] = std::max(rates[label], mbs);
    state.counters["MB/s"] = mbs;
    state.SetIterationTime(seconds);
}

std::string aes_hex(size_t from, size_t n)
{
    block_keys keys;
    develop_block_keys("aes", key, key_len, 8, keys);
    std::string out;
    char two[3];
    for (size_t i = from; i < from + n; ++i) {
        std::snprintf(two, sizeof two, "%02x", keys.extra[i]);
        out += two;
    }
    return out;
}

void openssl_run(benchmark::State& state, bool decrypt)
{
    const bench_file& f = aes_file();
    const std::string in = decrypt ? f.path + ".ossl" : f.path;
    const std::string out = decrypt ? f.path + ".ossl.out" : f.path + ".ossl";
    const std::string cmd = "openssl enc -aes-256-cbc -nopad " + std::string(decrypt ? "-d " : "") + "-K " +
                            aes_hex(16, 32) + " -iv " + aes_hex(0, 16) + " -in " + in + " -out " + out +
                            " && sync " + out; // ours are flushed before the rename: theirs too
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("openssl failed");
        record(state, decrypt ? "openssl -d" : "openssl", double(f.size), seconds_since(start));
    }
}

void BM_openssl_aes_256_cbc(benchmark::State& state) { openssl_run(state, false); }
void BM_openssl_aes_256_cbc_d(benchmark::State& state) { openssl_run(state, true); }

void BM_aes_encipher_file(benchmark::State& state)
{
    const bench_file& f = aes_file();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!encipher_file(f.path, key, key_len, 0, 1, 16, 1, "aes", false))
            state.SkipWithError("encipher_file failed");
        record(state, "aes", double(f.size), seconds_since(start));
    }
}

void BM_aes_decipher_file(benchmark::State& state)
{
    const bench_file& f = aes_file();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!decipher_file(0, f.path + "_ae", f.path + ".out", key, key_len, 0, 1, 16, 1, "aes", false))
            state.SkipWithError("decipher_file failed");
        record(state, "aes -d", double(f.size), seconds_since(start));
    }
}

struct feistel_case {
    const char* name;
    int h;
};
const feistel_case feistel_cases[] = {
    {"Csqdjv_3_7", 65}, {"Tolvas_lc", 480}, {"Tolvas_l", 512}, {"Tolvas_o5", 512}, {"Tolvas_ld", 480}};

// The calling thread's CPU time: on a shared machine the wall time of a
// single-threaded cipher mostly measures the other load.
double thread_cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct two_clocks {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = thread_cpu_seconds();
};

// Seconds of wall and of the thread's CPU since from.
struct timing {
    double wall = 0, cpu = 0;
};
timing record_both(benchmark::State& state, const std::string& label, double bytes, const two_clocks& from)
{
    const timing t = {seconds_since(from.wall), thread_cpu_seconds() - from.cpu};
    record(state, label, bytes, t.wall);
    rates["cpu " + label] = std::max(rates["cpu " + label], bytes / 1e6 / t.cpu);
    return t;
}

// Per name, in rounds: dofeistel alone over blocks of the same length (keys
// developed once) and the file enciphered, then dofeistel backward and the
// file deciphered; which of each pair goes first turns from round to round.
// A round's ratio is the bare time over the file's, so that the two are
// measured close together on a shared machine; each name prints the rounds'
// minimum, median and maximum.
constexpr int feistel_rounds = 11;
struct feistel_ratios {
    std::vector<double> enc, dec, cpu_enc, cpu_dec;
};
std::map<std::string, feistel_ratios> feistel_table;

void BM_feistel(benchmark::State& state)
{
    const feistel_case& c = feistel_cases[state.range(0)];
    const lock_parameters lp = lock_parameters_of(c.name);
    block_keys keys;
    develop_block_keys(c.name, key, key_len, c.h, keys);
    const bench_file& f = feistel_file();
    const size_t b = size_t(2 * c.h), blocks = f.size / b;
    std::vector<unsigned char> data(blocks * b, 0x5a);
    const unsigned algo = algo_number(c.name);
    const std::string suffix(algo_suffix(c.name).mb_str());
    const std::string cipher = f.path + suffix;
    const std::string n = c.name;
    feistel_ratios& out = feistel_table[n];
    const auto bare = [&](int direction, const std::string& label) {
        const two_clocks t;
        for (size_t i = 0; i < blocks; ++i)
            dofeistel(int(b), key_len, &data[i * b], &data[i * b], keys.k_prime.data(), direction * lp.p, lp.r,
                      c.h, keys.extra.data(), algo);
        return record_both(state, label, double(data.size()), t);
    };
    // Each file run starts on a settled disk, with no output of an earlier
    // round for it to replace: the bare runs free and flush nothing either.
    const auto enciphered = [&] {
        settle(f, suffix.c_str());
        const two_clocks t;
        if (!encipher_file(f.path, key, key_len, lp.p, lp.r, c.h, 1, c.name, false))
            state.SkipWithError("encipher_file failed");
        return record_both(state, n, double(f.size), t);
    };
    const auto deciphered = [&] {
        settle(f, ".out");
        const two_clocks t;
        if (!decipher_file(0, cipher, f.path + ".out", key, key_len, lp.p, lp.r, c.h, 1, c.name, false))
            state.SkipWithError("decipher_file failed");
        return record_both(state, n + " -d", double(f.size), t);
    };
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < feistel_rounds; ++i) {
            const bool bare_first = i % 2 == 0;
            timing bare_enc, file_enc, bare_dec, file_dec;
            if (bare_first) {
                bare_enc = bare(1, "bare " + n);
                file_enc = enciphered();
                bare_dec = bare(-1, "bare -d " + n);
                file_dec = deciphered();
            } else {
                file_enc = enciphered();
                bare_enc = bare(1, "bare " + n);
                file_dec = deciphered();
                bare_dec = bare(-1, "bare -d " + n);
            }
            // Per byte: the bare blocks are the file's whole blocks.
            const double scale = double(f.size) / double(data.size());
            out.enc.push_back(bare_enc.wall * scale / file_enc.wall);
            out.dec.push_back(bare_dec.wall * scale / file_dec.wall);
            out.cpu_enc.push_back(bare_enc.cpu * scale / file_enc.cpu);
            out.cpu_dec.push_back(bare_dec.cpu * scale / file_dec.cpu);
            total += bare_enc.wall + file_enc.wall + bare_dec.wall + file_dec.wall;
        }
        state.SetIterationTime(total);
    }
    state.counters["MB/s"] = rates["bare " + n];
    state.counters["enc MB/s"] = rates[n];
    state.counters["dec MB/s"] = rates[n + " -d"];
    state.SetLabel(c.name);
}

BENCHMARK(BM_openssl_aes_256_cbc)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_aes_encipher_file)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_openssl_aes_256_cbc_d)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_aes_decipher_file)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_feistel)->DenseRange(0, 4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto ratio = [](const std::string& a, const std::string& b) {
        return rates.count(a) && rates.count(b) && rates[b] > 0 ? rates[a] / rates[b] : 0.0;
    };
    std::printf("\nratios (MB/s over MB/s):\n");
    std::printf("  aes encipher / openssl enc         %.2f (target 0.6)\n", ratio("aes", "openssl"));
    std::printf("  aes decipher / openssl enc -d      %.2f (target 0.8)\n", ratio("aes -d", "openssl -d"));
    std::printf("\nFeistel files over bare dofeistel, %d rounds (per-round ratio min / median / max; "
                "target 0.9), and best file MB/s over openssl's:\n",
                feistel_rounds);
    for (const feistel_case& c : feistel_cases) {
        const std::string n = c.name;
        const feistel_ratios& r = feistel_table[n];
        if (r.enc.empty())
            continue;
        const round_spread e = spread_of(r.enc), d = spread_of(r.dec);
        std::printf("  %-10s h %3d  wall enc %.2f / %.2f / %.2f, dec %.2f / %.2f / %.2f; thread CPU median "
                    "enc %.2f, dec %.2f; to openssl %.3f enc, %.3f dec\n",
                    c.name, c.h, e.least, e.median, e.greatest, d.least, d.median, d.greatest,
                    spread_of(r.cpu_enc).median, spread_of(r.cpu_dec).median, ratio(n, "openssl"),
                    ratio(n + " -d", "openssl -d"));
    }
    return 0;
}
