// Appended encipherment and decipherment of one large file behind a clear
// header, beside the whole-file cipher of the same name on the same file in
// the same run; the ratios are printed at the end (target: within 10 %).
// QUORVANT_BENCH_MIB sets the file size (default 256).
#include "core/gui_mode.h"
#include "filecipher/formats/appended.h"
#include "filecipher/modes/cntmode.h"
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

// These are shared by all the benchmark functions below. main has to fill them through
// start_file_bench and make_files before any benchmark runs, and nothing changes them afterwards.
std::string folder, plain_path, header_path;
size_t file_bytes = 0;
// 31 characters, so kl is 31. k points into this string's own buffer, so key must stay declared
// before k and kl and must not be modified.
const std::string key = "benchmark key, 32 bytes or so!!";
const unsigned char* k = reinterpret_cast<const unsigned char*>(key.data());
const int kl = int(key.size());
const std::string clear_header = "clear header of the public-key cipher file X:";

// name is passed to the cipher calls and also selects the branch in whole_encipher and
// whole_decipher. suffix is what the whole-file output carries after plain_path. p goes to the
// appended calls only.
struct config {
    const char* name;
    const char* suffix;
    int p, r, h;
};
// (p, r, h) as the public-key encipherment passes them.
const config configs[] = {{"F_cnt_1c", "_1c", 4, 3, 480}, {"threefish", "_tf", 0, 0, 128}};

void make_files()
{
    plain_path = folder + "/bench.plain";
    write_pattern_file(plain_path, file_bytes);
    header_path = folder + "/s2nd_header";
    // The temporary stream closes at the end of this statement, so the header file is complete
    // before any cipher reads it.
    std::ofstream(header_path, std::ios::binary) << std::string(30, 'r') << " fnam: bench.plain      X:";
}

std::string appended_path(const config& c)
{
    // Gives "bench_1c.ecry" for the first config, while the whole-file output is "bench.plain_1c",
    // so the two sides never overwrite each other.
    return folder + "/bench" + c.suffix + ".ecry";
}

void reset_cipher(const config& c)
{
    // Truncating leaves only the 45-byte clear header. Without it each encipher_append would add
    // another body to a growing file.
    std::ofstream(appended_path(c), std::ios::binary | std::ios::trunc) << clear_header;
}

bool whole_encipher(const config& c)
{
    if (std::string(c.name) == "threefish")
        return threefish_encipher_file(plain_path, k, kl, c.r, c.h, 2, c.name, false);
    return encipher_file_cntmode_mt(plain_path, k, kl, c.r, c.h, 2, c.name, false);
}

bool whole_decipher(const config& c)
{
    const std::string out = folder + "/bench.whole.out";
    if (std::string(c.name) == "threefish")
        return threefish_decipher_file_to(0, plain_path + c.suffix, out, k, kl, c.r, c.h, 2, c.name, false);
    return decipher_file_cntmode_mt(0, plain_path + c.suffix, out, k, kl, c.r, c.h, 2, c.name, false);
}

void bm_whole_encipher(benchmark::State& state, config c)
{
    for (auto _ : state)
        if (!whole_encipher(c))
            state.SkipWithError("encipher failed");
    // Counts plaintext bytes alone, as the other three functions do, so the two sides' rates can
    // be divided. Two iterations over 256 MiB count as 512 MiB.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

void bm_appended_encipher(benchmark::State& state, config c)
{
    for (auto _ : state) {
        // Cutting the previous round's output back to the header is kept out of the measured time.
        state.PauseTiming();
        reset_cipher(c);
        state.ResumeTiming();
        if (!encipher_append(appended_path(c), header_path, plain_path, k, kl, c.p, c.r, c.h, 1, c.name, false))
            state.SkipWithError("encipher_append failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

void bm_whole_decipher(benchmark::State& state, config c)
{
    // Makes the input outside the timed loop when the encipher benchmark has not left it, for
    // instance because a filter excluded it.
    if (!std::filesystem::exists(plain_path + c.suffix) && !whole_encipher(c)) {
        state.SkipWithError("no cipher file");
        return;
    }
    for (auto _ : state)
        if (!whole_decipher(c))
            state.SkipWithError("decipher failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

void bm_appended_decipher(benchmark::State& state, config c)
{
    // Existence would prove nothing here, since main already wrote the clear header. A size of 45
    // bytes or less means that no body has been appended yet.
    if (std::filesystem::file_size(appended_path(c)) <= clear_header.size()) {
        reset_cipher(c);
        if (!encipher_append(appended_path(c), header_path, plain_path, k, kl, c.p, c.r, c.h, 1, c.name, false)) {
            state.SkipWithError("no cipher file");
            return;
        }
    }
    for (auto _ : state) {
        wxString out = folder + "/bench.appended.out";
        // The first argument is the length of the clear header, 45, where the appended part
        // begins. It must match what reset_cipher wrote.
        if (!decipher_appended(uint32_t(clear_header.size()), appended_path(c), out, k, kl, c.p, c.r, c.h, 1, c.name,
                               false))
            state.SkipWithError("decipher_appended failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

} // namespace

int main(int argc, char** argv)
{
    if (!start_file_bench(&argc, argv, "appended", folder, file_bytes))
        return 1;
    make_files();
    for (const config& c : configs) {
        // Must precede the run: file_size in bm_appended_decipher throws when the file is missing.
        reset_cipher(c);
        const std::string n = c.name;
        // Alternating, so that both sides see the same state of the machine.
        for (const char* what : {"whole", "appended"}) {
            const bool whole = std::string(what) == "whole";
            // The name, such as "whole/encipher/F_cnt_1c", is also the key by which the closing
            // table looks up the rate, so both places must change together.
            benchmark::RegisterBenchmark((std::string(what) + "/encipher/" + n).c_str(),
                                         whole ? bm_whole_encipher : bm_appended_encipher, c)
                ->Iterations(2)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
        // Registered after the encipher pair, so that in a full run the decipher benchmarks find
        // their cipher files already made.
        for (const char* what : {"whole", "appended"}) {
            const bool whole = std::string(what) == "whole";
            benchmark::RegisterBenchmark((std::string(what) + "/decipher/" + n).c_str(),
                                         whole ? bm_whole_decipher : bm_appended_decipher, c)
                ->Iterations(2)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    ratio_reporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\n%-24s %12s %12s %8s %s\n", "MB/s", "whole-file", "appended", "ratio", "target");
    for (const config& c : configs)
        for (const char* op : {"encipher", "decipher"}) {
            const std::string n = c.name;
            const double w = rep.rate(std::string("whole/") + op + "/" + n);
            const double a = rep.rate(std::string("appended/") + op + "/" + n);
            // The ratio is appended over whole: 950 against 1000 MB/s prints 0.950. A whole-file
            // rate of 0 prints 0 instead of dividing by it.
            std::printf("%-24s %12.1f %12.1f %8.3f %s\n", (n + " " + op).c_str(), w / 1e6, a / 1e6, w > 0 ? a / w : 0,
                        ">= 0.90");
        }
    end_file_bench(folder);
    return 0;
}
