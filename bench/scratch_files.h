#pragma once
// Scratch files of a benchmark: in the bench build folder, removed at exit and
// when the run is interrupted (SIGINT, SIGTERM, SIGHUP), so nothing is left behind.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace scratch_files {

constexpr int max_files = 32;
inline char paths[max_files][1024];
inline volatile std::sig_atomic_t count = 0;

inline void remove_all()
{
    for (int i = 0; i < count; ++i)
        unlink(paths[i]);
    count = 0;
}

// Only async-signal-safe calls: unlink, then die of the same signal.
inline void on_signal(int sig)
{
    for (int i = 0; i < count; ++i)
        unlink(paths[i]);
    std::signal(sig, SIG_DFL);
    raise(sig);
}

// Where the files go: the bench build folder.
inline std::string folder() { return QUORVANT_BENCH_SCRATCH; }

// Files "<prefix>-<pid>" of earlier runs whose process is gone (killed outright).
inline void remove_stale(const std::string& prefix)
{
    DIR* d = opendir(folder().c_str());
    if (!d)
        return;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size() + 1, prefix + "-") != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size() + 1, &end, 10);
        if (pid > 0 && *end == '\0' && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            unlink((folder() + "/" + name).c_str());
    }
    closedir(d);
}

// Registers "<folder>/<prefix>-<pid>" for removal before it is made and returns it.
inline std::string add(const std::string& prefix)
{
    const std::string path = folder() + "/" + prefix + "-" + std::to_string(getpid());
    if (count >= max_files || path.size() >= sizeof paths[0]) {
        std::fprintf(stderr, "scratch file %s: too many or too long\n", path.c_str());
        std::exit(1);
    }
    if (count == 0) {
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            sigaction(sig, &sa, nullptr);
        static const bool at_exit = (std::atexit(remove_all), true);
        (void)at_exit;
    }
    std::strcpy(paths[count], path.c_str());
    count = count + 1;
    return path;
}

} // namespace scratch_files
