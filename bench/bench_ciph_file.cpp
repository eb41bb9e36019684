// "_ciph" encipherment of a whole file beside `openssl enc -aes-256-cbc
// -pbkdf2` on the same file, the two in turn over five rounds ("aes" at
// stretch 40: key derivation, body, MAC over the body, header), on one file
// of QUORVANT_BENCH_MIB MiB (default 256); then its decipherment beside
// `openssl enc -d` of openssl's own output, in turn in the same way.
//
// Then every row of the table in rounds: each round runs the row's body
// cipher alone, its MAC hash alone over that body and the whole row, in an
// order that turns from round to round, on a file sized for the row (its
// cipher's speed; at most QUORVANT_BENCH_MIB MiB) so that the table stays
// within minutes. The row can take no less than the slower of body and MAC;
// a round's ratio is that limit's time over the row's, and each row prints
// the rounds' minimum, median and maximum (ratios within one round, since the
// machine may be shared), and its best rate over the slower part's best.
// Every file sits in the page cache; the cipher files are flushed before they
// are renamed into place, and openssl's output is flushed too (sync FILE).
#include "core/globals.h"
#include "core/messages.h"
#include "bignum/longnumber.h"
#include "ecc/globals.h"
#include "filecipher/formats/ciph_file.h"
#include "filecipher/encipher_file.h"
#include "filecipher/formats/header_files.h"

#include "bench/file_bench_util.h"
#include "bench/round_spread.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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
    static bench_file f("ciph", bench_file_bytes(), {"_ciph", ".ossl", ".body", ".d_ciph", ".d", ".ossl.d"});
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

// openssl's encipherment of the file into ".ossl", or its decipherment of
// ".ossl" into ".ossl.d", flushed to disk.
double timed_openssl(const bench_file& f, bool decipher = false)
{
    const std::string in = decipher ? f.path + ".ossl" : f.path;
    const std::string out = decipher ? f.path + ".ossl.d" : f.path + ".ossl";
    const std::string cmd = std::string("openssl enc ") + (decipher ? "-d " : "") +
                            "-aes-256-cbc -pbkdf2 -pass pass:benchmark -in " + in + " -out " + out + " && sync " + out;
    const auto start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0)
        return 0;
    return seconds_since(start);
}

// The whole row: "_ciph" beside the file, at stretch 40 with camouflage.
double timed_row(int row, const bench_file& f)
{
    stretch_domain.set_stretchdom_253();
    ciph_encipher_request r;
    r.path = f.path;
    r.passphrase = "benchmark";
    r.salt_hex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    r.stretch = 40;
    r.row = row;
    r.camouflage = true;
    const auto start = std::chrono::steady_clock::now();
    if (ciph_encipher(r) != ciph_outcome::written)
        return 0;
    return seconds_since(start);
}

double timed_body(int row, const bench_file& f)
{
    const ciph_row& r = *ciph_row_at(row);
    std::vector<unsigned char> key(ciph_key_length);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(i * 7 + 1);
    const auto start = std::chrono::steady_clock::now();
    if (!encipher_file_to(f.path, f.path + ".body", key.data(), int(key.size()), r.p, r.r, r.h, 1, r.name, false))
        return 0;
    return seconds_since(start);
}

// The row's MAC hash alone over the body timed_body left.
double timed_mac(int row, const bench_file& f)
{
    const ciph_row& r = *ciph_row_at(row);
    longnumber key(8);
    key.makerandom(r.h);
    key.setsize(1);
    longnumber mac(8);
    const auto start = std::chrono::steady_clock::now();
    if (!header_mac(mac, f.path + ".body", key, r.h, r.mac_hash, 0))
        return 0;
    return seconds_since(start);
}

// Ours and openssl in turn on the same file over five rounds (the one that
// goes first alternates), each after its output is settled; a round's ratio
// is openssl's time over ours. A run that returns 0 failed.
struct in_turn_side {
    const char* label;  // its best rate's name
    const char* output; // what settle removes before it runs
    std::function<double()> run;
    const char* failed;
};
void run_in_turn(benchmark::State& state, const bench_file& f, const in_turn_side& ours,
                 const in_turn_side& theirs, std::vector<double>& ratios)
{
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < 5; ++i) {
            double t[2] = {0, 0};
            for (int k = 0; k < 2; ++k) {
                const int which = (i + k) % 2;
                const in_turn_side& side = which == 0 ? ours : theirs;
                settle(f, side.output);
                t[which] = side.run();
            }
            if (t[0] <= 0 || t[1] <= 0) {
                state.SkipWithError(t[0] <= 0 ? ours.failed : theirs.failed);
                return;
            }
            record(state, ours.label, double(f.size), t[0]);
            record(state, theirs.label, double(f.size), t[1]);
            ratios.push_back(t[1] / t[0]);
            total += t[0] + t[1];
        }
        state.SetIterationTime(total);
    }
}

// Row 0 beside openssl enc.
std::vector<double> aes_ratios;
void BM_aes_beside_openssl(benchmark::State& state)
{
    const bench_file& f = the_file();
    run_in_turn(state, f, {"AES", "_ciph", [&f] { return timed_row(0, f); }, "ciph_encipher failed"},
                {"openssl", ".ossl", [&f] { return timed_openssl(f); }, "openssl failed"}, aes_ratios);
}
BENCHMARK(BM_aes_beside_openssl)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Row 0's "_ciph" deciphered beside openssl's decipherment of its own output,
// in turn over five rounds, each flushed. Ours reads the file twice: the MAC
// is checked over all of it before any plaintext is written.
double timed_decipher(const bench_file& f)
{
    ciph_decipher_request r;
    r.path = f.path + ".d_ciph";
    r.passphrase = "benchmark";
    const auto start = std::chrono::steady_clock::now();
    if (!ciph_decipher(r))
        return 0;
    return seconds_since(start);
}

uint64_t size_of(const std::string& path)
{
    std::error_code ec;
    const uint64_t n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

std::vector<double> aes_decipher_ratios;
void BM_aes_decipher_beside_openssl(benchmark::State& state)
{
    const bench_file& f = the_file();
    settle(f, ".d_ciph");
    settle(f, ".ossl");
    settle(f, "_ciph"); // an existing "_ciph" is replaced only after a yes
    if (timed_row(0, f) <= 0 || timed_openssl(f) <= 0 ||
        std::rename((f.path + "_ciph").c_str(), (f.path + ".d_ciph").c_str()) != 0) {
        state.SkipWithError("the cipher files could not be made");
        return;
    }
    const auto ours = [&f] {
        const double t = timed_decipher(f);
        return size_of(f.path + ".d") == f.size ? t : 0;
    };
    run_in_turn(state, f, {"AES -d", ".d", ours, "ciph_decipher failed"},
                {"openssl -d", ".ossl.d", [&f] { return timed_openssl(f, true); }, "openssl failed"},
                aes_decipher_ratios);
}
BENCHMARK(BM_aes_decipher_beside_openssl)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// MiB per row: about a second of the row's own work on this kind of machine
// (half a second for the fastest, whose files are as large as the table allows).
constexpr int row_mib[ciph_row_count] = {256, 16, 16, 48, 16, 48, 48, 48, 32,
                                         32,  24, 256, 48, 32, 48, 256, 256, 192};
// A single-threaded MAC alone varies by half from one run to the next when the
// machine is busy: eleven rounds, so that the median means something.
constexpr int rounds = 11;

const bench_file& row_file(int row)
{
    static std::map<size_t, std::unique_ptr<bench_file>> files;
    const size_t bytes = std::min(size_t(row_mib[row]) << 20, bench_file_bytes());
    if (bytes == the_file().size)
        return the_file();
    std::unique_ptr<bench_file>& f = files[bytes];
    if (!f)
        f.reset(new bench_file("ciph" + std::to_string(bytes >> 20), bytes, {"_ciph", ".body"}));
    return *f;
}

struct row_rounds {
    std::vector<double> ratios; // limit's time over the row's, one per round
    double row = 0, body = 0, mac = 0; // best MB/s of each
};
std::map<int, row_rounds> table;

// Rounds of body alone, MAC alone and the whole row on the row's file.
void BM_row(benchmark::State& state)
{
    const int row = int(state.range(0));
    const bench_file& f = row_file(row);
    const ciph_row& r = *ciph_row_at(row);
    row_rounds& out = table[row];
    for (auto _ : state) {
        double round_total = 0;
        for (int i = 0; i < rounds; ++i) {
            // The order turns from round to round, so that none of the three
            // always runs first on a file just written, or last when the
            // machine's pace drifts.
            double t[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const int which = (i + k) % 3;
                // Each starts on a settled disk.
                settle(f, which == 0 ? ".body" : which == 1 ? nullptr : "_ciph");
                t[which] = which == 0 ? timed_body(row, f) : which == 1 ? timed_mac(row, f) : timed_row(row, f);
            }
            const double body = t[0], mac = t[1], whole = t[2];
            if (body <= 0 || mac <= 0 || whole <= 0) {
                state.SkipWithError("a run failed");
                return;
            }
            const double mb = double(f.size) / 1e6;
            out.ratios.push_back(std::max(body, mac) / whole);
            out.row = std::max(out.row, mb / whole);
            out.body = std::max(out.body, mb / body);
            out.mac = std::max(out.mac, mb / mac);
            round_total += body + mac + whole;
        }
        state.SetIterationTime(round_total);
    }
    state.SetLabel(r.choice);
}
BENCHMARK(BM_row)->DenseRange(0, ciph_row_count - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    gui_mode = 1;
    set_message_sink(&quiet_sink);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n_ciph encipherment of %zu MiB (best MB/s; ratio: openssl enc -aes-256-cbc -pbkdf2's time "
                "over ours on the same file):\n",
                the_file().size >> 20);
    if (!aes_ratios.empty()) {
        const round_spread aes = spread_of(aes_ratios);
        std::printf("  AES %8.1f, openssl %8.1f; per-round ratio min / median / max %.2f / %.2f / %.2f (target 0.7)\n",
                    rates["AES"], rates["openssl"], aes.least, aes.median, aes.greatest);
    }
    if (!aes_decipher_ratios.empty()) {
        const round_spread d = spread_of(aes_decipher_ratios);
        std::printf("_ciph decipherment, same file (ratio: openssl enc -d's time over ours; the MAC is checked "
                    "over the whole file first):\n  AES %8.1f, openssl %8.1f; per-round ratio min / median / max "
                    "%.2f / %.2f / %.2f\n",
                    rates["AES -d"], rates["openssl -d"], d.least, d.median, d.greatest);
    }
    // The limit is the slower of body and MAC.
    std::printf("\nrow over the slower of its body and its MAC alone, %d rounds (best MB/s: row, body, MAC; "
                "per-round ratio min / median / max; best row over the slower best; target 0.9):\n",
                rounds);
    for (auto& [row, t] : table) {
        if (t.ratios.empty())
            continue;
        const round_spread v = spread_of(t.ratios);
        std::printf("  %-11s %4zu MiB %8.1f %8.1f %8.1f   %.2f / %.2f / %.2f   %.2f\n", ciph_row_at(row)->choice,
                    row_file(row).size >> 20, t.row, t.body, t.mac, v.least, v.median, v.greatest,
                    t.row / std::min(t.body, t.mac));
    }
    return 0;
}
