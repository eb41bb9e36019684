/*
 * Gives tests temporary folders, file and shell access, child processes, and recorders for output,
 * progress boxes and messages. The recorders work by redirection: a constructor installs a
 * replacement for stdout, the progress factory or the message sink, and the destructor takes it
 * out again. Progress and message records sit in static storage, so they outlive the recorder
 * object and are emptied when the next one of their kind is built. Because that state is shared,
 * two recorders of one kind should not be alive together.
 */
#include "tests/support/test_util.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/progress.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

temp_dir::temp_dir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvant-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    // An empty path marks a failed mkdtemp, and the destructor then removes nothing.
    path_ = made ? made : "";
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Returns an empty string when the file can't be opened, so a missing file and an empty one look
// alike.
std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// A folder that can't be opened gives an empty set.
std::set<std::string> folder_names(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

std::string run_command(const std::string& command, int* status)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = pclose(p);
    // Stores the decoded exit code, so "exit 3" gives 3; -1 stands for a failed popen or a shell
    // that did not exit normally.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Returns -2 when the pipe or the fork fails, before body has run.
int run_in_child(const std::function<bool()>& body, std::string& printed)
{
    int out[2];
    if (::pipe(out) != 0)
        return -2;
    // Text still buffered here would be copied into the child and come out again through the pipe.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -2;
    if (pid == 0) {
        ::close(out[0]);
        ::dup2(out[1], 1);
        const bool ok = body();
        // _exit doesn't flush stdio, so this must come first. _exit itself keeps the child from
        // running the parent's exit handlers and static destructors.
        std::fflush(stdout);
        ::_exit(ok ? 1 : 0);
    }
    ::close(out[1]);
    char block[4096];
    ssize_t n;
    // Reads to the end before waitpid: a child that fills the pipe would block in its write and
    // never exit. The loop ends only because the parent has closed its own write end.
    while ((n = ::read(out[0], block, sizeof block)) > 0)
        printed.append(block, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return -1;
    return WEXITSTATUS(status);
}

handshake::handshake()
{
    if (::pipe(fd) != 0)
        fd[0] = fd[1] = -1;
}

handshake::~handshake()
{
    ::close(fd[0]);
    ::close(fd[1]);
}

void handshake::signal()
{
    const char c = 1;
    while (::write(fd[1], &c, 1) < 0 && errno == EINTR) {
    }
}

// A read of 0 bytes, giving false, comes only once every copy of the write end is closed, the
// waiting process's own included.
bool handshake::wait()
{
    char c;
    ssize_t n;
    while ((n = ::read(fd[0], &c, 1)) < 0 && errno == EINTR) {
    }
    return n == 1;
}

bool have_command(const std::string& name)
{
    int status = 0;
    run_command("command -v " + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

std::string test_data(const std::string& relative)
{
    return std::string(QUORVANT_TEST_DATA) + "/" + relative;
}

stdout_capture::stdout_capture()
{
    // Pushes out earlier text first, so that it goes to the real stdout and not into the capture
    // file.
    std::fflush(stdout);
    char tmpl[] = "/tmp/quorvant-stdout-XXXXXX";
    int fd = mkstemp(tmpl);
    file_ = tmpl;
    saved_ = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

std::string stdout_capture::text()
{
    // The first call restores stdout, reads the file and deletes it; later calls, the destructor's
    // among them, find done_ set and return the kept text.
    if (!done_) {
        // Must precede the dup2, or buffered output would miss the file and reach the real stdout.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        done_ = true;
        text_ = read_bytes(file_);
        std::remove(file_.c_str());
    }
    return text_;
}

stdout_capture::~stdout_capture()
{
    text();
}

std::vector<std::string> progress_log::boxes;
std::vector<int> progress_log::values;

namespace {
// Kept at file level because the factory is a plain function with no progress_log object to ask.
box_text box_form = box_text::title_message;

class recording_view : public progress_view {
public:
    void update(int value, const wxString&) override { progress_log::values.push_back(value); }
};
std::unique_ptr<progress_view> recording_factory(const wxString& title, const wxString& message, int maximum)
{
    std::string box = title.utf8_string() + "|" + message.utf8_string();
    if (box_form == box_text::with_maximum)
        box += "|" + std::to_string(maximum);
    progress_log::boxes.push_back(box);
    return std::make_unique<recording_view>();
}

// Guards logged, so that handlers called from several threads can append to it.
std::mutex log_lock;
std::vector<std::string> logged;
int log_news(const wxString& t)
{
    std::lock_guard<std::mutex> hold(log_lock);
    logged.push_back("N:" + t.utf8_string());
    return 1;
}
int log_thrown(const wxString& t, int s)
{
    std::lock_guard<std::mutex> hold(log_lock);
    logged.push_back("T" + std::to_string(s) + ":" + t.utf8_string());
    return 1;
}
int log_captioned(const wxString& caption, const wxString& t)
{
    std::lock_guard<std::mutex> hold(log_lock);
    logged.push_back("C:" + (caption + "|" + t).utf8_string());
    return 1;
}
const message_sink log_sink = {log_news, log_thrown};
const message_sink log_sink_with_captioned = {log_news, log_thrown, log_captioned};
} // namespace

progress_log::progress_log(box_text text)
{
    clear();
    box_form = text;
    set_progress_factory(recording_factory);
}

progress_log::~progress_log()
{
    set_progress_factory(nullptr);
}

void progress_log::clear()
{
    boxes.clear();
    values.clear();
}

// gui_mode is saved in the initializer list, before the body overwrites it.
message_log::message_log(bool with_captioned) : gui_mode_before_(gui_mode)
{
    clear();
    gui_mode = 1;
    set_message_sink(with_captioned ? &log_sink_with_captioned : &log_sink);
}

message_log::~message_log()
{
    set_message_sink(nullptr);
    gui_mode = gui_mode_before_;
}

void message_log::clear()
{
    std::lock_guard<std::mutex> hold(log_lock);
    logged.clear();
}

const std::vector<std::string>& message_log::lines()
{
    return logged;
}

bool message_log::has(const std::string& line)
{
    return std::find(logged.begin(), logged.end(), line) != logged.end();
}

std::string message_log::all()
{
    std::string s;
    for (const auto& l : logged)
        s += "[" + l + "]";
    return s;
}

// Cuts at the first colon only, so "T5:a:b" gives "a:b"; a captioned line keeps its "<caption>|"
// part.
std::vector<std::string> message_log::texts()
{
    std::vector<std::string> out;
    for (const auto& l : logged)
        out.push_back(l.substr(l.find(':') + 1));
    return out;
}

// Adds digit by digit from the right, as on paper. "ff" and "1" give 15+1=16, write 0 carry 1,
// then 15+0+1=16, again 0 carry 1, and the last carry makes "100".
std::string hex_sum(const std::string& a, const std::string& b)
{
    auto digit = [](const std::string& s, size_t i) {
        // Past the shorter number's front, its digits count as 0.
        if (i >= s.size())
            return 0;
        const char c = s[s.size() - 1 - i];
        // Setting bit 0x20 turns an upper-case letter into lower case, so 'F' and 'f' both give
        // 15.
        return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    };
    std::string out;
    int carry = 0;
    // The carry keeps the loop going one step beyond the longer number when needed.
    for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        const int v = digit(a, i) + digit(b, i) + carry;
        out.insert(out.begin(), "0123456789abcdef"[v & 15]);
        carry = v >> 4;
    }
    return out;
}
