// The rows a user meets: "_ciph" row 0 ("aes") and row 12 (the dialog's
// default) enciphering a whole file at stretch 40 (key derivation, body, MAC
// over the body, header) and deciphering it, each in turn over five rounds
// (bench/in_turn.h) beside `openssl enc -aes-256-cbc -pbkdf2`, the same
// followed (or, deciphering, preceded) by `openssl dgst -sha256 -hmac` over
// the cipher file (the same work: a body and a MAC over it) and `age` with
// an X25519 recipient (its passphrase mode reads the passphrase from a
// terminal only), on the row's file (row 0: QUORVANT_BENCH_MIB MiB, default
// 256). A peer that is not installed is left out.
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
// are renamed into place, and every peer's output is flushed too (sync FILE).
#include "core/globals.h"
#include "core/messages.h"
#include "bignum/longnumber.h"
#include "ecc/globals.h"
#include "filecipher/formats/ciph_file.h"
#include "filecipher/encipher_file.h"
#include "filecipher/formats/header_files.h"

#include "bench/file_bench_util.h"
#include "bench/in_turn.h"
#include "bench/peer_commands.h"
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

// What a row's file leaves beside it: ours, the peers' files and the bodies.
const std::vector<std::string> row_leftovers = {"_ciph", ".ossl", ".ossl.d", ".body", ".d_ciph", ".d",
                                                ".age", ".age.d", ".age-key", ".age-key.pub"};

const bench_file& the_file()
{
    static bench_file f("ciph", bench_file_bytes(), row_leftovers);
    return f;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peers' commands over the file (or its cipher files), their outputs flushed.
const char* const openssl_pass = "pass:benchmark";
std::vector<std::string> openssl_enc(const bench_file& f, bool decipher)
{
    const std::string in = decipher ? f.path + ".ossl" : f.path;
    const std::string out = decipher ? f.path + ".ossl.d" : f.path + ".ossl";
    if (decipher)
        return {"openssl", "enc", "-d", "-aes-256-cbc", "-pbkdf2", "-pass", openssl_pass, "-in", in, "-out", out};
    return {"openssl", "enc", "-aes-256-cbc", "-pbkdf2", "-pass", openssl_pass, "-in", in, "-out", out};
}
std::vector<std::string> openssl_hmac(const bench_file& f)
{
    return {"openssl", "dgst", "-sha256", "-hmac", "benchmark", f.path + ".ossl"};
}
std::vector<std::string> sync_of(const std::string& path) { return {"sync", path}; }

double timed_openssl(const bench_file& f, bool decipher = false)
{
    return timed_commands({openssl_enc(f, decipher), sync_of(f.path + (decipher ? ".ossl.d" : ".ossl"))});
}

// openssl enc and an HMAC over its cipher file, in the order a careful user
// takes: the MAC after enciphering, before deciphering.
double timed_openssl_hmac(const bench_file& f, bool decipher)
{
    if (decipher)
        return timed_commands({openssl_hmac(f), openssl_enc(f, true), sync_of(f.path + ".ossl.d")});
    return timed_commands({openssl_enc(f, false), sync_of(f.path + ".ossl"), openssl_hmac(f)});
}

// age to an X25519 recipient whose key is made once beside the file.
bool age_key(const bench_file& f)
{
    const std::string key = f.path + ".age-key";
    std::remove(key.c_str());
    return run_command({"age-keygen", "-o", key}) &&
           std::system(("age-keygen -y " + key + " > " + key + ".pub").c_str()) == 0;
}
double timed_age(const bench_file& f, bool decipher)
{
    if (decipher)
        return timed_commands({{"age", "-d", "-i", f.path + ".age-key", "-o", f.path + ".age.d", f.path + ".age"},
                               sync_of(f.path + ".age.d")});
    return timed_commands({{"age", "-e", "-R", f.path + ".age-key.pub", "-o", f.path + ".age", f.path},
                           sync_of(f.path + ".age")});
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
        f.reset(new bench_file("ciph" + std::to_string(bytes >> 20), bytes, row_leftovers));
    return *f;
}

// The row's cipher file deciphered in place of the plaintext beside it (".d").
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

// The rows a user meets, each beside its peers, both ways.
constexpr int met_rows[] = {0, 12};
constexpr int turn_rounds = 5;

struct met_table {
    int row;
    bool decipher;
    turn_result result;
    double bytes;
};
std::vector<met_table> met_tables;

// Ours and the installed peers on the row's file, in turn; deciphering, each
// side's cipher file is made first.
void BM_row_beside_peers(benchmark::State& state)
{
    const int row = int(state.range(0));
    const bool decipher = state.range(1) != 0;
    const bench_file& f = row_file(row);
    const bool openssl = command_available("openssl");
    const bool age = command_available("age") && command_available("age-keygen") && age_key(f);
    std::vector<turn_side> sides;
    if (!decipher)
        sides.push_back({std::string(ciph_row_at(row)->choice), [&f, row] { return timed_row(row, f); },
                         [&f] { settle(f, "_ciph"); }});
    else {
        settle(f, ".d_ciph");
        settle(f, "_ciph"); // an existing "_ciph" is replaced only after a yes
        if (timed_row(row, f) <= 0 || std::rename((f.path + "_ciph").c_str(), (f.path + ".d_ciph").c_str()) != 0) {
            state.SkipWithError("the cipher file could not be made");
            return;
        }
        sides.push_back({std::string(ciph_row_at(row)->choice) + " -d",
                         [&f] {
                             const double t = timed_decipher(f);
                             return size_of(f.path + ".d") == f.size ? t : 0;
                         },
                         [&f] { settle(f, ".d"); }});
    }
    if (openssl) {
        if (decipher && timed_openssl(f) <= 0) {
            state.SkipWithError("openssl enc failed");
            return;
        }
        const char* out = decipher ? ".ossl.d" : ".ossl";
        sides.push_back({decipher ? "openssl enc -d" : "openssl enc", [&f, decipher] { return timed_openssl(f, decipher); },
                         [&f, out] { settle(f, out); }});
        sides.push_back({decipher ? "openssl dgst -hmac + enc -d" : "openssl enc + dgst -hmac",
                         [&f, decipher] { return timed_openssl_hmac(f, decipher); }, [&f, out] { settle(f, out); }});
    }
    else
        std::printf("(openssl is not installed: left out)\n");
    if (age) {
        if (decipher && timed_age(f, false) <= 0) {
            state.SkipWithError("age failed");
            return;
        }
        const char* out = decipher ? ".age.d" : ".age";
        sides.push_back({decipher ? "age -d" : "age", [&f, decipher] { return timed_age(f, decipher); },
                         [&f, out] { settle(f, out); }});
    }
    else
        std::printf("(age is not installed: left out)\n");
    for (auto _ : state) {
        met_table t{row, decipher, run_in_turn(sides, turn_rounds), double(f.size)};
        if (!rounds_taken(state, t.result, t.bytes))
            return;
        met_tables.push_back(std::move(t));
    }
    state.SetLabel(ciph_row_at(row)->choice);
}
BENCHMARK(BM_row_beside_peers)
    ->ArgsProduct({{met_rows[0], met_rows[1]}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void print_met_tables()
{
    for (const met_table& t : met_tables) {
        char what[160];
        std::snprintf(what, sizeof what, "\n_ciph row %d \"%s\" %s, %zu MiB", t.row, ciph_row_at(t.row)->choice,
                      t.decipher ? "decipherment (the MAC is checked over the whole file first)" : "encipherment",
                      size_t(t.bytes) >> 20);
        std::vector<turn_target> targets;
        if (t.row == 0)
            targets.push_back(t.decipher ? turn_target{"openssl enc -d", 1.0} : turn_target{"openssl enc", 1.2});
        print_in_turn(what, t.result, t.bytes, targets);
    }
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
    print_met_tables();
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
