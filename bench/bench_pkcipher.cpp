// Enciphering one large file for a "p256r1" (brainpoolP256r1) public key, with
// "aes" and with the default counter mode "G_wrb_8y", beside two real peers
// on the same file in the same run: `openssl pkeyutl -derive` with a fresh
// ephemeral key followed by `openssl enc -aes-256-cbc`, and `gpg --encrypt
// -z 0` to a brainpoolP256r1 key in a throwaway GNUPGHOME (target: "aes"
// at least 0.7 times the openssl pair).
// The way back beside the same peers: "Do Decipher" of that file ("aes" and
// "G_wrb_8y", uncapped and "intrinsic"), `openssl pkeyutl -derive` with the
// recipient's key followed by `openssl enc -d`, and `gpg --decrypt` (target:
// "aes" at least 0.8 times the openssl pair and at least as fast as gpg). The
// block road's time is split into the body decipherment into one file and the
// rest (the name search and the rename). Every peer's output is flushed, as ours is.
// After the table of best rates, "aes" and the peers run again in turn over
// five rounds, and the ratios printed against the targets are those rounds'.
// QUORVANT_BENCH_MIB sets the file size (default 256).
#include "bench/file_bench_util.h"
#include "bench/round_spread.h"
#include "bench/pkcipher_sign_entry.h"
#include "core/gui_mode.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/decipher_file.h"
#include "keystore/globals.h"
#include "pkcipher/decipher_block_modes.h"
#include "pkcipher/decipher_driver.h"
#include "pkcipher/ell_encipher.h"
#include "pkcipher/pk_questions.h"
#include "session/globals.h"
#include "session/session_state.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <wx/init.h>

namespace {

std::string folder, plain_path;
size_t file_bytes = 0;
ell_pubkey recipient;
longnumber recipient_d;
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
    recipient_d.set_secret(true);
    recipient_d.assign(d, 0);
    ellpoint a(cur_domain.d0);
    ellpoint::kmult(a, d, cur_domain, 1);
    recipient.set(a, cur_domain.name, "bench_key", "Bench Recipient");
    // The deciphering side holds the matching private key.
    cur_privkey.set(recipient_d, cur_domain.name, "bench_key", "Bench Recipient");
    cur_privkey.a.assign(a);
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

// "Do Encipher" of the plain file for the recipient into output.
bool encipher_for_recipient(int cipher_index, const std::string& output, bool intrinsic)
{
    encipher_request rq;
    rq.plain_path = plain_path;
    rq.output_path = output;
    rq.cipher_index = cipher_index;
    rq.domain_name = recipient.domname;
    recipient.a.x.to_hex(rq.ax, 0);
    recipient.a.y.to_hex(rq.ay, 0);
    rq.recipient = &recipient;
    rq.nada_cap = intrinsic;
    last_activity_time = session_now();
    wxString plain;
    ellipdomain dom;
    return elliptic_encipher_file(rq, plain, dom) == encipher_result::done;
}

bool run_quorvant(int cipher_index)
{
    // The last run's cipher goes first: an existing cipher file is replaced
    // only after a yes, and a benchmark has nobody to answer.
    const std::string out = folder + "/cipher.out";
    std::remove(out.c_str());
    return encipher_for_recipient(cipher_index, out, false);
}

void bm_quorvant(benchmark::State& state, int cipher_index)
{
    for (auto _ : state)
        if (!run_quorvant(cipher_index))
            state.SkipWithError("encipher failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

// A fresh ephemeral key, the derivation, then the file under the derived key
// (a throwaway key of the benchmark: it may stand on the command line).
bool run_openssl()
{
    return sh(
        "cd '" + folder + "' && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:brainpoolP256r1 -out eph.pem"
        " && openssl pkeyutl -derive -inkey eph.pem -peerkey recip_pub.pem -out secret.bin"
        " && openssl enc -aes-256-cbc -K $(od -An -tx1 secret.bin | tr -d ' \\n')"
        " -iv 000102030405060708090a0b0c0d0e0f -in '" + plain_path + "' -out openssl.out && sync openssl.out") == 0;
}

void bm_openssl(benchmark::State& state)
{
    if (!have_openssl) {
        state.SkipWithError("no openssl");
        return;
    }
    for (auto _ : state)
        if (!run_openssl())
            state.SkipWithError("openssl failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

bool run_gpg()
{
    return sh("GNUPGHOME='" + folder + "/gnupg' gpg --batch --yes --trust-model always -z 0 "
              "-r bench@example.invalid -o '" + folder + "/gpg.out' --encrypt '" + plain_path +
              "' && sync '" + folder + "/gpg.out'") == 0;
}

void bm_gpg(benchmark::State& state)
{
    if (!have_gpg) {
        state.SkipWithError("no gpg");
        return;
    }
    for (auto _ : state)
        if (!run_gpg())
            state.SkipWithError("gpg failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

// The cipher files the decipher side reads, in a folder of their own (the
// restored file takes its stored name there and is removed after each run).
std::string dec_folder;
bool write_bench_cipher(int cipher_index, bool intrinsic, const std::string& name)
{
    return encipher_for_recipient(cipher_index, dec_folder + "/" + name, intrinsic);
}

void remove_restored()
{
    std::error_code ec;
    std::filesystem::remove(dec_folder + "/bench.plain", ec);
}

bool run_quorvant_decipher(const std::string& name)
{
    const std::string path = dec_folder + "/" + name;
    last_activity_time = session_now();
    decipher_state s;
    return do_decipher(s, wxString::FromUTF8(path.c_str()), true);
}

void bm_quorvant_decipher(benchmark::State& state, const std::string name)
{
    for (auto _ : state) {
        if (!run_quorvant_decipher(name))
            state.SkipWithError("decipher failed");
        state.PauseTiming();
        remove_restored();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

// The block road's first part alone: the body from its offset into the plain
// temporary, as the road does it.
void bm_aes_body_only(benchmark::State& state)
{
    const std::string path = dec_folder + "/dec_aes", out = dec_folder + "/body.tmp";
    decipher_state s;
    if (!read_cipher_header(s, wxString::FromUTF8(path.c_str()))) {
        state.SkipWithError("no header");
        return;
    }
    const std::string bytes = [&] {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::string head(4096, '\0');
        head.resize(f ? std::fread(&head[0], 1, head.size(), f) : 0);
        if (f)
            std::fclose(f);
        return head;
    }();
    const uint32_t offset = uint32_t(bytes.find("X:") + 2);
    use_key_domain(s);
    secure_bytes key;
    if (!derive_body_key(s, key)) {
        state.SkipWithError("no key");
        return;
    }
    const lock_parameters lp = lock_parameters_of("aes");
    for (auto _ : state) {
        if (!decipher_file(int32_t(offset), path, out, s.body_key.digits, int(s.body_key.len), lp.p, lp.r, lp.h, 1,
                           "aes", false))
            state.SkipWithError("body failed");
        state.PauseTiming();
        std::remove(out.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

// The recipient's side of the openssl pair: the derivation from the
// recipient's key and the sender's ephemeral public key, then the file.
bool have_openssl_cipher = false;
bool run_openssl_decipher()
{
    return sh("cd '" + folder + "' && openssl pkeyutl -derive -inkey recip.pem -peerkey eph_d_pub.pem"
              " -out secret_r.bin && openssl enc -d -aes-256-cbc -K $(od -An -tx1 secret_r.bin | tr -d "
              "' \\n') -iv 000102030405060708090a0b0c0d0e0f -in openssl_d.out -out openssl.dec && sync openssl.dec") == 0;
}

void bm_openssl_decipher(benchmark::State& state)
{
    if (!have_openssl_cipher) {
        state.SkipWithError("no openssl");
        return;
    }
    for (auto _ : state)
        if (!run_openssl_decipher())
            state.SkipWithError("openssl failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

bool have_gpg_cipher = false;
bool run_gpg_decipher()
{
    return sh("GNUPGHOME='" + folder + "/gnupg' gpg --batch --yes -o '" + folder + "/gpg.dec' --decrypt '" + folder +
              "/gpg.out' && sync '" + folder + "/gpg.dec'") == 0;
}

void bm_gpg_decipher(benchmark::State& state)
{
    if (!have_gpg_cipher) {
        state.SkipWithError("no gpg");
        return;
    }
    for (auto _ : state)
        if (!run_gpg_decipher())
            state.SkipWithError("gpg failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

// Ours and the peers in turn, round by round, the order turning from round
// to round, so that a round's ratios (a peer's time over ours) compare runs
// made close together: on this kind of machine the disk's pace alone moves a
// single run by half.
constexpr int turn_rounds = 5;
double timed(const std::function<bool()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    if (!run())
        return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The ratios of each peer's time over ours, one per round; empty for a peer
// that is not there or a run that failed.
std::vector<std::vector<double>> in_turn(const std::function<bool()>& ours,
                                         const std::vector<std::function<bool()>>& peers,
                                         const std::function<void()>& after_ours)
{
    std::vector<std::vector<double>> ratios(peers.size());
    const size_t n = peers.size() + 1;
    for (int i = 0; i < turn_rounds; ++i) {
        std::vector<double> t(n, 0);
        for (size_t k = 0; k < n; ++k) {
            const size_t which = (size_t(i) + k) % n;
            ::sync();
            t[which] = which == 0 ? timed(ours) : timed(peers[which - 1]);
            if (which == 0 && after_ours)
                after_ours();
        }
        for (size_t p = 0; p < peers.size(); ++p)
            if (t[0] > 0 && t[p + 1] > 0)
                ratios[p].push_back(t[p + 1] / t[0]);
    }
    return ratios;
}

void print_spread(const char* what, const std::vector<double>& ratios, const char* target)
{
    if (ratios.size() != size_t(turn_rounds))
        return;
    const round_spread r = spread_of(ratios);
    std::printf("%-34s %.2f / %.2f / %.2f%s\n", what, r.least, r.median, r.greatest, target);
}

} // namespace

int main(int argc, char** argv)
{
    if (!start_file_bench(&argc, argv, "pkcipher", folder, file_bytes))
        return 1;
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
    // The decipher side's files: ours, and the peers' own (made once here).
    dec_folder = folder + "/dec";
    std::filesystem::create_directory(dec_folder);
    pk_seams().cap_question = [](wxWindow*, const wxString&, wxString& key, bool&) {
        key = "intrinsic";
        return 1;
    };
    const bool ours = write_bench_cipher(3, false, "dec_aes") && write_bench_cipher(3, true, "dec_aes_cap") &&
                      write_bench_cipher(5, false, "dec_ctr") && write_bench_cipher(5, true, "dec_ctr_cap");
    if (!ours)
        std::fprintf(stderr, "could not write the cipher files to decipher\n");
    have_openssl_cipher =
        have_openssl &&
        // Names of its own: the encipher side's run makes new "eph.pem" and "openssl.out".
        sh("cd '" + folder + "' && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:brainpoolP256r1 -out eph_d.pem"
           " && openssl pkey -in eph_d.pem -pubout -out eph_d_pub.pem"
           " && openssl pkeyutl -derive -inkey eph_d.pem -peerkey recip_pub.pem -out secret_d.bin"
           " && openssl enc -aes-256-cbc -K $(od -An -tx1 secret_d.bin | tr -d ' \\n')"
           " -iv 000102030405060708090a0b0c0d0e0f -in '" + plain_path + "' -out openssl_d.out") == 0;
    have_gpg_cipher = have_gpg && sh("GNUPGHOME='" + folder + "/gnupg' gpg --batch --yes --trust-model always -z 0 "
                                     "-r bench@example.invalid -o '" + folder + "/gpg.out' --encrypt '" + plain_path +
                                     "'") == 0;
    if (ours) {
        auto reg = [](const char* title, const std::string& file) {
            benchmark::RegisterBenchmark(title, bm_quorvant_decipher, file)->Iterations(2)->UseRealTime()->Unit(
                benchmark::kMillisecond);
        };
        reg("quorvant/decipher/aes", "dec_aes");
        benchmark::RegisterBenchmark("openssl/derive+aes-256-cbc -d", bm_openssl_decipher)->Iterations(2)->UseRealTime()->Unit(
            benchmark::kMillisecond);
        benchmark::RegisterBenchmark("quorvant/decipher/aes body only", bm_aes_body_only)->Iterations(2)->UseRealTime()->Unit(
            benchmark::kMillisecond);
        reg("quorvant/decipher/aes intrinsic", "dec_aes_cap");
        reg("quorvant/decipher/G_wrb_8y", "dec_ctr");
        benchmark::RegisterBenchmark("gpg/decrypt", bm_gpg_decipher)->Iterations(2)->UseRealTime()->Unit(
            benchmark::kMillisecond);
        reg("quorvant/decipher/G_wrb_8y intrinsic", "dec_ctr_cap");
    }
    pk_sign_bench::register_entries(folder, plain_path, file_bytes, recipient);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<std::function<bool()>> enc_peers, dec_peers;
    if (have_openssl)
        enc_peers.push_back(run_openssl);
    if (have_gpg)
        enc_peers.push_back(run_gpg);
    if (have_openssl_cipher)
        dec_peers.push_back(run_openssl_decipher);
    if (have_gpg_cipher)
        dec_peers.push_back(run_gpg_decipher);
    const auto enc = in_turn([] { return run_quorvant(3); }, enc_peers, nullptr);
    const auto dec = ours ? in_turn([] { return run_quorvant_decipher("dec_aes"); }, dec_peers, remove_restored)
                          : std::vector<std::vector<double>>(dec_peers.size());

    std::printf("\n%-28s %10s\n", "", "MB/s");
    for (const auto& [name, rate] : reporter.rates)
        std::printf("%-28s %10.1f\n", name.c_str(), rate / 1e6);
    std::printf("\n\"aes\", in turn, %d rounds: a peer's time over ours, min / median / max\n", turn_rounds);
    size_t e = 0, d = 0;
    if (have_openssl)
        print_spread("encipher aes / openssl pair", enc[e++], " (target >= 0.70)");
    if (have_gpg)
        print_spread("encipher aes / gpg", enc[e++], "");
    if (have_openssl_cipher)
        print_spread("decipher aes / openssl pair", dec[d++], " (target >= 0.80)");
    if (have_gpg_cipher)
        print_spread("decipher aes / gpg", dec[d++], " (target >= 1.00)");
    const double ossl = reporter.rate("openssl/derive+aes-256-cbc"), gpg = reporter.rate("gpg/encrypt-z0");
    const double ctr = reporter.rate("quorvant/encipher/G_wrb_8y"), dctr = reporter.rate("quorvant/decipher/G_wrb_8y");
    const double dossl = reporter.rate("openssl/derive+aes-256-cbc -d"), dgpg = reporter.rate("gpg/decrypt");
    std::printf("\n\"G_wrb_8y\", best rate over the peer's best:\n");
    if (ossl > 0)
        std::printf("encipher / openssl pair: %.2f\n", ctr / ossl);
    if (gpg > 0)
        std::printf("encipher / gpg:          %.2f\n", ctr / gpg);
    if (dossl > 0)
        std::printf("decipher / openssl pair: %.2f\n", dctr / dossl);
    if (dgpg > 0)
        std::printf("decipher / gpg:          %.2f\n", dctr / dgpg);

    const double daes = reporter.rate("quorvant/decipher/aes");
    const double body = reporter.rate("quorvant/decipher/aes body only");
    if (daes > 0 && body > 0) {
        // Seconds per byte add up: the body, then the split and the rename.
        const double whole = 1 / daes, first = 1 / body;
        std::printf("aes road: body %.0f%%, the rest (name search, rename) %.0f%%\n",
                    100 * first / whole, 100 * (whole - first) / whole);
        if (first > whole)
            std::printf("  (the body, timed on its own, took longer than the whole road: the disk's pace moved "
                        "between them)\n");
    }

    pk_sign_bench::report(reporter);
    if (have_gpg)
        sh("gpgconf --homedir '" + folder + "/gnupg' --kill gpg-agent");
    end_file_bench(folder);
    return 0;
}
