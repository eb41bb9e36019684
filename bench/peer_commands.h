#pragma once
// Peer tools run as a user runs them: one process per command, without a
// shell, their standard output (a digest) thrown away. A benchmark asks
// command_available first and leaves a peer out cleanly when it is missing.
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// An executable of that name on the search path.
inline bool command_available(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

// Runs argv to its end; false when it cannot start or does not exit with 0.
// stdin_path: its standard input, when not empty.
inline bool run_command(const std::vector<std::string>& argv, const std::string& stdin_path = std::string())
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!stdin_path.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdin_path.c_str(), O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The commands one after the other, timed together: seconds, 0 when one failed.
inline double timed_commands(const std::vector<std::vector<std::string>>& commands)
{
    const auto start = std::chrono::steady_clock::now();
    for (const auto& argv : commands)
        if (!run_command(argv))
            return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
