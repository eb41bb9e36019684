#include "tests/hashing/hashing_test_util.h"

#include "bignum/longnumber.h"
#include "core/gui_mode.h"
#include "core/messages.h"
#include "core/progress.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <mutex>
#include <sstream>

std::string pattern_bytes(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

std::string to_hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string from_hex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string digit_bytes(const longnumber& x, size_t n)
{
    std::string out(n, '\0');
    for (size_t i = 0; i < n && i < x.capacity; ++i)
        out[i] = static_cast<char>(x.digits[i]);
    return out;
}

std::string index_padded(std::string block, size_t n)
{
    const size_t m = block.size();
    block.resize(n);
    for (size_t i = m; i < n; ++i)
        block[i] = char((i & 0xff) ^ static_cast<unsigned char>(block[i % m]));
    return block;
}

std::vector<std::string> progress_log::boxes;
std::vector<int> progress_log::values;

namespace {
class recording_view : public progress_view {
public:
    void update(int value, const wxString&) override { progress_log::values.push_back(value); }
};
std::unique_ptr<progress_view> recording_factory(const wxString& title, const wxString& message, int)
{
    progress_log::boxes.push_back(title.utf8_string() + "|" + message.utf8_string());
    return std::make_unique<recording_view>();
}
} // namespace

progress_log::progress_log()
{
    clear();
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

namespace {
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
const message_sink log_sink = {log_news, log_thrown};
} // namespace

message_log::message_log()
{
    logged.clear();
    gui_mode = 1;
    set_message_sink(&log_sink);
}

message_log::~message_log()
{
    set_message_sink(nullptr);
    gui_mode = 0;
}

const std::vector<std::string>& message_log::lines() const
{
    return logged;
}

bool message_log::has(const std::string& line) const
{
    return std::find(logged.begin(), logged.end(), line) != logged.end();
}

std::string message_log::all() const
{
    std::string s;
    for (const auto& l : logged)
        s += "[" + l + "]";
    return s;
}

std::string jh_reference_module()
{
    const std::string root = test_data("../..");
    const std::string module = root + "/build-tools/node/node_modules/@dashevo/x11-hash-js";
    if (!have_command("node") || !file_exists(module + "/lib/jh.js"))
        return std::string();
    return module;
}

bool have_bouncy_castle()
{
    return have_command("java") && file_exists("/usr/share/java/bcprov.jar");
}

namespace {
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            out.push_back(line);
    return out;
}
} // namespace

std::vector<std::string> skein_reference(const std::vector<ref_request>& batch)
{
    temp_dir dir;
    const std::string list = dir.file("requests.txt");
    {
        std::ofstream out(list);
        for (const auto& r : batch)
            out << r.path << ' ' << r.offset << (r.key_hex.empty() ? "" : " " + r.key_hex) << '\n';
    }
    const std::string program = test_data("../hashing/SkeinRef.java");
    return lines_of(run_command("java -cp /usr/share/java/bcprov.jar " + program + " < " + list + " 2>/dev/null"));
}

std::vector<std::string> jh_reference(const std::vector<ref_request>& batch)
{
    std::string cmd = "node " + test_data("../hashing/jh_ref.js") + " " + jh_reference_module();
    for (const auto& r : batch)
        cmd += " " + r.path + ":" + std::to_string(r.offset);
    return lines_of(run_command(cmd + " 2>/dev/null"));
}

std::vector<std::string> sha_reference(const std::string& tool, const std::vector<std::string>& body_paths)
{
    std::string cmd = tool;
    for (const auto& p : body_paths)
        cmd += " " + p;
    std::vector<std::string> out;
    for (const auto& line : lines_of(run_command(cmd + " 2>/dev/null")))
        out.push_back(line.substr(0, line.find(' ')));
    return out;
}

namespace {

// The bytes one read of the file delivers, or -1 when it is no regular file of
// a stated length above 64 bytes.
long first_read_length(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 64)
        return -1;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return -1;
    char buf[64];
    const ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    return n;
}

} // namespace

std::vector<std::string> short_read_files()
{
    std::vector<std::string> out;
    const std::string few = "/sys/devices/system/cpu/online";
    if (first_read_length(few) > 0)
        out.push_back(few);
    glob_t found;
    if (glob("/sys/kernel/slab/*/ctor", 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc && i < 20; ++i) {
            if (first_read_length(found.gl_pathv[i]) == 0) {
                out.push_back(found.gl_pathv[i]);
                break;
            }
        }
    }
    globfree(&found);
    return out;
}
