#pragma once
// What the whole-program scenarios share: each start is this test executable
// started again in a child process, which records what it was told and the
// parent reads back.
#include "core/globals.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

inline std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> out;
    if (list.empty())
        return out;
    for (size_t at = 0;;) {
        const size_t comma = list.find(',', at);
        out.push_back(list.substr(at, comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return out;
}

// The parent's checks of the files a start left (a list deciphered under a
// key that no longer fits, say) must not open a message box: the parent has
// no one to answer it and would wait for ever. Its messages print instead.
class parent_headless {
public:
    parent_headless() : saved_(gui_mode) { gui_mode = 0; }
    ~parent_headless() { gui_mode = saved_; }
    parent_headless(const parent_headless&) = delete;
    parent_headless& operator=(const parent_headless&) = delete;

private:
    unsigned char saved_;
};

// The child's end: what it was told, to the file QV_SAID names.
inline void write_said(const std::vector<std::string>& said)
{
    std::string out;
    for (const auto& s : said)
        out += s + "\n--\n";
    write_bytes(env("QV_SAID"), out);
}

struct start_result {
    int status = -1;
    std::vector<std::string> said;
    bool has(const std::string& s) const { return std::find(said.begin(), said.end(), s) != said.end(); }
    size_t count(const std::string& s) const { return size_t(std::count(said.begin(), said.end(), s)); }
    // The texts appear in this order (others may come between).
    bool in_order(const std::vector<std::string>& wanted) const
    {
        auto at = said.begin();
        for (const auto& w : wanted) {
            at = std::find(at, said.end(), w);
            if (at == said.end())
                return false;
            ++at;
        }
        return true;
    }
    std::string all() const
    {
        std::string t;
        for (const auto& s : said)
            t += "[" + s + "] ";
        return t;
    }
};

// Longest a start may take (the slowest, a passphrase change under the
// sanitizers, takes well under a tenth of it).
constexpr int child_seconds_limit = 150;

// A start's folders in dir: a fresh HOME and a working folder holding the
// main window's pictures, as the program finds them beside it.
inline void make_home_and_work(const temp_dir& dir, std::string& home, std::string& work)
{
    home = dir.file("home");
    work = dir.file("work");
    mkdir(home.c_str(), 0700);
    mkdir(work.c_str(), 0700);
    for (const char* picture : {"quorvant_icon.png", "elliptic_m5_p4_360e_a.png", "unterschrift.png"})
        if (file_exists(std::string(QUORVANT_IMAGES) + "/" + picture))
            write_bytes(work + "/" + picture, read_bytes(std::string(QUORVANT_IMAGES) + "/" + picture));
}

// One start: the child runs the test filter names in work, HOME set to home
// (unset when home is null), with the settings in its environment; its
// output goes to a log shown when it does not end well.
inline start_result run_child(const temp_dir& dir, const std::string& work, const std::string* home,
                              const std::map<std::string, std::string>& settings, const char* child_name,
                              const char* filter)
{
    const std::string said_file = dir.file("said.txt");
    unlink(said_file.c_str());
    const std::string log = dir.file("child.log");
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        if (chdir(work.c_str()) != 0)
            _exit(126);
        if (home)
            setenv("HOME", home->c_str(), 1);
        else
            unsetenv("HOME");
        setenv("QV_SAID", said_file.c_str(), 1);
        for (const auto& [k, v] : settings)
            setenv(k.c_str(), v.c_str(), 1);
        // The filter names the one test to run: a share of the parent's
        // (when its run is split) would leave it out.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        execl("/proc/self/exe", child_name, filter, static_cast<char*>(nullptr));
        _exit(127);
    }
    start_result r;
    // A start that hangs (a dialog nobody answers) is ended and reported
    // with its log, not left to the test's overall time-out.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(child_seconds_limit);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < limit) {
        ended = waitpid(pid, &r.status, WNOHANG) == pid;
        if (!ended)
            usleep(20000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &r.status, 0);
        ADD_FAILURE() << child_name << " did not end within " << child_seconds_limit << " s:\n" << read_bytes(log);
        return r;
    }
    if (!env("QV_SHOW_CHILD_LOG").empty()) // for looking into a start that ends well
        std::fprintf(stderr, "---- %s log\n%s", child_name, read_bytes(log).c_str());
    const std::string text = file_exists(said_file) ? read_bytes(said_file) : "";
    for (size_t at = 0, next; (next = text.find("\n--\n", at)) != std::string::npos; at = next + 4)
        r.said.push_back(text.substr(at, next - at));
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << read_bytes(log);
    return r;
}
