#pragma once
// Helpers shared by the test executables.
#include <functional>
#include <set>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with the object.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void write_bytes(const std::string& path, const std::string& bytes);
std::string read_bytes(const std::string& path);
bool file_exists(const std::string& path);
// The names in folder, all but "." and "..".
std::set<std::string> folder_names(const std::string& folder);

// Runs a shell command and returns its standard output (for reference tools).
std::string run_command(const std::string& command, int* status = nullptr);
bool have_command(const std::string& name);

std::string test_data(const std::string& relative);

// Two hex numbers' sum (lower-case, no leading zeros): a value and the
// modulus make the same residue spelt unreduced.
std::string hex_sum(const std::string& a, const std::string& b);

// Runs body in a child process (a second running instance, or one to kill):
// 1 when it returned true, 0 when false, -1 when a signal ended it. What it
// printed comes back in printed, through a pipe (no file-size limit cuts it).
int run_in_child(const std::function<bool()>& body, std::string& printed);

// One byte through a pipe, for handshakes between processes (no sleeps).
struct handshake {
    handshake();
    ~handshake();
    void signal();
    bool wait(); // false: the other end went away
    int fd[2];
};

// Captures what the code under test prints to standard output.
class stdout_capture {
public:
    stdout_capture();
    ~stdout_capture();
    std::string text(); // stops capturing and returns what was printed

private:
    int saved_ = -1;
    std::string file_;
    bool done_ = false;
    std::string text_;
};

// Records the progress boxes a call opens ("<title>|<message>", with
// "|<maximum>" behind when asked for) and the values they are set to, by
// installing a recording factory (headless, so only with gui_mode set by a
// message_log).
enum class box_text { title_message, with_maximum };
class progress_log {
public:
    explicit progress_log(box_text text = box_text::title_message);
    ~progress_log();
    static std::vector<std::string> boxes;
    static std::vector<int> values;
    void clear();
};

// Records which message function a call used, with its text and seconds
// ("N:" for newsbox, "T<s>:" for throwmsg; with with_captioned also
// "C:<caption>|<text>" for captioned boxes, which otherwise print), by
// routing them to a sink; sets gui_mode while it lives and then puts it back.
// The one recording of the tests: the lines are read through the static
// members from anywhere in a test file.
class message_log {
public:
    explicit message_log(bool with_captioned = false);
    ~message_log();
    message_log(const message_log&) = delete;
    message_log& operator=(const message_log&) = delete;
    static const std::vector<std::string>& lines();
    static bool has(const std::string& line);
    static std::string all();
    static void clear();
    // The texts alone, without their "N:", "T<s>:" or "C:" marks.
    static std::vector<std::string> texts();

private:
    unsigned char gui_mode_before_;
};
