#pragma once
// The sign-and-encipher entry of bench_pkcipher: one large file signed and
// enciphered in one step ("Do Sign && Enciph" with "aes" and "sha4") for the
// benchmark's "p256r1" key, signed with the current private key, beside
// `gpg --sign --encrypt -z 0` with brainpoolP256r1 keys of its own (a
// signing primary key and an encryption subkey in a throwaway GNUPGHOME
// inside the benchmark's folder). No target; the ratio is printed, and
// where the time goes: the run's pieces measured on their own (the
// signature's digest, a whole-file splice (a run makes three: compound,
// body plaintext, cipher file), the "aes" body).
#include "bench/file_bench_util.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "filecipher/encipher_file.h"
#include "filecipher/formats/splice.h"
#include "pkcipher/sign_encipher.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace pk_sign_bench {

struct context {
    std::string folder, plain, small;
    size_t bytes = 0;
    ell_pubkey recipient;
    bool have_gpg = false;
};
inline context& ctx()
{
    static context c;
    return c;
}

inline int sh(const std::string& command)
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

inline std::string gpg_home()
{
    return ctx().folder + "/gnupg-sign";
}

inline void bm_sign_encipher(benchmark::State& state)
{
    sign_encipher_request rq;
    rq.document = ctx().plain;
    rq.output = ctx().folder + "/sign-out/cipher.bin";
    rq.cipher_entry = 4; // "aes"
    rq.hash_entry = 1;   // "sha4"
    const std::string out = rq.output.utf8_string();
    for (auto _ : state) {
        // The last run's cipher goes first: an existing cipher file is
        // replaced only after a yes, and a benchmark has nobody to answer.
        state.PauseTiming();
        std::remove(out.c_str());
        state.ResumeTiming();
        quiet_stdout quiet;
        if (sign_n_encipher(nullptr, rq, ctx().recipient) != sign_encipher_end::enciphered)
            state.SkipWithError("sign and encipher failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ctx().bytes));
}

inline void bm_gpg(benchmark::State& state)
{
    if (!ctx().have_gpg) {
        state.SkipWithError("no gpg");
        return;
    }
    const std::string run = "GNUPGHOME='" + gpg_home() + "' gpg --batch --yes --trust-model always -z 0 "
                            "--pinentry-mode loopback --passphrase '' -u signer@example.invalid "
                            "-r signer@example.invalid -o '" + ctx().folder + "/gpg-sign.out' --sign --encrypt '" +
                            ctx().plain + "' && sync '" + ctx().folder + "/gpg-sign.out'";
    for (auto _ : state)
        if (sh(run) != 0)
            state.SkipWithError("gpg failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ctx().bytes));
}

inline void bm_piece_sign(benchmark::State& state)
{
    longnumber r, s;
    wxString hash = "sha4";
    for (auto _ : state) {
        quiet_stdout quiet;
        if (ell_sign(ctx().plain, cur_domain, cur_privkey.d, r, s, hash, false, false, nullptr) != 0)
            state.SkipWithError("sign failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ctx().bytes));
}

inline void bm_piece_copy(benchmark::State& state)
{
    for (auto _ : state)
        if (!splice_files_term(ctx().small, ctx().plain, ctx().folder + "/joined", "split_here:", 0))
            state.SkipWithError("splice failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ctx().bytes));
}

inline void bm_piece_body(benchmark::State& state)
{
    unsigned char key[32];
    for (unsigned i = 0; i < sizeof key; ++i)
        key[i] = static_cast<unsigned char>(i * 37 + 11);
    for (auto _ : state) {
        quiet_stdout quiet;
        if (!encipher_file_to(ctx().plain, ctx().folder + "/body", key, int(sizeof key), 0, 1, 16, 1, "aes", false))
            state.SkipWithError("encipher failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ctx().bytes));
}

// Makes the peer's keys and registers the entry's runs (after the others).
// The signer is cur_privkey, which must not be a publicly known key.
inline void register_entries(const std::string& folder, const std::string& plain, size_t bytes,
                             const ell_pubkey& recipient)
{
    context& c = ctx();
    c.folder = folder;
    c.plain = plain;
    c.small = folder + "/sign-small";
    c.bytes = bytes;
    c.recipient.assign(&recipient);
    write_pattern_file(c.small, 0);
    sh("mkdir -p '" + folder + "/sign-out'");
    c.have_gpg = sh("command -v gpg") == 0 &&
                 sh("mkdir -m 700 '" + gpg_home() + "' && export GNUPGHOME='" + gpg_home() +
                    "' && gpg --batch --passphrase '' --quick-generate-key 'signer <signer@example.invalid>' "
                    "brainpoolP256r1 sign never && "
                    "gpg --batch --passphrase '' --quick-add-key "
                    "$(gpg --list-keys --with-colons | awk -F: '/^fpr/{print $10; exit}') brainpoolP256r1 encr "
                    "never") == 0;
    auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    reg("quorvant/sign+encipher/aes/sha4", bm_sign_encipher);
    reg("gpg/sign+encrypt-z0", bm_gpg);
    reg("sign piece/ell_sign sha4", bm_piece_sign);
    reg("sign piece/one splice", bm_piece_copy);
    reg("sign piece/encipher_file aes", bm_piece_body);
}

// The ratio and where a run's time goes; stops the peer's agent.
inline void report(const ratio_reporter& reporter)
{
    const double ours = reporter.rate("quorvant/sign+encipher/aes/sha4"), gpg = reporter.rate("gpg/sign+encrypt-z0");
    if (gpg > 0)
        std::printf("sign+encipher / gpg --sign --encrypt: %.2f\n", ours / gpg);
    const double sign = reporter.rate("sign piece/ell_sign sha4"), copy = reporter.rate("sign piece/one splice"),
                 body = reporter.rate("sign piece/encipher_file aes");
    if (sign > 0 && copy > 0 && body > 0 && ours > 0) {
        const double n = double(ctx().bytes), total = n / ours;
        const double t_sign = n / sign, t_copy = 3 * n / copy, t_body = n / body;
        std::printf("sign+encipher run %.2f s: digest %.2f s, three whole-file splices %.2f s, \"aes\" body "
                    "%.2f s, the rest (removals, flushes) %.2f s\n",
                    total, t_sign, t_copy, t_body, total - t_sign - t_copy - t_body);
        if (total < t_sign + t_copy + t_body)
            std::printf("  (the pieces, each timed on its own, took longer than the whole run: the disk's pace moved "
                        "between them)\n");
    }
    if (ctx().have_gpg)
        sh("gpgconf --homedir '" + gpg_home() + "' --kill gpg-agent");
}

} // namespace pk_sign_bench
