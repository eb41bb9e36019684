// Signatures and verifications per second on "p256r1" with "sha2" over a
// small file, beside OpenSSL's brainpoolP256r1 ECDSA (EVP, SHA-256 over the
// same file), and the passphrase stretching time per stretch factor. Each
// ratio compares the same work: the signer's k and k G are timed on both
// sides, a signature written to a file is flushed and renamed on both sides,
// and the verify dialog's whole path is timed beside the bare verifier. The
// ratios the targets name (the dialog's time per file over the bare
// verifier's, 1,000 files over a libcrypto loop) are also measured with the
// two in turn, round by round, and those rounds' medians are the ones to read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <wx/init.h>
#include <openssl/ec.h>
#include <openssl/x509.h>

#include "bench/in_turn.h"
#include "bench/peer_commands.h"
#include "bench/round_spread.h"
#include "bench/scratch_files.h"
#include "core/globals.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"
#include "ecc/sign/signature_file.h"
#include "signing/prove.h"

namespace {

// A private scratch file, removed when the run ends or is interrupted.
std::string small_file_path;
const char* small_file = nullptr;

void write_small_file()
{
    static bool done = false;
    if (done)
        return;
    scratch_files::remove_stale("quorvant-bench-signing");
    small_file_path = scratch_files::add("quorvant-bench-signing");
    small_file = small_file_path.c_str();
    const int fd = open(small_file, O_WRONLY | O_CREAT | O_EXCL, 0600);
    FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        std::perror("bench scratch file");
        std::exit(1);
    }
    std::string text;
    for (int i = 0; i < 16; ++i)
        text += "A small document of a few hundred bytes to be signed. ";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    done = true;
}

std::string read_path(const std::string& path)
{
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

std::string read_file() { return read_path(small_file); }

struct our_key {
    ellipdomain dom;
    longnumber d{8};
    ellpoint q;
    our_key()
    {
        draw_ephemeral_key(d, dom.q_modul);
        q = dom.d0;
        longnumber dd(d);
        ellpoint::kmult(q, dd, dom, 0);
    }
};

our_key& key()
{
    static our_key k;
    return k;
}

void BM_ell_sign(benchmark::State& state)
{
    write_small_file();
    our_key& k = key();
    longnumber r(8), s(8);
    for (auto _ : state) {
        wxString hash("sha2");
        ell_sign(small_file, k.dom, k.d, r, s, hash, false, false, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ell_sign)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The precalculated form, its precalculation (k and k G) timed too: the peer
// draws and multiplies its k inside every signature.
void BM_ell_sign_prec(benchmark::State& state)
{
    write_small_file();
    our_key& k = key();
    longnumber r(8), s(8);
    ephem_prec rec;
    for (auto _ : state) {
        precalc_ephem(rec, k.dom, false);
        wxString hash("sha2");
        rec.ell_sign_prec(small_file, k.dom, k.d, r, s, hash);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ell_sign_prec)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What "Create Signature" costs: the precalculation, the signature and its
// ".ecsg" written through the temporary file, flush and rename.
void BM_sign_to_ecsg(benchmark::State& state)
{
    write_small_file();
    our_key& k = key();
    longnumber r(8), s(8);
    ephem_prec rec;
    scratch_files::remove_stale("quorvant-bench-ecsg");
    static const wxString signature(scratch_files::add("quorvant-bench-ecsg"));
    for (auto _ : state) {
        precalc_ephem(rec, k.dom, false);
        wxString hash("sha2");
        rec.ell_sign_prec(small_file, k.dom, k.d, r, s, hash);
        std::string text;
        signature_text(k.dom.name, r, s, hash, text);
        write_signature_file(signature, text, false);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_sign_to_ecsg)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ell_verify(benchmark::State& state)
{
    write_small_file();
    our_key& k = key();
    longnumber r(8), s(8);
    wxString hash("sha2");
    ell_sign(small_file, k.dom, k.d, r, s, hash, false, false, nullptr);
    bool ok = true;
    for (auto _ : state)
        ok &= ell_verify(small_file, k.dom, k.q, r, s, hash, false);
    if (!ok)
        state.SkipWithError("verification failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ell_verify)->Unit(benchmark::kMicrosecond)->UseRealTime();

// As the verify dialog meets it: a key and a signature arrive as text, the
// domain is made anew, and every call has another signer (16 keys in turn).
struct text_signature {
    wxString qx, qy, r, s;
};

const std::vector<text_signature>& fresh_signatures()
{
    static const std::vector<text_signature> all = [] {
        std::vector<text_signature> out;
        for (int i = 0; i < 16; ++i) {
            our_key k;
            longnumber r(8), s(8);
            wxString hash("sha2");
            ell_sign(small_file, k.dom, k.d, r, s, hash, false, false, nullptr);
            text_signature t;
            k.q.x.to_hex(t.qx, 0);
            k.q.y.to_hex(t.qy, 0);
            r.to_hex(t.r, 0);
            s.to_hex(t.s, 0);
            out.push_back(t);
        }
        return out;
    }();
    return all;
}

// ell_verify of the at-th fresh signature, its key and values read from text.
bool verify_fresh(size_t at)
{
    const text_signature& t = fresh_signatures()[at];
    ellipdomain dom;
    longnumber qx(8), qy(8), r(8), s(8);
    qx.from_hex(t.qx);
    qy.from_hex(t.qy);
    r.from_hex(t.r);
    s.from_hex(t.s);
    const ellpoint q(qx, qy);
    return ell_verify(small_file, dom, q, r, s, wxString("sha2"), false);
}

void BM_ell_verify_fresh_key(benchmark::State& state)
{
    write_small_file();
    const size_t count = fresh_signatures().size();
    size_t i = 0;
    bool ok = true;
    for (auto _ : state)
        ok &= verify_fresh(i++ % count);
    if (!ok)
        state.SkipWithError("verification failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ell_verify_fresh_key)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Standard output to /dev/null while it lives: the dialog's path prints its
// notices there with gui_mode clear.
struct quiet_stdout {
    int saved;
    quiet_stdout()
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~quiet_stdout()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
};

// What the verify dialog runs on the same fresh keys: prove_signature_file,
// which reads the ".ecsg", checks the key and verifies.
// The fresh signatures as ".ecsg" files, made once.
const std::vector<std::string>& fresh_signature_files()
{
    const std::vector<text_signature>& sigs = fresh_signatures();
    static const std::vector<std::string> files = [&] {
        std::vector<std::string> out;
        const ellipdomain dom;
        for (const text_signature& t : sigs) {
            const std::string prefix = "quorvant-bench-prove" + std::to_string(out.size());
            scratch_files::remove_stale(prefix);
            out.push_back(scratch_files::add(prefix));
            longnumber r(8), s(8);
            r.from_hex(t.r);
            s.from_hex(t.s);
            std::string text;
            signature_text(dom.name, r, s, "sha2", text);
            write_signature_file(wxString::FromUTF8(out.back().c_str()), text, false);
        }
        return out;
    }();
    return files;
}

// The dialog's check of the at-th fresh signature's file.
bool prove_fresh(size_t at)
{
    const text_signature& t = fresh_signatures()[at];
    prove_input in;
    in.file = small_file;
    in.signature_file = wxString::FromUTF8(fresh_signature_files()[at].c_str());
    in.key_domain = cur_domain.name;
    in.ax = t.qx;
    in.ay = t.qy;
    in.work_point.neutral = 0;
    return prove_signature_file(in).outcome == prove_outcome::verified;
}

void BM_prove_signature_file(benchmark::State& state)
{
    write_small_file();
    const size_t count = fresh_signature_files().size();
    size_t i = 0;
    bool ok = true;
    {
        quiet_stdout quiet;
        for (auto _ : state)
            ok &= prove_fresh(i++ % count);
    }
    if (!ok)
        state.SkipWithError("verification failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_prove_signature_file)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The two per file, in turn: each round runs 2,000 calls of one and then of
// the other (the one that goes first alternates); a round's ratio is the
// dialog's time over ell_verify's.
std::vector<double> per_file_ratios;
void BM_per_file_in_turn(benchmark::State& state)
{
    write_small_file();
    const size_t count = fresh_signature_files().size();
    const auto timed = [&](bool (*call)(size_t)) {
        bool ok = true;
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < 2000; ++i)
            ok &= call(i % count);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ok ? seconds : 0.0;
    };
    bool ok = true;
    quiet_stdout quiet;
    for (auto _ : state) {
        for (int round = 0; round < 11; ++round) {
            double prove = 0, verify = 0;
            if (round % 2 == 0) {
                prove = timed(prove_fresh);
                verify = timed(verify_fresh);
            } else {
                verify = timed(verify_fresh);
                prove = timed(prove_fresh);
            }
            ok &= prove > 0 && verify > 0;
            if (ok)
                per_file_ratios.push_back(prove / verify);
        }
    }
    if (!ok)
        state.SkipWithError("verification failed");
}
BENCHMARK(BM_per_file_in_turn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);


// The peer with a fresh key per call too: the public key decoded from its
// encoded point each time (16 keys in turn).
struct openssl_signer {
    std::vector<unsigned char> point; // uncompressed public point
    std::vector<unsigned char> sig;
};

EVP_PKEY* openssl_new_key()
{
    EVP_PKEY* p = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, NID_brainpoolP256r1);
    EVP_PKEY_keygen(ctx, &p);
    EVP_PKEY_CTX_free(ctx);
    return p;
}

std::vector<unsigned char> openssl_signature(EVP_PKEY* pkey, const std::string& data);

void BM_openssl_verify_fresh_key(benchmark::State& state)
{
    write_small_file();
    static const std::vector<openssl_signer> signers = [] {
        std::vector<openssl_signer> out;
        for (int i = 0; i < 16; ++i) {
            EVP_PKEY* p = openssl_new_key();
            openssl_signer s;
            s.sig = openssl_signature(p, read_file());
            unsigned char* enc = nullptr;
            const int len = i2d_PUBKEY(p, &enc);
            s.point.assign(enc, enc + len);
            OPENSSL_free(enc);
            EVP_PKEY_free(p);
            out.push_back(s);
        }
        return out;
    }();
    size_t i = 0;
    bool ok = true;
    for (auto _ : state) {
        const openssl_signer& s = signers[i++ % signers.size()];
        const std::string data = read_file();
        const unsigned char* in = s.point.data();
        EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &in, long(s.point.size()));
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, pkey);
        ok &= EVP_DigestVerify(md, s.sig.data(), s.sig.size(), (const unsigned char*)data.data(),
                               data.size()) == 1;
        EVP_MD_CTX_free(md);
        EVP_PKEY_free(pkey);
    }
    if (!ok)
        state.SkipWithError("verification failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_openssl_verify_fresh_key)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 1,000 small files, each with its signature, one signer: the dialog's path
// per file beside libcrypto's verification loop over the same files (each
// read, its key decoded once). A folder of its own, removed at the end.
struct thousand_files {
    static constexpr int count = 1000;
    std::string folder;
    std::vector<std::string> files;
    our_key key;
    wxString qx, qy;
    std::vector<std::vector<unsigned char>> openssl_sigs;
    std::vector<unsigned char> openssl_point;
    thousand_files()
    {
        quiet_stdout quiet; // the signer's notices
        char name[] = "/tmp/quorvant-bench-1000-XXXXXX";
        folder = mkdtemp(name) ? name : "";
        key.q.x.to_hex(qx, 0);
        key.q.y.to_hex(qy, 0);
        EVP_PKEY* pkey = openssl_new_key();
        unsigned char* enc = nullptr;
        const int len = i2d_PUBKEY(pkey, &enc);
        openssl_point.assign(enc, enc + len);
        OPENSSL_free(enc);
        for (int i = 0; i < count && !folder.empty(); ++i) {
            const std::string path = folder + "/doc" + std::to_string(i);
            const std::string text = "document number " + std::to_string(i) + std::string(400, '.');
            if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(text.data(), 1, text.size(), f);
                std::fclose(f);
            }
            longnumber r(8), s(8);
            wxString hash("sha2");
            ell_sign(wxString::FromUTF8(path.c_str()), key.dom, key.d, r, s, hash, false, false, nullptr);
            std::string sig;
            signature_text(key.dom.name, r, s, hash, sig);
            write_signature_file(wxString::FromUTF8((path + ".ecsg").c_str()), sig, false);
            openssl_sigs.push_back(openssl_signature(pkey, text));
            files.push_back(path);
        }
        EVP_PKEY_free(pkey);
        // The 2,000 files just written reach the disk now, not during the
        // first timed pass.
        ::sync();
    }
    ~thousand_files()
    {
        for (const std::string& f : files) {
            std::remove(f.c_str());
            std::remove((f + ".ecsg").c_str());
        }
        if (!folder.empty())
            rmdir(folder.c_str());
    }
};

thousand_files& thousand()
{
    static thousand_files t;
    return t;
}

// One pass of the dialog's path over the 1,000 files; false when one failed.
bool prove_1000(const thousand_files& t)
{
    quiet_stdout quiet;
    bool ok = t.files.size() == size_t(thousand_files::count);
    for (const std::string& f : t.files) {
        prove_input in;
        in.file = wxString::FromUTF8(f.c_str());
        in.signature_file = wxString::FromUTF8((f + ".ecsg").c_str());
        in.key_domain = cur_domain.name;
        in.ax = t.qx;
        in.ay = t.qy;
        in.work_point.neutral = 0;
        ok &= prove_signature_file(in).outcome == prove_outcome::verified;
    }
    return ok;
}

// The peer's pass: each file read and verified with libcrypto, the key decoded once.
bool openssl_verify_1000(const thousand_files& t)
{
    bool ok = true;
    const unsigned char* in = t.openssl_point.data();
    EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &in, long(t.openssl_point.size()));
    for (size_t i = 0; i < t.files.size(); ++i) {
        const std::string data = read_path(t.files[i]);
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, pkey);
        ok &= EVP_DigestVerify(md, t.openssl_sigs[i].data(), t.openssl_sigs[i].size(),
                               (const unsigned char*)data.data(), data.size()) == 1;
        EVP_MD_CTX_free(md);
    }
    EVP_PKEY_free(pkey);
    return ok;
}

void BM_prove_1000_files(benchmark::State& state)
{
    thousand_files& t = thousand();
    bool ok = true;
    for (auto _ : state)
        ok &= prove_1000(t);
    if (!ok)
        state.SkipWithError("verification failed");
    state.SetItemsProcessed(state.iterations() * thousand_files::count);
}
BENCHMARK(BM_prove_1000_files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_openssl_verify_1000_files(benchmark::State& state)
{
    thousand_files& t = thousand();
    bool ok = true;
    for (auto _ : state)
        ok &= openssl_verify_1000(t);
    if (!ok)
        state.SkipWithError("verification failed");
    state.SetItemsProcessed(state.iterations() * thousand_files::count);
}
BENCHMARK(BM_openssl_verify_1000_files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Both in turn, round by round: the peer's time over ours per round, so that
// a change in the machine's load between the two runs above does not count.
std::vector<double> thousand_ratios;

void BM_1000_files_in_rounds(benchmark::State& state)
{
    thousand_files& t = thousand();
    bool ok = true;
    for (auto _ : state) {
        for (int round = 0; round < 7; ++round) {
            const auto start = std::chrono::steady_clock::now();
            ok &= prove_1000(t);
            const auto middle = std::chrono::steady_clock::now();
            ok &= openssl_verify_1000(t);
            const auto end = std::chrono::steady_clock::now();
            thousand_ratios.push_back(std::chrono::duration<double>(end - middle).count() /
                                      std::chrono::duration<double>(middle - start).count());
        }
    }
    if (!ok)
        state.SkipWithError("verification failed");
}
BENCHMARK(BM_1000_files_in_rounds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

EVP_PKEY* openssl_key()
{
    static EVP_PKEY* pkey = [] {
        EVP_PKEY* p = nullptr;
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, NID_brainpoolP256r1);
        EVP_PKEY_keygen(ctx, &p);
        EVP_PKEY_CTX_free(ctx);
        return p;
    }();
    return pkey;
}

std::vector<unsigned char> openssl_signature(EVP_PKEY* pkey, const std::string& data)
{
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    size_t len = 0;
    EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, pkey);
    EVP_DigestSign(md, nullptr, &len, (const unsigned char*)data.data(), data.size());
    std::vector<unsigned char> sig(len);
    EVP_DigestSign(md, sig.data(), &len, (const unsigned char*)data.data(), data.size());
    sig.resize(len);
    EVP_MD_CTX_free(md);
    return sig;
}

// The peer reads the file each time too, as the signer of the program does.
void BM_openssl_sign(benchmark::State& state)
{
    write_small_file();
    EVP_PKEY* pkey = openssl_key();
    for (auto _ : state) {
        const std::string data = read_file();
        benchmark::DoNotOptimize(openssl_signature(pkey, data));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_openssl_sign)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The peer of "signed into .ecsg": its signature written as ours is, through
// a new temporary file, flushed, renamed over the old one.
void BM_openssl_sign_to_file(benchmark::State& state)
{
    write_small_file();
    EVP_PKEY* pkey = openssl_key();
    scratch_files::remove_stale("quorvant-bench-ossl-sig");
    static const std::string target = scratch_files::add("quorvant-bench-ossl-sig");
    const std::string temporary = target + ".tmp";
    bool ok = true;
    for (auto _ : state) {
        const std::vector<unsigned char> sig = openssl_signature(pkey, read_file());
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ok &= fd >= 0 && write(fd, sig.data(), sig.size()) == ssize_t(sig.size()) && fsync(fd) == 0;
        ok &= fd >= 0 && close(fd) == 0 && rename(temporary.c_str(), target.c_str()) == 0;
    }
    if (!ok)
        state.SkipWithError("signature file not written");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_openssl_sign_to_file)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_openssl_verify(benchmark::State& state)
{
    write_small_file();
    EVP_PKEY* pkey = openssl_key();
    const std::vector<unsigned char> sig = openssl_signature(pkey, read_file());
    bool ok = true;
    for (auto _ : state) {
        const std::string data = read_file();
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, pkey);
        ok &= EVP_DigestVerify(md, sig.data(), sig.size(), (const unsigned char*)data.data(),
                               data.size()) == 1;
        EVP_MD_CTX_free(md);
    }
    if (!ok)
        state.SkipWithError("verification failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_openssl_verify)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One large file (256 MiB) signed as "Create Signature" does it with "sha4"
// (the precalculation, the signature, its ".ecsg" written through a temporary
// file, flushed and renamed), in turn over five rounds with `openssl dgst
// -sha512 -sign` (brainpoolP256r1, its signature file flushed); then the
// signature verified beside `openssl dgst -sha512 -verify`.
struct large_document {
    std::string path, signature, key_pem, public_pem, openssl_signature;
    bool made = false;
    large_document()
    {
        const auto scratch = [](const std::string& name) {
            scratch_files::remove_stale(name);
            return scratch_files::add(name);
        };
        path = scratch("quorvant-bench-large-doc");
        signature = scratch("quorvant-bench-large-doc-ecsg");
        key_pem = scratch("quorvant-bench-large-doc-key");
        public_pem = scratch("quorvant-bench-large-doc-pub");
        openssl_signature = scratch("quorvant-bench-large-doc-sig");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::vector<unsigned char> block(1 << 20);
        uint32_t x = 2463534242u;
        bool ok = f != nullptr;
        for (int mib = 0; ok && mib < 256; ++mib) {
            for (auto& b : block) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = static_cast<unsigned char>(x);
            }
            ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
        }
        if (f && std::fclose(f) != 0)
            ok = false;
        ::sync();
        made = ok;
    }
    static constexpr double bytes = double(size_t(256) << 20);
};

large_document& large_doc()
{
    static large_document d;
    return d;
}

double seconds_of(const std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours: what "Create Signature" costs on the large file; r and s keep the signature.
double timed_large_sign(const large_document& doc, longnumber& r, longnumber& s)
{
    quiet_stdout quiet;
    our_key& k = key();
    ephem_prec rec;
    const auto start = std::chrono::steady_clock::now();
    precalc_ephem(rec, k.dom, false);
    wxString hash("sha4");
    if (rec.ell_sign_prec(wxString::FromUTF8(doc.path.c_str()), k.dom, k.d, r, s, hash) < 0)
        return 0;
    std::string text;
    signature_text(k.dom.name, r, s, hash, text);
    if (write_signature_file(wxString::FromUTF8(doc.signature.c_str()), text, false) != signature_write::written)
        return 0;
    return seconds_of(start);
}

turn_result large_sign_result, large_verify_result;

void BM_large_file_sign_in_turn(benchmark::State& state)
{
    large_document& doc = large_doc();
    if (!doc.made) {
        state.SkipWithError("the large file could not be made");
        return;
    }
    longnumber r(8), s(8);
    std::vector<turn_side> sides = {{"\"sha4\" signature into .ecsg", [&] { return timed_large_sign(doc, r, s); }, nullptr}};
    const bool openssl = command_available("openssl") &&
                         run_command({"openssl", "ecparam", "-name", "brainpoolP256r1", "-genkey", "-noout", "-out", doc.key_pem}) &&
                         run_command({"openssl", "ec", "-in", doc.key_pem, "-pubout", "-out", doc.public_pem});
    if (!openssl) {
        std::printf("(openssl is not installed: left out)\n");
        state.SkipWithError("no peer");
        return;
    }
    sides.push_back({"openssl dgst -sha512 -sign", [&doc] {
                         return timed_commands({{"openssl", "dgst", "-sha512", "-sign", doc.key_pem, "-out",
                                                 doc.openssl_signature, doc.path},
                                                {"sync", doc.openssl_signature}});
                     }, nullptr});
    for (auto _ : state) {
        large_sign_result = run_in_turn(sides, 5);
        if (!rounds_taken(state, large_sign_result, large_document::bytes))
            return;
    }
    // The last signature of each side, verified in turn.
    our_key& k = key();
    std::vector<turn_side> verify = {
        {"\"sha4\" verification", [&] {
             const auto start = std::chrono::steady_clock::now();
             wxString hash("sha4");
             return ell_verify(wxString::FromUTF8(doc.path.c_str()), k.dom, k.q, r, s, hash, false) ? seconds_of(start) : 0;
         }, nullptr},
        {"openssl dgst -sha512 -verify", [&doc] {
             return timed_commands({{"openssl", "dgst", "-sha512", "-verify", doc.public_pem, "-signature",
                                     doc.openssl_signature, doc.path}});
         }, nullptr}};
    large_verify_result = run_in_turn(verify, 5);
    if (!large_verify_result.failed.empty())
        state.SkipWithError((large_verify_result.failed + " failed").c_str());
}
BENCHMARK(BM_large_file_sign_in_turn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The login's stretching (stretchdom_253, the default stretch domain) and
// the wide stretch domain, per stretch factor.
void stretch_rounds(benchmark::State& state, ellipdomain& dom)
{
    longnumber salt(8);
    salt.from_hex("00112233445566778899aabbccddeeff");
    longnumber k(8);
    for (auto _ : state)
        kyprep(k, "a passphrase of the usual kind", &salt, &dom, int(state.range(0)), 64, false);
}

void BM_kyprep(benchmark::State& state)
{
    ellipdomain dom;
    dom.set_stretchdom_253();
    stretch_rounds(state, dom);
}
BENCHMARK(BM_kyprep)->Arg(1)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_kyprep_1024(benchmark::State& state)
{
    ellipdomain dom;
    dom.set_stretchdom_1024();
    stretch_rounds(state, dom);
}
BENCHMARK(BM_kyprep_1024)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps every run's rate so that the ratios can be printed at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    // Colour codes only for a terminal, as the library's own reporter does.
    ratio_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end())
                rates[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

void print_ratio(const ratio_reporter& rep, const char* ours, const char* peer, const char* what)
{
    auto a = rep.rates.find(ours), b = rep.rates.find(peer);
    if (a == rep.rates.end() || b == rep.rates.end() || b->second <= 0)
        return;
    std::printf("%-34s %10.0f/s  OpenSSL %10.0f/s  ratio %.2fx\n", what, a->second, b->second,
                a->second / b->second);
}

} // namespace

int main(int argc, char** argv)
{
    gui_mode = 0;
    wxInitialize(); // the verifier's and the multiplication's threads need it
    benchmark::Initialize(&argc, argv);
    ratio_reporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    print_ratio(rep, "BM_ell_sign/real_time", "BM_openssl_sign/real_time", "ell_sign (p256r1, sha2)");
    print_ratio(rep, "BM_ell_sign_prec/real_time", "BM_openssl_sign/real_time",
                "ell_sign_prec (precalculation timed)");
    print_ratio(rep, "BM_sign_to_ecsg/real_time", "BM_openssl_sign_to_file/real_time",
                "signed into .ecsg / into a file");
    print_ratio(rep, "BM_ell_verify/real_time", "BM_openssl_verify/real_time",
                "ell_verify (p256r1, sha2)");
    print_ratio(rep, "BM_ell_verify_fresh_key/real_time", "BM_openssl_verify_fresh_key/real_time",
                "ell_verify, fresh key from text");
    print_ratio(rep, "BM_prove_signature_file/real_time", "BM_openssl_verify_fresh_key/real_time",
                "prove_signature_file (the dialog's)");
    {
        // The dialog's path beside the bare verifier on the same fresh keys.
        auto a = rep.rates.find("BM_prove_signature_file/real_time");
        auto b = rep.rates.find("BM_ell_verify_fresh_key/real_time");
        if (a != rep.rates.end() && b != rep.rates.end() && a->second > 0)
            std::printf("%-34s time per file %.2fx ell_verify's (best rates; fresh key from text)\n",
                        "prove_signature_file", b->second / a->second);
    }
    if (!per_file_ratios.empty()) {
        const round_spread v = spread_of(per_file_ratios);
        std::printf("%-34s %zu rounds, time per file over ell_verify's min %.2fx median %.2fx max %.2fx "
                    "(target <= 1.3)\n",
                    "prove_signature_file in turn", per_file_ratios.size(), v.least, v.median, v.greatest);
    }
    print_ratio(rep, "BM_prove_1000_files/iterations:3/real_time", "BM_openssl_verify_1000_files/iterations:3/real_time",
                "1,000 files, the dialog's path (best rates)");
    if (!thousand_ratios.empty()) {
        const round_spread v = spread_of(thousand_ratios);
        std::printf("%-34s %zu rounds, ratio min %.2fx median %.2fx max %.2fx (target >= 2.5)\n",
                    "1,000 files, both in turn", thousand_ratios.size(), v.least, v.median, v.greatest);
    }
    if (!large_sign_result.seconds.empty() && !large_sign_result.seconds[0].empty()) {
        std::printf("\n");
        print_in_turn("one 256 MiB file signed (p256r1 / brainpoolP256r1)", large_sign_result, large_document::bytes,
                      {{"openssl dgst -sha512 -sign", 0.9}});
        print_in_turn("and verified", large_verify_result, large_document::bytes);
    }
    benchmark::Shutdown();
    scratch_files::remove_all();
    wxUninitialize();
    return 0;
}
