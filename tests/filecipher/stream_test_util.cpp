#include "tests/filecipher/stream_test_util.h"
#include "core/gui_mode.h"
#include "core/messages.h"
#include "core/progress.h"
#include "filecipher/chimera.h"
#include "filecipher/cntmode.h"
#include "filecipher/threefish_file.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>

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
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string from_hex(const std::string& hex)
{
    std::string out;
    auto val = [](char c) { return c <= '9' ? c - '0' : (c | 32) - 'a' + 10; };
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(val(hex[i]) * 16 + val(hex[i + 1]));
    return out;
}

std::string xor_bytes(const std::string& a, const std::string& b)
{
    std::string out(std::min(a.size(), b.size()), '\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(a[i] ^ b[i]);
    return out;
}

std::vector<std::string> progress_log::boxes;
std::vector<int> progress_log::values;

namespace {
class recording_view : public progress_view {
public:
    void update(int value, const wxString&) override { progress_log::values.push_back(value); }
};
std::unique_ptr<progress_view> recording_factory(const wxString& title, const wxString& message, int maximum)
{
    progress_log::boxes.push_back(title.utf8_string() + "|" + message.utf8_string() + "|" +
                                  std::to_string(maximum));
    return std::make_unique<recording_view>();
}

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

message_log::message_log()
{
    clear();
    gui_mode = 1;
    set_message_sink(&log_sink);
}

message_log::~message_log()
{
    set_message_sink(nullptr);
    gui_mode = 0;
}

void message_log::clear()
{
    std::lock_guard<std::mutex> hold(log_lock);
    logged.clear();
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

std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

const std::vector<stream_name>& all_stream_names()
{
    static const std::vector<stream_name> names = {
        {"F_cnt_1c", "_1c", 480}, {"F_cnt_1c", "_1c", 512}, {"F_cnt_1d", "_1d", 480},
        {"F_cnt_1d", "_1d", 512}, {"G_wrb_8y", "_1b", 480}, {"G_wrb_8y", "_1b", 512},
        {"flight", "_fl", 480},   {"flight", "_fl", 512},   {"flightx", "_fx", 480},
        {"flightx", "_fx", 512},  {"threefish", "_tf", 128}, {"chimera", "_ff", 512},
    };
    return names;
}

bool is_cntmode(const std::string& name)
{
    return name != "threefish" && name != "chimera";
}

bool encipher_by(const stream_name& c, const std::string& path, const std::string& key, bool threaded, int e,
                 int r)
{
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const int kl = int(key.size());
    if (threaded && is_cntmode(c.name))
        return encipher_file_cntmode_mt(path, k, kl, r, c.h, e, c.name, false);
    return encipher_file_cntmode(path, k, kl, r, c.h, e, c.name, false);
}

bool decipher_by(const stream_name& c, const std::string& path, const std::string& out, const std::string& key,
                 bool threaded, int e, int r, uint32_t offset)
{
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const int kl = int(key.size());
    if (std::string(c.name) == "chimera")
        return decipher_tolvafishfish_to(offset, path, out, k, kl, r, c.h, e, c.name, false);
    if (threaded && is_cntmode(c.name))
        return decipher_file_cntmode_mt(offset, path, out, k, kl, r, c.h, e, c.name, false);
    if (std::string(c.name) == "threefish" && threaded)
        return threefish_decipher_file_to(offset, path, out, k, kl, r, c.h, e, c.name, false);
    return decipher_file_cntmode_to(offset, path, out, k, kl, r, c.h, e, c.name, false);
}
