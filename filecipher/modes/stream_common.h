#pragma once
// What the stream file ciphers share: the counter they run, the progress
// window they show, the name endings they strip, and the file streaming.
#include "core/files/regular_files.h"
#include "core/progress.h"
#include "core/secure_memory.h"

#include <cstddef>
#include <cstdint>
#include <wx/string.h>

enum class iv_direction { forward, backward };

// A counter of n bytes, least significant first, taken modulo 256^n; kept in
// locked memory since it is the keystream's input.
class stream_counter {
public:
    stream_counter() = default;
    explicit stream_counter(size_t n) { reset(n); }

    // n bytes, all zero; false when memory runs out.
    bool reset(size_t n);
    // The low min(len, size) bytes from bytes, the rest zero.
    void set(const unsigned char* bytes, size_t len);
    void increment();
    void add(uint64_t value);

    const unsigned char* bytes() const { return b_.data(); }
    size_t size() const { return b_.size(); }
    void wipe() { b_.wipe(); }

private:
    secure_bytes b_;
};

// The progress window of one file cipher operation: shown for the whole
// operation ("Enciphering Progress" or "Deciphering Progress", "Computer is
// working hard :-)", range 100); with the flag set and more than one full
// block its value follows 100 * done / (blocks - 1) and never goes back.
class stream_progress {
public:
    stream_progress(bool enciphering, bool flag, uint64_t blocks);
    void step(uint64_t done);

private:
    progress_box box_;
    bool flag_;
    uint64_t blocks_;
    int shown_ = 0;
};

// True when the 8-bit path ends in the (translated) ending.
bool path_ends_with(const wxString& path, const char* ending);
// The path less its last n bytes of 8-bit form.
wxString cut_path(const wxString& path, size_t n);

// The input of a stream cipher: a regular file only (a FIFO or device is
// never opened for blocking reads), its length measured once at the start.
class stream_input {
public:
    stream_input() = default;
    ~stream_input();
    stream_input(const stream_input&) = delete;
    stream_input& operator=(const stream_input&) = delete;

    // False when the file is missing, not a regular file or cannot be opened.
    bool open(const wxString& path);
    // open for a name already in its 8-bit form.
    bool open(const std::string& path);
    uint64_t length() const { return length_; }
    bool seek(uint64_t offset);
    // Reads up to n bytes, fewer only at the end of the file; false on a read error.
    bool read(unsigned char* dst, size_t n, size_t& got);
    // True when the file holds more bytes now than when it was measured.
    bool grew();

private:
    int fd_ = -1;
    uint64_t length_ = 0;
};

class staged_output;
// Copies in from offset to the length measured at its open into out; a file
// that shrank since is copied as far as it goes. False on a read or write error.
bool copy_into(stream_input& in, uint64_t offset, staged_output& out);

// Blocks per read or write step for block length h (about 256 KiB a step).
size_t stream_chunk_blocks(int h);
