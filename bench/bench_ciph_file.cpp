// "_ciph" encipherment of a whole file beside `openssl enc -aes-256-cbc
// -pbkdf2` on the same file in the same run: "aes", "Threefish", "F_cnt_1c"
// and "G_wrb_8y" at stretch 40 (key derivation, body, MAC over the body, header),
// all on one file of QUORVANT_BENCH_MIB MiB (default 256). Each row's body
// cipher alone and its MAC hash alone over that body are timed too: the
// row's time can go no lower than the slower of the two. Every file sits in
// the page cache for both; the cipher files are flushed before they are
// renamed into place, and openssl's output is flushed too (sync FILE).
#include "core/globals.h"
#include "core/messages.h"
#include "bignum/longnumber.h"
#include "ecc/globals.h"
#include "filecipher/ciph_file.h"
#include "filecipher/encipher_file.h"
#include "filecipher/header_files.h"

#include "bench/file_bench_util.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The operation's notices would interleave with the table.
int quiet_news(const wxString&) { return 1; }
int quiet_thrown(const wxString&, int) { return 1; }
const message_sink quiet_sink = {quiet_news, quiet_thrown};

const bench_file& the_file()
{
    static bench_file f("ciph", bench_file_bytes(), {"_ciph", ".ossl", ".body"});
    return f;
}

std::map<std::string, double> rates; // best MB/s by label (the machine may be shared)

void record(benchmark::State& state, const std::string& label, double bytes, double seconds)
{
    const double mbs = bytes / 1e6 / seconds;
    rates[label] = std::max(rates[label], mbs);
    state.counters["MB/s"] = mbs;
    state.SetIterationTime(seconds);
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_openssl_aes_256_cbc_pbkdf2(benchmark::State& state)
{
    const bench_file& f = the_file();
    const std::string cmd = "openssl enc -aes-256-cbc -pbkdf2 -pass pass:benchmark -in " + f.path + " -out " +
                            f.path + ".ossl && sync " + f.path + ".ossl";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("openssl failed");
        record(state, "openssl", double(f.size), seconds_since(start));
    }
}

void ciph_run(benchmark::State& state, int row, const bench_file& f)
{
    stretch_domain.set_stretchdom_253();
    ciph_encipher_request r;
    r.path = f.path;
    r.passphrase = "benchmark";
    r.salt_hex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    r.stretch = 40;
    r.row = row;
    r.camouflage = true;
    const std::string label = ciph_row_at(row)->choice;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (ciph_encipher(r) != ciph_outcome::written)
            state.SkipWithError("ciph_encipher failed");
        record(state, label, double(f.size), seconds_since(start));
    }
    state.SetLabel(label);
}

// The row's body cipher alone, into the file's ".body" (kept for the MAC run).
void body_run(benchmark::State& state, int row, const bench_file& f)
{
    const ciph_row& r = *ciph_row_at(row);
    std::vector<unsigned char> key(ciph_key_length);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(i * 7 + 1);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!encipher_file_to(f.path, f.path + ".body", key.data(), int(key.size()), r.p, r.r, r.h, 1, r.name,
                              false))
            state.SkipWithError("encipher_file_to failed");
        record(state, std::string(r.choice) + " body", double(f.size), seconds_since(start));
    }
}

// The row's MAC hash alone over the body body_run left.
void mac_run(benchmark::State& state, int row, const bench_file& f)
{
    const ciph_row& r = *ciph_row_at(row);
    longnumber key(8);
    key.makerandom(r.h);
    key.setsize(1);
    for (auto _ : state) {
        longnumber mac(8);
        const auto start = std::chrono::steady_clock::now();
        if (!header_mac(mac, f.path + ".body", key, r.h, r.mac_hash, 0))
            state.SkipWithError("header_mac failed");
        record(state, std::string(r.choice) + " MAC", double(f.size), seconds_since(start));
    }
}

void BM_ciph_aes(benchmark::State& state) { ciph_run(state, 0, the_file()); }
void BM_ciph_threefish(benchmark::State& state) { ciph_run(state, 11, the_file()); }
void BM_ciph_f_cnt_1c(benchmark::State& state) { ciph_run(state, 12, the_file()); }
void BM_body_aes(benchmark::State& state) { body_run(state, 0, the_file()); }
void BM_mac_aes(benchmark::State& state) { mac_run(state, 0, the_file()); }
void BM_body_threefish(benchmark::State& state) { body_run(state, 11, the_file()); }
void BM_mac_threefish(benchmark::State& state) { mac_run(state, 11, the_file()); }
void BM_body_f_cnt_1c(benchmark::State& state) { body_run(state, 12, the_file()); }
void BM_mac_f_cnt_1c(benchmark::State& state) { mac_run(state, 12, the_file()); }
void BM_ciph_g_wrb_8y(benchmark::State& state) { ciph_run(state, 14, the_file()); }
void BM_body_g_wrb_8y(benchmark::State& state) { body_run(state, 14, the_file()); }
void BM_mac_g_wrb_8y(benchmark::State& state) { mac_run(state, 14, the_file()); }

BENCHMARK(BM_openssl_aes_256_cbc_pbkdf2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ciph_aes)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ciph_threefish)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ciph_f_cnt_1c)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_body_aes)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mac_aes)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_body_threefish)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mac_threefish)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_body_f_cnt_1c)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mac_f_cnt_1c)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
// The slowest MAC hash of the table: one run each.
BENCHMARK(BM_ciph_g_wrb_8y)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_body_g_wrb_8y)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mac_g_wrb_8y)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    gui_mode = 1;
    set_message_sink(&quiet_sink);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto ratio = [](const std::string& a, const std::string& b) {
        return rates.count(a) && rates.count(b) && rates[b] > 0 ? rates[a] / rates[b] : 0.0;
    };
    std::printf("\n_ciph encipherment of %zu MiB (MB/s; ratio over openssl enc -aes-256-cbc -pbkdf2 on the same "
                "file):\n",
                the_file().size >> 20);
    std::printf("  AES        %8.1f  %.2f (target 0.7)\n", rates["AES"], ratio("AES", "openssl"));
    std::printf("  Threefish  %8.1f  %.2f\n", rates["Threefish"], ratio("Threefish", "openssl"));
    std::printf("  F_cnt_1c   %8.1f  %.2f\n", rates["F_cnt_1c"], ratio("F_cnt_1c", "openssl"));
    // The limit is the slower of body and MAC: the lower of their rates.
    std::printf("\nrow over the slower of its body and its MAC alone (MB/s: row, body, MAC; ratio):\n");
    for (const char* row : {"AES", "Threefish", "F_cnt_1c", "G_wrb_8y"}) {
        const std::string r = row;
        const double limit = std::min(rates[r + " body"], rates[r + " MAC"]);
        std::printf("  %-10s %8.1f %8.1f %8.1f  %.2f\n", row, rates[r], rates[r + " body"], rates[r + " MAC"],
                    limit > 0 ? rates[r] / limit : 0.0);
    }
    return 0;
}
