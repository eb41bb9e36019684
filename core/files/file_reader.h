#pragma once
// Reading a file front to back. Readers take the small steps their formats fix
// (a byte of the offset, a block, a 4,000-byte chunk); this layer reads ahead
// in large blocks so that those steps cost no system call each.
#include "core/files/file_names.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <wx/string.h>

// A file another thread is still writing front to back, so that a hash can
// read it behind the writer: the writer says where the file is, how many
// bytes it holds so far and when it is done; a reader waits for them.
class file_growth {
public:
    file_growth() = default;
    ~file_growth();
    file_growth(const file_growth&) = delete;
    file_growth& operator=(const file_growth&) = delete;

    // The file is open for writing on fd (its first bytes may be still to
    // come). A copy of fd is kept, so that the file stays reachable under
    // name() whatever it is renamed to.
    void started(int fd);
    // The file holds its first length bytes.
    void grew(uint64_t length);
    // No more bytes come; complete false: the writing failed. Also wakes a
    // reader waiting for a file that was never started. Only the first call counts.
    void ended(bool complete);
    // Waits for the start; then the name that reaches the file for as long
    // as this object lives; empty when the writing ended before it started
    // or the file has no such name here (no /proc).
    std::string name();
    // Waits until the file holds more than at bytes or the writing ended;
    // false when it failed or was never started.
    bool await_beyond(uint64_t at);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int fd_ = -1;
    uint64_t length_ = 0;
    bool started_ = false, ended_ = false, complete_ = false;
};

// While it lives, a file_stream this thread opens on name reads it as the
// growing file: length() says final_length, and reads wait for the writer
// instead of ending early.
class follow_growth {
public:
    follow_growth(file_growth& growth, const std::string& name, uint64_t final_length);
    ~follow_growth();
    follow_growth(const follow_growth&) = delete;
    follow_growth& operator=(const follow_growth&) = delete;
};

class file_stream {
public:
    static constexpr size_t read_ahead = 1 << 20;

    file_stream() = default;
    ~file_stream();
    file_stream(const file_stream&) = delete;
    file_stream& operator=(const file_stream&) = delete;

    // Opens for binary reading; false when the file cannot be opened.
    bool open(const wxString& name);
    bool open(const char* narrow_name);
    bool is_open() const { return fd_ >= 0; }
    void close();

    // The file's length; false when it is not a regular file or cannot be queried.
    bool length(uint64_t& out) const;

    // Copies up to n bytes into dst and returns how many arrived; fewer than n
    // only at the end of the file or after a read error (see failed()).
    size_t read(void* dst, size_t n);
    // The next n bytes (fewer only at the end or after an error), without a
    // copy when they lie in the read-ahead buffer, else copied into scratch
    // (n bytes). The pointer is good until the next call.
    const unsigned char* view(size_t n, unsigned char* scratch, size_t& got);
    // Drops n bytes; false when the file ends or a read fails first.
    bool skip(uint64_t n);
    bool failed() const { return failed_; }
    bool at_end() const { return eof_ && pos_ == end_; }

private:
    bool refill();

    int fd_ = -1;
    file_growth* growth_ = nullptr; // set for a followed file
    uint64_t final_length_ = 0;
    uint64_t file_pos_ = 0;         // bytes read from the file so far
    std::unique_ptr<unsigned char[]> buf_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};
