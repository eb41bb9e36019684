// The stream file ciphers, file to file on one large file, beside
// `openssl enc -aes-256-ctr` on the same file in the same run; the ratios
// (each rate the best of three rounds) and the targets are printed at the
// end. QUORVANT_BENCH_MIB sets the file size (default 256).
#include "core/gui_mode.h"
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/cntmode.h"
#include "filecipher/modes/cntmode_workers.h"
#include "filecipher/modes/threefish_file.h"
#include "bench/file_bench_util.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <wx/init.h>

namespace {

// Runs the stream cipher configurations over one large file in both directions, runs openssl enc
// over the same file, and prints the rates and their ratios as a table. main gets the folder and
// the size from start_file_bench, writes the plain file and registers the benchmarks at run time
// from the configs table. label builds their names, and print_ratios calls it again to find the
// rates. Enciphering is registered ahead of deciphering, which reads its output; if a filter
// leaves the first out, the deciphering benchmark makes the input itself.
std::string folder;
std::string plain_path;
size_t file_bytes = 0;
const std::string key = "benchmark key, 32 bytes or so!!";
// Points into key's own buffer, so key must be defined above it and must not change.
const unsigned char* k = reinterpret_cast<const unsigned char*>(key.data());

// The suffix is what enciphering adds to the plain path: _1c gives bench.plain_1c. The threaded
// and plain rows of a cipher share it, and so use the same cipher file name.
struct config {
    const char* name;
    const char* suffix;
    int h, r;
    bool threaded;
};
// (h, r) as the enciphering callers pass them.
const config configs[] = {
    {"F_cnt_1c", "_1c", 480, 3, true}, {"F_cnt_1c", "_1c", 480, 3, false},
    {"F_cnt_1d", "_1d", 480, 3, true}, {"F_cnt_1d", "_1d", 480, 3, false},
    {"G_wrb_8y", "_1b", 480, 3, true}, {"G_wrb_8y", "_1b", 480, 3, false},
    {"flight", "_fl", 480, 1, true},   {"flight", "_fl", 480, 1, false},
    {"flightx", "_fx", 480, 1, true},  {"flightx", "_fx", 480, 1, false},
    {"threefish", "_tf", 128, 0, false}, {"chimera", "_ff", 512, 1, false},
};

// For example encipher/F_cnt_1c/threaded. The same text registers a benchmark and finds its rate
// later, so a change here reaches both.
std::string label(const config& c, const char* what)
{
    return std::string(what) + "/" + c.name + (c.threaded ? "/threaded" : "/plain");
}

void make_plain()
{
    plain_path = folder + "/bench.plain";
    write_pattern_file(plain_path, file_bytes);
}

bool encipher(const config& c)
{
    // Enciphering with workers is what encipher_file_cntmode_mt does; the
    // plain rate of the F_cnt names is the reader's (their writer always threads).
    if (c.threaded)
        return encipher_file_cntmode_mt(plain_path, k, int(key.size()), c.r, c.h, 2, c.name, false);
    // threefish and chimera come this way too, chosen by the name passed on; only deciphering has
    // separate functions for them.
    return encipher_file_cntmode(plain_path, k, int(key.size()), c.r, c.h, 2, c.name, false);
}

bool decipher(const config& c)
{
    const std::string cipher = plain_path + c.suffix;
    const std::string out = folder + "/bench.out";
    // These two names are tested before the threaded flag, since each has its own deciphering
    // function.
    if (std::string(c.name) == "chimera")
        return decipher_tolvafishfish_to(0, cipher, out, k, int(key.size()), c.r, c.h, 2, c.name, false);
    if (std::string(c.name) == "threefish")
        return threefish_decipher_file_to(0, cipher, out, k, int(key.size()), c.r, c.h, 2, c.name, false);
    if (c.threaded)
        return decipher_file_cntmode_mt(0, cipher, out, k, int(key.size()), c.r, c.h, 2, c.name, false);
    return decipher_file_cntmode_to(0, cipher, out, k, int(key.size()), c.r, c.h, 2, c.name, false);
}

void bm_encipher(benchmark::State& state, config c)
{
    // Timing these would show a threaded rate under a plain label.
    if (!c.threaded && (std::string(c.name) == "F_cnt_1c" || std::string(c.name) == "F_cnt_1d")) {
        state.SkipWithError("always threaded");
        return;
    }
    // Every run writes a new file, as openssl does: replacing one costs its release.
    std::filesystem::remove(plain_path + c.suffix);
    for (auto _ : state)
        if (!encipher(c))
            state.SkipWithError("encipher failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

void bm_decipher(benchmark::State& state, config c)
{
    // Nothing is written if the cipher file is already there. Otherwise the writer with workers is
    // tried first, and the other one only if that fails. This happens before the loop and is not
    // timed.
    if (!std::filesystem::exists(plain_path + c.suffix) && !encipher_file_cntmode_mt(plain_path, k, int(key.size()), c.r, c.h, 2, c.name, false) &&
        !encipher_file_cntmode(plain_path, k, int(key.size()), c.r, c.h, 2, c.name, false)) {
        state.SkipWithError("no cipher file");
        return;
    }
    std::filesystem::remove(folder + "/bench.out");
    for (auto _ : state)
        if (!decipher(c))
            state.SkipWithError("decipher failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

// openssl takes both values in hexadecimal: 64 digits for the 32-byte key and 32 digits for the
// 16-byte starting counter block. Both directions must use the same pair.
const char* openssl_key = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const char* openssl_iv = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

void bm_openssl(benchmark::State& state, bool enciphering)
{
    const std::string in = enciphering ? plain_path : folder + "/bench.aes";
    const std::string out = enciphering ? folder + "/bench.aes" : folder + "/bench.out";
    // The quotes keep a path with spaces in one piece, and sync runs only if openssl succeeded.
    // Each pass also pays for starting a shell and two programs, which weighs less the larger the
    // file is.
    const std::string cmd = std::string("openssl enc ") + (enciphering ? "-e" : "-d") +
                            " -aes-256-ctr -K " + openssl_key + " -iv " + openssl_iv + " -in '" + in + "' -out '" +
                            out + "' && sync '" + out + "'"; // flushed as ours are
    // Makes the cipher file when the enciphering benchmark has not run, outside the timed loop.
    if (!enciphering && !std::filesystem::exists(in))
        std::system(("openssl enc -e -aes-256-ctr -K " + std::string(openssl_key) + " -iv " + openssl_iv + " -in '" +
                     plain_path + "' -out '" + in + "'")
                        .c_str());
    std::filesystem::remove(out);
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("openssl failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

// The keystream alone, in memory: what the workers add without the files.
void bm_keystream(benchmark::State& state, unsigned number, bool threaded)
{
    const int h = 480;
    // 2048 blocks of 480 bytes make 983,040 bytes for each pass.
    const size_t blocks = 2048;
    std::vector<unsigned char> out(blocks * size_t(h));
    stream_counter counter{size_t(h)};
    for (auto _ : state) {
        if (threaded) {
            // The workers are created anew in each pass, so starting and stopping them counts in
            // the threaded rate.
            cntmode_workers workers(counter, h, k, int(key.size()), 3, number);
            if (!workers.start() || !workers.begin(blocks, out.data()) || !workers.end())
                state.SkipWithError("keystream failed");
        } else {
            for (size_t b = 0; b < blocks; ++b) {
                // Block b goes to offset b * h, so block 1 starts at byte 480. The counter moves
                // on after each block, so that the next one gets a different input.
                if (!cntmode_keystream(counter, h, k, int(key.size()), 3, number, out.data() + b * size_t(h)))
                    state.SkipWithError("keystream failed");
                counter.increment();
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

// A target is a share of openssl's rate for the same direction: 0.3 asks for 30 percent of it.
double target_of(const config& c)
{
    const std::string n = c.name;
    if (n == "F_cnt_1c" || n == "G_wrb_8y")
        return 0.3;
    if (n == "F_cnt_1d")
        return 0.2;
    if (n == "flight" || n == "flightx")
        return 0.5;
    if (n == "threefish")
        return 0.4;
    // Of the names in configs, only chimera reaches this line.
    return 0.25;
}

void print_ratios(const ratio_reporter& rep)
{
    // Rates are in bytes per second; the division by 1e6 when printing gives decimal megabytes.
    const double ossl_e = rep.rate("openssl/encipher");
    const double ossl_d = rep.rate("openssl/decipher");
    std::printf("\neach rate the best of three rounds");
    std::printf("\n%-28s %10s %10s %8s %8s %7s %s\n", "file to file, MB/s", "encipher", "decipher", "enc/ossl",
                "dec/ossl", "target", "vs plain (dec)");
    std::printf("%-28s %10.1f %10.1f\n", "openssl enc -aes-256-ctr", ossl_e / 1e6, ossl_d / 1e6);
    for (const config& c : configs) {
        const double ev = rep.rate(label(c, "encipher")), dv = rep.rate(label(c, "decipher"));
        std::string vs;
        if (c.threaded) {
            // A copy with the flag cleared yields the label of the plain row of the same cipher.
            // 900 MB/s against 300 prints 3.00x; the 3x in brackets is fixed text, the goal.
            config p = c;
            p.threaded = false;
            const auto pd = rep.rates.find(label(p, "decipher"));
            if (pd != rep.rates.end() && pd->second > 0) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.2fx (3x)", dv / pd->second);
                vs = buf;
            }
        }
        // A ratio is printed as 0 when there is no openssl rate to divide by, as under a filter.
        std::printf("%-28s %10.1f %10.1f %8.2f %8.2f %7.2f %s\n",
                    (std::string(c.name) + (c.threaded ? " threaded" : " plain")).c_str(), ev / 1e6, dv / 1e6,
                    ossl_e > 0 ? ev / ossl_e : 0, ossl_d > 0 ? dv / ossl_d : 0, target_of(c), vs.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Fills folder and file_bytes, both of which make_plain needs.
    if (!start_file_bench(&argc, argv, "filecipher", folder, file_bytes))
        return 1;
    make_plain();
    const int rounds = 3;
    // Each repetition calls the function afresh, so the old output is removed before every timed
    // pass. Real time is used because the work is done in child processes or worker threads, which
    // the main thread's CPU time does not cover.
    benchmark::RegisterBenchmark("openssl/encipher", bm_openssl, true)->Iterations(1)->Repetitions(rounds)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("openssl/decipher", bm_openssl, false)->Iterations(1)->Repetitions(rounds)->UseRealTime()->Unit(benchmark::kMillisecond);
    for (unsigned number : {9u, 10u, 11u, 15u, 16u})
        for (bool threaded : {false, true})
            benchmark::RegisterBenchmark(("keystream/" + std::to_string(number) + (threaded ? "/threaded" : "/plain")).c_str(),
                                         bm_keystream, number, threaded)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    for (const config& c : configs) {
        benchmark::RegisterBenchmark(label(c, "encipher").c_str(), bm_encipher, c)->Iterations(1)->Repetitions(rounds)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(label(c, "decipher").c_str(), bm_decipher, c)->Iterations(1)->Repetitions(rounds)->UseRealTime()->Unit(benchmark::kMillisecond);
    }
    ratio_reporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Has to follow the run, since the reporter collects the rates while the benchmarks report.
    print_ratios(rep);
    end_file_bench(folder);
    return 0;
}
