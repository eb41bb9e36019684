#pragma once
// What the file cipher benchmarks share: their start and end, a folder of
// their own, the large input file of a fixed pattern and a reporter that
// keeps every name's best rate for the closing table.
#include "core/globals.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <wx/init.h>
#include <vector>

// The input file's size: QUORVANT_BENCH_MIB MiB, 256 when it is not set.
inline size_t bench_file_bytes()
{
    const char* mib = std::getenv("QUORVANT_BENCH_MIB");
    return size_t(mib ? std::atoi(mib) : 256) << 20;
}

// Writes bytes (whole MiB) of a fixed xorshift pattern to path.
inline void write_pattern_file(const std::string& path, size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    uint32_t x = 12345;
    for (size_t done = 0; done < bytes; done += chunk.size()) {
        for (char& c : chunk) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x >> 24);
        }
        out.write(chunk.data(), std::streamsize(chunk.size()));
    }
}

// The console report, and the bytes per second of every run without an error.
// Keeps each name's best rate over its repetitions (one run a file is at the
// mercy of the disk and of whatever else the machine does).
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end() || run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            double& best = rates[run.run_name.function_name];
            best = std::max(best, double(it->second.value));
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 for a run that is not there.
    double rate(const std::string& name) const
    {
        const auto it = rates.find(name);
        return it != rates.end() ? it->second : 0;
    }
    std::map<std::string, double> rates;
};

// A name in TMPDIR (else /tmp) that is this process's own.
inline std::string bench_temp_name(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/quorvant-bench-" + name + "-" + std::to_string(getpid());
}

// A new folder in TMPDIR (else /tmp) for one benchmark's files; empty when
// none can be made.
inline std::string bench_temp_folder(const std::string& name)
{
    std::string tmpl = bench_temp_name(name) + "-XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// What every file benchmark does before its runs: no windows, wx and the
// benchmark library set up, the file size read and a folder of its own made.
// False when no folder can be made.
inline bool start_file_bench(int* argc, char** argv, const char* name, std::string& folder, size_t& file_bytes)
{
    gui_mode = 0;
    wxInitialize();
    benchmark::Initialize(argc, argv);
    file_bytes = bench_file_bytes();
    folder = bench_temp_folder(name);
    return !folder.empty();
}

// And after them: the folder goes with what the runs left in it.
inline void end_file_bench(const std::string& folder)
{
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    wxUninitialize();
}

// An input file of n bytes of another xorshift pattern, removed at the end
// with the files beside it that the runs leave (path + each of leftovers).
struct bench_file {
    std::string path;
    size_t size;
    std::vector<std::string> leftovers;
    bench_file(const std::string& name, size_t n, std::vector<std::string> left)
        : path(bench_temp_name(name)), size(n), leftovers(std::move(left))
    {
        std::vector<unsigned char> block(1 << 20);
        uint32_t x = 2463534242u;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        for (size_t done = 0; f && done < n; done += block.size()) {
            for (auto& b : block) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = static_cast<unsigned char>(x);
            }
            std::fwrite(block.data(), 1, std::min(block.size(), n - done), f);
        }
        if (f)
            std::fclose(f);
    }
    ~bench_file()
    {
        std::remove(path.c_str());
        for (const std::string& s : leftovers)
            std::remove((path + s).c_str());
    }
    bench_file(const bench_file&) = delete;
    bench_file& operator=(const bench_file&) = delete;
};

// Removes what a run leaves beside the file under output (its blocks are
// freed and discarded now, not in the middle of the next run's flush) and
// settles the disk; output null: only settles.
inline void settle(const bench_file& f, const char* output)
{
    if (output)
        std::remove((f.path + output).c_str());
    ::sync();
}
