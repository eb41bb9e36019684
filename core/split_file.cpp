#include "core/split_file.h"
#include "core/files/file_names.h"
#include "core/files/file_reader.h"
#include "core/files/own_files.h"
#include "core/files/write_all.h"
#include "core/messages.h"
#include "core/translate.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t chunk_size = 1 << 20;

// An output file, made or emptied as fopen's "wb" would.
int create_output(const wxString& path)
{
    return open_output_in_place(narrow_file_name(path));
}

// Reads a file in large chunks and lets a search hand unused bytes back.
class chunk_reader {
public:
    explicit chunk_reader(file_stream& f) : f_(f) {}

    // Appends up to one chunk to buf; false at the end of the file or on error.
    bool read_more(std::string& buf)
    {
        if (!pending_.empty()) {
            buf.append(pending_);
            pending_.clear();
            return true;
        }
        size_t old = buf.size();
        buf.resize(old + chunk_size);
        size_t got = f_.read(&buf[old], chunk_size);
        buf.resize(old + got);
        if (got == 0 && f_.failed())
            failed_ = true;
        return got > 0;
    }
    void unread(std::string bytes) { pending_ = std::move(bytes) + pending_; }
    bool failed() const { return failed_; }

private:
    file_stream& f_;
    std::string pending_;
    bool failed_ = false;
};

enum class seek_result { found, not_found, write_failed, read_failed };

// Writes to out, or drops the bytes when out is -1.
bool put(int out, const char* p, size_t n)
{
    return out < 0 || write_all(out, p, n);
}

// Copies bytes up to the marker into out (or drops them when out is -1) and
// consumes the marker. total_seen counts the bytes read, marker included.
seek_result copy_until(chunk_reader& in, int out, const std::string& marker, size_t& total_seen)
{
    std::string buf;
    const size_t m = marker.size();
    const std::boyer_moore_horspool_searcher search(marker.begin(), marker.end());
    size_t scanned = 0; // bytes of buf already known to hold no marker start
    while (true) {
        bool more = in.read_more(buf);
        auto hit = std::search(buf.begin() + scanned, buf.end(), search);
        if (hit != buf.end()) {
            size_t pos = size_t(hit - buf.begin());
            if (!put(out, buf.data(), pos))
                return seek_result::write_failed;
            total_seen += pos + m;
            in.unread(buf.substr(pos + m));
            return seek_result::found;
        }
        if (!more) {
            if (in.failed())
                return seek_result::read_failed;
            if (!put(out, buf.data(), buf.size()))
                return seek_result::write_failed;
            total_seen += buf.size();
            return seek_result::not_found;
        }
        // Keep the last m-1 bytes: a marker may straddle two chunks.
        size_t keep = std::min(buf.size(), m - 1);
        size_t flush = buf.size() - keep;
        if (!put(out, buf.data(), flush))
            return seek_result::write_failed;
        total_seen += flush;
        buf.erase(0, flush);
        scanned = 0;
    }
}

bool copy_rest(chunk_reader& in, int out)
{
    std::string buf;
    while (in.read_more(buf)) {
        if (!put(out, buf.data(), buf.size()))
            return false;
        buf.clear();
    }
    return !in.failed();
}

// An output descriptor that is closed on every way out.
struct output_fd {
    int fd = -1;
    ~output_fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct split_files {
    file_stream src;
    output_fd head, tail;
    std::unique_ptr<chunk_reader> reader;
};

// Opens the source and creates both outputs, with the messages callers rely on.
bool open_split_files(const wxString& source, const wxString& head, const wxString& tail,
                      split_files& f)
{
    if (!f.src.open(source)) {
        newsbox(translated("could not open file to split"));
        return false;
    }
    f.reader = std::make_unique<chunk_reader>(f.src);
    f.head.fd = create_output(split_output_path(source, head));
    if (f.head.fd < 0) {
        newsbox(translated("could not open splicehead file"));
        return false;
    }
    f.tail.fd = create_output(split_output_path(source, tail));
    if (f.tail.fd < 0) {
        newsbox(translated("could not open splicetail file"));
        return false;
    }
    return true;
}

bool close_checked(output_fd& f)
{
    const int fd = f.fd;
    f.fd = -1;
    return fd >= 0 && ::close(fd) == 0;
}

void warn_tail()
{
    throwmsg(translated("Warning, couldn't write second outfile"), 1);
}

void warn_head()
{
    throwmsg(translated("Warning, couldn't write first outfile"), 1);
}

std::string marker_bytes(const wxString& marker)
{
    const wxScopedCharBuffer u = marker.utf8_str();
    return std::string(u.data(), u.length());
}

} // namespace

wxString split_output_path(const wxString& source, const wxString& name)
{
    int slash = source.Find('/', true);
    if (slash == wxNOT_FOUND || name.Find('/') != wxNOT_FOUND)
        return name;
    return source.Left(slash) + "/" + name;
}

namespace {

// The shared steps of both splits: open everything, copy the head up to the
// first marker. Returns false (after its message) when the split cannot go on;
// otherwise r tells whether the marker was found.
bool split_head(const wxString& source, const wxString& head, const wxString& tail,
                const std::string& marker, split_files& f, seek_result& r, size_t& seen)
{
    if (!open_split_files(source, head, tail, f))
        return false;
    r = copy_until(*f.reader, f.head.fd, marker, seen);
    if (r == seek_result::write_failed || r == seek_result::read_failed || !close_checked(f.head)) {
        warn_head();
        return false;
    }
    return true;
}

bool finish_tail(split_files& f)
{
    if (!copy_rest(*f.reader, f.tail.fd) || !close_checked(f.tail)) {
        warn_tail();
        return false;
    }
    return true;
}

} // namespace

bool split_file(const wxString& source, const wxString& head, const wxString& tail,
                const wxString& marker)
{
    const std::string m = marker_bytes(marker);
    if (m.empty())
        return false;
    split_files f;
    seek_result r;
    size_t seen = 0;
    if (!split_head(source, head, tail, m, f, r, seen))
        return false;
    if (r == seek_result::not_found) {
        if (seen >= m.size())
            throwmsg(translated("Warning, Splitmarker not found"), 1);
        return close_checked(f.tail);
    }
    return finish_tail(f);
}

bool split_file2(const wxString& source, const wxString& head, const wxString& tail,
                 const wxString& split_marker, const wxString& restart_marker)
{
    const std::string m1 = marker_bytes(split_marker);
    const std::string m2 = marker_bytes(restart_marker);
    if (m1.empty() || m2.empty())
        return false;
    split_files f;
    seek_result r;
    size_t seen = 0;
    if (!split_head(source, head, tail, m1, f, r, seen))
        return false;
    if (r == seek_result::not_found) {
        throwmsg(translated("Warning, Splitmarker 1 not found"), 1);
        return false;
    }
    if (copy_until(*f.reader, -1, m2, seen) != seek_result::found) {
        throwmsg(translated("Warning, Restartmarker not found"), 1);
        return false;
    }
    return finish_tail(f);
}
