// Enciphering one large file for a "p256r1" (brainpoolP256r1) public key, with
// "aes" and with the default counter mode "G_wrb_8y", beside two real peers
// on the same file in the same run: `openssl pkeyutl -derive` with a fresh
// ephemeral key followed by `openssl enc -aes-256-cbc`, and `gpg --encrypt
// -z 0` to a brainpoolP256r1 key in a throwaway GNUPGHOME. The ratios are
// printed at the end (target: "aes" at least 0.7 times the openssl pair).
// QUORVANT_BENCH_MIB sets the file size (default 256).
#include "bench/file_bench_util.h"
#include "core/gui_mode.h"
#include "ecc/current.h"
#include "ecc/ellpoint.h"
#include "ecc/keyrecords.h"
#include "keystore/key_lists.h"
#include "pkcipher/ell_encipher.h"
#include "session/session_state.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <wx/init.h>

namespace {

std::string folder, plain_path;
size_t file_bytes = 0;
ell_pubkey recipient;
bool have_openssl = false, have_gpg = false;

int sh(const std::string& command)
{
    return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str());
}

bool make_recipient()
{
    longnumber d;
    d.set_secret(true);
    d.makerandom_below(cur_domain.q_modul);
    ellpoint a(cur_domain.d0);
    ellpoint::kmult(a, d, cur_domain, 1);
    recipient.set(a, cur_domain.name, "bench_key", "Bench Recipient");
    return !a.neutral;
}

// The peers' keys: an openssl key pair and a GnuPG key with an encryption
// subkey, both brainpoolP256r1 and thrown away with the folder.
void make_peer_keys()
{
    have_openssl = sh("command -v openssl") == 0 &&
                   sh("cd '" + folder + "' && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:brainpoolP256r1 "
                      "-out recip.pem && openssl pkey -in recip.pem -pubout -out recip_pub.pem") == 0;
    const std::string home = folder + "/gnupg";
    have_gpg = sh("command -v gpg") == 0 &&
               sh("mkdir -m 700 '" + home + "' && export GNUPGHOME='" + home +
                  "' && gpg --batch --passphrase '' --quick-generate-key 'bench <bench@example.invalid>' "
                  "brainpoolP256r1 cert never && "
                  "gpg --batch --passphrase '' --quick-add-key "
                  "$(gpg --list-keys --with-colons | awk -F: '/^fpr/{print $10; exit}') brainpoolP256r1 encr never") ==
                   0;
}

void bm_quorvant(benchmark::State& state, int cipher_index)
{
    encipher_request rq;
    rq.plain_path = plain_path;
    rq.output_path = folder + "/cipher.out";
    rq.cipher_index = cipher_index;
    rq.domain_name = recipient.domname;
    recipient.a.x.to_hex(rq.ax, 0);
    recipient.a.y.to_hex(rq.ay, 0);
    rq.recipient = &recipient;
    for (auto _ : state) {
        last_activity_time = session_now();
        wxString plain;
        ellipdomain dom;
        if (elliptic_encipher_file(rq, plain, dom) != encipher_result::done)
            state.SkipWithError("encipher failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

// A fresh ephemeral key, the derivation, then the file under the derived key
// (a throwaway key of the benchmark: it may stand on the command line).
void bm_openssl(benchmark::State& state)
{
    if (!have_openssl) {
        state.SkipWithError("no openssl");
        return;
    }
    const std::string run =
        "cd '" + folder + "' && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:brainpoolP256r1 -out eph.pem"
        " && openssl pkeyutl -derive -inkey eph.pem -peerkey recip_pub.pem -out secret.bin"
        " && openssl enc -aes-256-cbc -K $(od -An -tx1 secret.bin | tr -d ' \\n')"
        " -iv 000102030405060708090a0b0c0d0e0f -in '" + plain_path + "' -out openssl.out";
    for (auto _ : state)
        if (sh(run) != 0)
            state.SkipWithError("openssl failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

void bm_gpg(benchmark::State& state)
{
    if (!have_gpg) {
        state.SkipWithError("no gpg");
        return;
    }
    const std::string run = "GNUPGHOME='" + folder + "/gnupg' gpg --batch --yes --trust-model always -z 0 "
                            "-r bench@example.invalid -o '" + folder + "/gpg.out' --encrypt '" + plain_path + "'";
    for (auto _ : state)
        if (sh(run) != 0)
            state.SkipWithError("gpg failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

} // namespace

int main(int argc, char** argv)
{
    gui_mode = 0;
    wxInitialize();
    benchmark::Initialize(&argc, argv);
    file_bytes = bench_file_bytes();
    char tmpl[] = "/tmp/quorvant-bench-pkcipher-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    folder = tmpl;
    plain_path = folder + "/bench.plain";
    write_pattern_file(plain_path, file_bytes);
    logged_in = 1; // the guard of "Do Encipher"
    if (!make_recipient())
        return 1;
    make_peer_keys();

    // Alternating, so that every side sees the same state of the machine.
    benchmark::RegisterBenchmark("quorvant/encipher/aes", bm_quorvant, 3)->Iterations(2)->UseRealTime()->Unit(
        benchmark::kMillisecond);
    benchmark::RegisterBenchmark("openssl/derive+aes-256-cbc", bm_openssl)->Iterations(2)->UseRealTime()->Unit(
        benchmark::kMillisecond);
    benchmark::RegisterBenchmark("quorvant/encipher/G_wrb_8y", bm_quorvant, 5)->Iterations(2)->UseRealTime()->Unit(
        benchmark::kMillisecond);
    benchmark::RegisterBenchmark("gpg/encrypt-z0", bm_gpg)->Iterations(2)->UseRealTime()->Unit(
        benchmark::kMillisecond);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double aes = reporter.rate("quorvant/encipher/aes"), ctr = reporter.rate("quorvant/encipher/G_wrb_8y");
    const double ossl = reporter.rate("openssl/derive+aes-256-cbc"), gpg = reporter.rate("gpg/encrypt-z0");
    std::printf("\n%-28s %10s\n", "", "MB/s");
    for (const auto& [name, rate] : reporter.rates)
        std::printf("%-28s %10.1f\n", name.c_str(), rate / 1e6);
    if (ossl > 0)
        std::printf("aes / openssl pair:      %.2f (target >= 0.70)\nG_wrb_8y / openssl pair: %.2f\n", aes / ossl,
                    ctr / ossl);
    if (gpg > 0)
        std::printf("aes / gpg:               %.2f\nG_wrb_8y / gpg:          %.2f\n", aes / gpg, ctr / gpg);

    if (have_gpg)
        sh("gpgconf --homedir '" + folder + "/gnupg' --kill gpg-agent");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    benchmark::Shutdown();
    wxUninitialize();
    return 0;
}
