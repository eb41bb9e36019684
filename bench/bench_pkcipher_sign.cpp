// Signing and enciphering one large file in one step ("Do Sign && Enciph"
// with "aes" and "sha4") for a "p256r1" (brainpoolP256r1) key, beside
// `gpg --sign --encrypt -z 0` with brainpoolP256r1 keys in a throwaway
// GNUPGHOME, on the same file in the same run. No target; the MB/s and the
// ratio are printed, and where the time goes: the run's pieces measured on
// their own (the signature's digest, the compound join, the body-plaintext
// splice, the "aes" body, the final splice). QUORVANT_BENCH_MIB sets the
// file size (default 256).
#include "bench/file_bench_util.h"
#include "core/gui_mode.h"
#include "ecc/current.h"
#include "ecc/ell_sign.h"
#include "ecc/ellpoint.h"
#include "ecc/keyrecords.h"
#include "filecipher/encipher_file.h"
#include "filecipher/splice.h"
#include "pkcipher/sign_encipher.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <wx/init.h>

namespace {

std::string folder, plain_path, small_path;
size_t file_bytes = 0;
ell_pubkey recipient;
bool have_gpg = false;

int sh(const std::string& command)
{
    return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str());
}

// Keeps the run's own messages off the report.
struct quiet_stdout {
    int saved = dup(1);
    quiet_stdout()
    {
        std::fflush(stdout);
        FILE* null = std::fopen("/dev/null", "w");
        dup2(fileno(null), 1);
        std::fclose(null);
    }
    ~quiet_stdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

bool make_keys()
{
    longnumber d;
    d.set_secret(true);
    d.makerandom_below(cur_domain.q_modul);
    cur_privkey = ell_privkey(d, cur_domain, "bench_signer", "Bench Signer");
    longnumber e;
    e.set_secret(true);
    e.makerandom_below(cur_domain.q_modul);
    ellpoint a(cur_domain.d0);
    ellpoint::kmult(a, e, cur_domain, 1);
    recipient.set(a, cur_domain.name, "bench_key", "Bench Recipient");
    return !a.neutral && !cur_privkey.publicly_known();
}

// The peer's keys: a signing primary key and an encryption subkey, both
// brainpoolP256r1, thrown away with the folder.
void make_gpg_keys()
{
    const std::string home = folder + "/gnupg";
    have_gpg = sh("command -v gpg") == 0 &&
               sh("mkdir -m 700 '" + home + "' && export GNUPGHOME='" + home +
                  "' && gpg --batch --passphrase '' --quick-generate-key 'bench <bench@example.invalid>' "
                  "brainpoolP256r1 sign never && "
                  "gpg --batch --passphrase '' --quick-add-key "
                  "$(gpg --list-keys --with-colons | awk -F: '/^fpr/{print $10; exit}') brainpoolP256r1 encr never") ==
                   0;
}

void bm_sign_encipher(benchmark::State& state)
{
    sign_encipher_request rq;
    rq.document = plain_path;
    rq.output = folder + "/out/cipher.bin";
    rq.cipher_entry = 4; // "aes"
    rq.hash_entry = 1;   // "sha4"
    for (auto _ : state) {
        quiet_stdout quiet;
        if (sign_n_encipher(nullptr, rq, recipient) != sign_encipher_end::enciphered)
            state.SkipWithError("sign and encipher failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

void bm_gpg(benchmark::State& state)
{
    if (!have_gpg) {
        state.SkipWithError("no gpg");
        return;
    }
    const std::string run = "GNUPGHOME='" + folder + "/gnupg' gpg --batch --yes --trust-model always -z 0 "
                            "--pinentry-mode loopback --passphrase '' -u bench@example.invalid "
                            "-r bench@example.invalid -o '" + folder + "/gpg.out' --sign --encrypt '" + plain_path + "'";
    for (auto _ : state)
        if (sh(run) != 0)
            state.SkipWithError("gpg failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

// The pieces of one run, each over the whole file as the run meets it.
void bm_piece_sign(benchmark::State& state)
{
    longnumber r, s;
    wxString hash = "sha4";
    for (auto _ : state) {
        quiet_stdout quiet;
        if (ell_sign(plain_path, cur_domain, cur_privkey.d, r, s, hash, false, false, nullptr) != 0)
            state.SkipWithError("sign failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

void bm_piece_copy(benchmark::State& state)
{
    // One join of a small file before the large one: the compound, the body
    // plaintext and the cipher file are each made so.
    for (auto _ : state)
        if (!splice_files_term(small_path, plain_path, folder + "/joined", "split_here:", 0))
            state.SkipWithError("splice failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

void bm_piece_body(benchmark::State& state)
{
    unsigned char key[32];
    for (unsigned i = 0; i < sizeof key; ++i)
        key[i] = static_cast<unsigned char>(i * 37 + 11);
    for (auto _ : state) {
        quiet_stdout quiet;
        if (!encipher_file_to(plain_path, folder + "/body", key, int(sizeof key), 0, 1, 16, 1, "aes", false))
            state.SkipWithError("encipher failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

} // namespace

int main(int argc, char** argv)
{
    gui_mode = 0;
    wxInitialize();
    benchmark::Initialize(&argc, argv);
    file_bytes = bench_file_bytes();
    char tmpl[] = "/tmp/quorvant-bench-pksign-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    folder = tmpl;
    std::filesystem::create_directory(folder + "/out");
    plain_path = folder + "/bench.plain";
    small_path = folder + "/small";
    write_pattern_file(plain_path, file_bytes);
    write_pattern_file(small_path, 0);
    if (!make_keys())
        return 1;
    make_gpg_keys();

    auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    // Alternating, so that both sides see the same state of the machine.
    reg("quorvant/sign+encipher/aes/sha4", bm_sign_encipher);
    reg("gpg/sign+encrypt-z0", bm_gpg);
    reg("piece/ell_sign sha4", bm_piece_sign);
    reg("piece/splice (x3 in a run)", bm_piece_copy);
    reg("piece/encipher_file aes", bm_piece_body);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double ours = reporter.rate("quorvant/sign+encipher/aes/sha4"), gpg = reporter.rate("gpg/sign+encrypt-z0");
    std::printf("\n%-34s %10s %12s\n", "", "MB/s", "s per file");
    for (const auto& [name, rate] : reporter.rates)
        std::printf("%-34s %10.1f %12.2f\n", name.c_str(), rate / 1e6, rate > 0 ? double(file_bytes) / rate : 0.0);
    if (gpg > 0)
        std::printf("sign+encipher / gpg: %.2f\n", ours / gpg);
    const double sign = reporter.rate("piece/ell_sign sha4"), copy = reporter.rate("piece/splice (x3 in a run)"),
                 body = reporter.rate("piece/encipher_file aes");
    if (sign > 0 && copy > 0 && body > 0 && ours > 0) {
        const double total = double(file_bytes) / ours;
        const double t_sign = double(file_bytes) / sign, t_copy = 3 * double(file_bytes) / copy,
                     t_body = double(file_bytes) / body;
        std::printf("where a run's %.2f s go: digest %.2f s, three whole-file copies %.2f s, \"aes\" body %.2f s, "
                    "rest %.2f s\n",
                    total, t_sign, t_copy, t_body, total - t_sign - t_copy - t_body);
    }

    if (have_gpg)
        sh("gpgconf --homedir '" + folder + "/gnupg' --kill gpg-agent");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    benchmark::Shutdown();
    wxUninitialize();
    return 0;
}
