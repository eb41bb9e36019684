#pragma once
// Reading a file front to back for the hashes. The hashes take the small steps
// their formats fix (a byte of the offset, a block, a 4,000-byte chunk); this
// layer reads ahead in large blocks so that those steps cost no system call each.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <wx/string.h>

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
    std::unique_ptr<unsigned char[]> buf_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

// The 8-bit form of a file name in the current locale's multibyte encoding;
// empty when the name cannot be expressed in it (an empty name opens nothing).
std::string narrow_file_name(const wxString& name);
