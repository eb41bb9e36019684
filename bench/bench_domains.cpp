// The domain tests per built-in domain, the NADA-cap keystream and reading a
// long domain-list file.
#include "core/globals.h"
#include "ecc/domains/domain_list_file.h"
#include "ecc/domains/domain_test.h"
#include "ecc/cap/nada_cap.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/init.h>

namespace {

// Times the domain tests on four built-in curves, a keystream applied to a 64 KiB buffer and the
// reading of generated list files. The index in range(0) picks both the domain from builtin and
// its label from names, so the two must keep the same order. Where the measured calls print, a
// silenced object points stdout at /dev/null for the loop and puts it back when the benchmark
// function returns, before its result is reported. main clears gui_mode and starts wxWidgets
// before a benchmark runs.
ellipdomain builtin(int which)
{
    ellipdomain d;
    if (which == 1)
        d.set_stretchdom_253();
    else if (which == 2)
        d.set_velmor_768_1();
    else if (which == 3)
        d.set_stretchdom_1024();
    d.check_fast();
    return d;
}

// Index 0 belongs to the default-constructed domain, for which builtin calls no setter.
const char* const names[] = {"p256r1", "stretchdom_253", "velmor_768_1", "stretchdom_1024"};

// The tests print their findings; keep them off the benchmark's output.
class silenced {
public:
    // The duplicate of descriptor 1 is taken before freopen closes the original, so the destructor
    // has a stream to go back to.
    silenced() : saved_(dup(1))
    {
        std::fflush(stdout);
        if (!freopen("/dev/null", "w", stdout))
            return;
    }
    ~silenced()
    {
        // Flushed while descriptor 1 still leads to /dev/null; text left in the buffer would
        // otherwise appear among the results after dup2.
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_;
};

void BM_domain_test(benchmark::State& state)
{
    const ellipdomain d = builtin((int)state.range(0));
    state.SetLabel(names[state.range(0)]);
    silenced quiet;
    for (auto _ : state)
        benchmark::DoNotOptimize(domain_test(d));
}
BENCHMARK(BM_domain_test)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_mov_test(benchmark::State& state)
{
    const ellipdomain d = builtin((int)state.range(0));
    state.SetLabel(names[state.range(0)]);
    silenced quiet;
    for (auto _ : state)
        benchmark::DoNotOptimize(mov_test(d));
}
// Iterations(1) fixes the loop at one pass instead of repeating it until the library's minimum
// time is reached.
BENCHMARK(BM_mov_test)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_cap_keystream(benchmark::State& state)
{
    std::vector<unsigned char> key_bytes(cap_key_bytes), counter_bytes(cap_primer_bytes);
    // The loop runs to the key's size but fills both buffers, so cap_primer_bytes must not be less
    // than cap_key_bytes. Values wrap at 256: i = 24 gives 265, stored as 9.
    for (size_t i = 0; i < key_bytes.size(); ++i) {
        key_bytes[i] = (unsigned char)(i * 11 + 1);
        counter_bytes[i] = (unsigned char)(i * 5 + 2);
    }
    longnumber key, counter;
    key.from_bytes(key_bytes.data(), (int)key_bytes.size());
    counter.from_bytes(counter_bytes.data(), (int)counter_bytes.size());
    cap_keystream stream(key, counter);
    std::vector<unsigned char> head(64 * 1024);
    for (auto _ : state) {
        stream.apply(head.data(), head.size());
        benchmark::DoNotOptimize(head.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)head.size());
}
BENCHMARK(BM_cap_keystream)->Unit(benchmark::kMillisecond);

// A list file of n toy records read into an empty list: the time should grow
// with n, not with its square (40,000 records well under a second).
void BM_read_list(benchmark::State& state)
{
    const int n = (int)state.range(0);
    std::string text = " \n";
    for (int i = 0; i < n; ++i)
        text += "ID: d" + std::to_string(i) +
                " \nMODUL: 2717 \ncoeff_A: 1320 \ncoeff_B: 0162 \nq_MODUL: 2753 \nX0: 02 \nY0: 014c \n \n";
    text += " END ";
    // mkstemp writes the chosen name over the X's, so this must be a writable array.
    char path[] = "/tmp/bench-els-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, text.data(), text.size()) != (ssize_t)text.size()) {
        state.SkipWithError("no scratch file");
        return;
    }
    close(fd);
    silenced quiet;
    for (auto _ : state) {
        // A new list for each pass, so that no pass reads into a list already holding the same
        // records.
        domainlist list;
        benchmark::DoNotOptimize(read_list(list, wxString::FromUTF8(path), false));
    }
    unlink(path);
    state.SetItemsProcessed((int64_t)state.iterations() * n);
}
BENCHMARK(BM_read_list)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    gui_mode = 0;
    wxInitialize(); // domain_test's threaded multiplication
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxUninitialize();
    return 0;
}
