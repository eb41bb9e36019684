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
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/init.h>

#include "bench/in_turn.h"
#include "bench/peer_commands.h"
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

// The batch signer over the folder's 1,000 documents: seconds, 0 when one failed.
double sign_batch(signer& s, const signing_folder& f)
{
    quiet_stdout quiet;
    const auto start = std::chrono::steady_clock::now();
    const batch_outcome out = sign_files(f.documents, s.dom, s.key, batch_sign_hash(-1), false, nullptr);
    const double t = seconds_since(start);
    return out.failed == 0 && out.requested == batch ? t : 0;
}

// minisign's key pair, without a password, in a folder of its own.
struct minisign_key {
    std::string folder = scratch_files::folder() + "/minisign-key-" + std::to_string(getpid());
    bool made = false;
    minisign_key()
    {
        ::mkdir(folder.c_str(), 0700);
        made = run_command({"minisign", "-G", "-W", "-f", "-p", folder + "/key.pub", "-s", folder + "/key.sec"});
    }
    ~minisign_key()
    {
        std::remove((folder + "/key.pub").c_str());
        std::remove((folder + "/key.sec").c_str());
        ::rmdir(folder.c_str());
    }
};

// One minisign process signing the same 1,000 documents.
std::vector<std::string> minisign_batch(const minisign_key& key, const signing_folder& f)
{
    std::vector<std::string> argv = {"minisign", "-S", "-s", key.folder + "/key.sec", "-m"};
    for (const wxString& d : f.documents)
        argv.push_back(d.utf8_string());
    return argv;
}

turn_result rounds;
bool minisign_ran = false;

void BM_batch_of_1000_signatures_in_turn(benchmark::State& state)
{
    signer s;
    const signing_folder small("quorvant-bench-folder-1000", 1000);
    const signing_folder big("quorvant-bench-folder-20000", 20000);
    std::unique_ptr<minisign_key> key;
    if (command_available("minisign"))
        key.reset(new minisign_key);
    minisign_ran = key && key->made;
    if (!minisign_ran)
        std::fprintf(stderr, "minisign is not installed: the one-process signer's ratio is left out\n");
    // Every run starts with no signature to replace and a settled disk.
    const auto settle = [&] {
        small.remove_signatures();
        big.remove_signatures();
        ::sync();
    };
    std::vector<turn_side> sides = {
        {"20,000-file folder", [&] { return sign_batch(s, big); }, settle},
        {"1,000-file folder", [&] { return sign_batch(s, small); }, settle},
    };
    if (minisign_ran) {
        const std::vector<std::string> argv = minisign_batch(*key, big);
        sides.push_back({"minisign", [argv] { return timed_commands({argv}); }, settle});
    }
    for (auto _ : state) {
        rounds = run_in_turn(sides, 9);
        if (!rounds.failed.empty()) {
            state.SkipWithError((rounds.failed + " failed").c_str());
            break;
        }
        state.SetIterationTime(rounds.total());
    }
    settle();
}
BENCHMARK(BM_batch_of_1000_signatures_in_turn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Ours in the big folder over side i, one per round.
std::vector<double> big_over(size_t i)
{
    std::vector<double> out;
    for (double r : rounds.ratios(i))
        out.push_back(1 / r);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    gui_mode = 0;
    wxInitialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (rounds.failed.empty() && !rounds.seconds.empty() && !rounds.seconds[0].empty()) {
        std::printf("1,000 signatures: best %.3f s in a folder of 1,000 files, %.3f s in one of 20,000\n",
                    rounds.best(1), rounds.best(0));
        const round_spread v = spread_of(big_over(1));
        std::printf("%-40s %zu rounds, min %.2fx median %.2fx max %.2fx (target <= 1.2)\n",
                    "20,000-file folder over 1,000-file", rounds.seconds[0].size(), v.least, v.median, v.greatest);
        if (minisign_ran) {
            const round_spread m = spread_of(big_over(2));
            std::printf("minisign, one process, the same 1,000 files in the 20,000-file folder: best %.3f s\n",
                        rounds.best(2));
            std::printf("%-40s %zu rounds, min %.2fx median %.2fx max %.2fx (target <= 1.0)\n",
                        "20,000-file folder over minisign", rounds.seconds[0].size(), m.least, m.median, m.greatest);
        } else {
            std::printf("minisign not installed: the one-process signer's ratio is skipped\n");
        }
    }
    benchmark::Shutdown();
    wxUninitialize();
    return 0;
}
