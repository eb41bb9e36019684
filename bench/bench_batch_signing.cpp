// A batch of 1,000 signatures (the batch signer of "ellip_Sign", one
// ".ecsg" per file) in a folder of 1,000 files and in a folder of 20,000,
// beside a one-process signer of the same batch (minisign -S -m over the
// same 1,000 files, when it is installed). The cost of a signature must not
// grow with its folder: the ratio 20,000 over 1,000 (target <= 1.2), and the
// batch in the big folder over the one-process signer (target <= 1.0).
// The three runs go in turn, round by round, and the rounds' medians are
// the figures to read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/init.h>

#include "bench/round_spread.h"
#include "bench/scratch_files.h"
#include "core/globals.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/ephem_prec.h"
#include "signing/sign_file.h"

namespace {

constexpr int batch = 1000;

struct quiet_stdout {
    int saved;
    quiet_stdout()
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        std::freopen("/dev/null", "w", stdout);
    }
    ~quiet_stdout()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
};

bool write_text(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// A folder of its own in the bench build folder: the batch's documents and,
// for the big one, others up to the folder's size. Removed at the end.
struct signing_folder {
    std::string path;
    std::vector<wxString> documents;
    std::vector<std::string> all;
    signing_folder(const std::string& name, int size)
    {
        path = scratch_files::folder() + "/" + name + "-" + std::to_string(getpid());
        ::mkdir(path.c_str(), 0700);
        for (int i = 0; i < size; ++i) {
            const std::string file = path + "/doc" + std::to_string(i) + ".txt";
            write_text(file, "document number " + std::to_string(i) + std::string(400, '.'));
            all.push_back(file);
            if (i < batch)
                documents.push_back(wxString::FromUTF8(file.c_str()));
        }
    }
    void remove_signatures() const
    {
        for (const wxString& d : documents) {
            std::remove((d.utf8_string() + ".ecsg").c_str());
            std::remove((d.utf8_string() + ".minisig").c_str());
        }
    }
    ~signing_folder()
    {
        remove_signatures();
        for (const std::string& f : all)
            std::remove(f.c_str());
        ::rmdir(path.c_str());
    }
};

struct signer {
    ellipdomain dom;
    ell_privkey key;
    signer()
    {
        longnumber d(8);
        d.set_secret(true);
        draw_ephemeral_key(d, dom.q_modul);
        key.set(d, dom.name, "bench_key", "Bench Signer");
    }
};

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The batch signer over the folder's 1,000 documents; false when one failed.
bool sign_batch(signer& s, const signing_folder& f, double& seconds)
{
    f.remove_signatures();
    ::sync();
    quiet_stdout quiet;
    const auto start = std::chrono::steady_clock::now();
    const batch_outcome out = sign_files(f.documents, s.dom, s.key, batch_sign_hash(-1), false, nullptr);
    seconds = seconds_since(start);
    return out.failed == 0 && out.requested == batch;
}

std::string minisign_folder;

bool have_minisign()
{
    return std::system("command -v minisign >/dev/null 2>&1") == 0;
}

// minisign's key pair, without a password, in a folder of its own.
bool make_minisign_key()
{
    minisign_folder = scratch_files::folder() + "/minisign-key-" + std::to_string(getpid());
    ::mkdir(minisign_folder.c_str(), 0700);
    const std::string command = "minisign -G -W -f -p '" + minisign_folder + "/key.pub' -s '" + minisign_folder +
                                "/key.sec' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// One minisign process signing the same 1,000 documents.
bool minisign_batch(const signing_folder& f, double& seconds)
{
    f.remove_signatures();
    std::string args;
    for (const wxString& d : f.documents)
        args += " '" + d.utf8_string() + "'";
    const std::string command = "minisign -S -s '" + minisign_folder + "/key.sec' -m" + args + " >/dev/null 2>&1";
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = std::system(command.c_str()) == 0;
    seconds = seconds_since(start);
    return ok;
}

std::vector<double> big_over_small, big_over_minisign;
double best_small = 0, best_big = 0, best_minisign = 0;
bool minisign_ran = false;

void keep_best(double& best, double t)
{
    if (best == 0 || t < best)
        best = t;
}

void BM_batch_of_1000_signatures_in_turn(benchmark::State& state)
{
    signer s;
    const signing_folder small("quorvant-bench-folder-1000", 1000);
    const signing_folder big("quorvant-bench-folder-20000", 20000);
    const bool minisign = have_minisign() && make_minisign_key();
    if (!minisign)
        std::fprintf(stderr, "minisign is not installed: the one-process signer's ratio is left out\n");
    bool ok = true;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            double t_small = 0, t_big = 0, t_mini = 0;
            ok &= sign_batch(s, small, t_small);
            ok &= sign_batch(s, big, t_big);
            keep_best(best_small, t_small);
            keep_best(best_big, t_big);
            big_over_small.push_back(t_big / t_small);
            if (minisign && minisign_batch(big, t_mini)) {
                minisign_ran = true;
                keep_best(best_minisign, t_mini);
                big_over_minisign.push_back(t_big / t_mini);
            }
        }
    }
    if (minisign) {
        const std::string command = "rm -rf '" + minisign_folder + "'";
        (void)std::system(command.c_str());
    }
    if (!ok)
        state.SkipWithError("a signature failed");
}
BENCHMARK(BM_batch_of_1000_signatures_in_turn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    gui_mode = 0;
    wxInitialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!big_over_small.empty()) {
        const round_spread v = spread_of(big_over_small);
        std::printf("1,000 signatures: best %.3f s in a folder of 1,000 files, %.3f s in one of 20,000\n", best_small,
                    best_big);
        std::printf("%-40s %zu rounds, min %.2fx median %.2fx max %.2fx (target <= 1.2)\n",
                    "20,000-file folder over 1,000-file", big_over_small.size(), v.least, v.median, v.greatest);
    }
    if (minisign_ran) {
        const round_spread v = spread_of(big_over_minisign);
        std::printf("minisign, one process, the same 1,000 files in the 20,000-file folder: best %.3f s\n",
                    best_minisign);
        std::printf("%-40s %zu rounds, min %.2fx median %.2fx max %.2fx (target <= 1.0)\n",
                    "20,000-file folder over minisign", big_over_minisign.size(), v.least, v.median, v.greatest);
    } else {
        std::printf("minisign not installed: the one-process signer's ratio is skipped\n");
    }
    benchmark::Shutdown();
    wxUninitialize();
    return 0;
}
