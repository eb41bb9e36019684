#pragma once
// The two ends of an appended cipher's stream that are not plain files:
// the cipher file it is added to (all or nothing: a failed call cuts the file
// back to its length before the call) and the header file followed by the
// plain file, read as one stream of their lengths measured at the start.
#include "filecipher/stream_common.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/string.h>

class append_output {
public:
    append_output() = default;
    ~append_output();
    append_output(const append_output&) = delete;
    append_output& operator=(const append_output&) = delete;

    // A regular file only (a FIFO or device is never opened for blocking writes).
    bool open(const wxString& path);
    // Writes all n bytes at the end; false (and every later write false) on error.
    bool write(const void* bytes, size_t n);
    // Flushes to disk and closes; on failure the file is cut back. True when
    // everything written is in the file.
    bool commit();
    // Cuts the file back to its length at open and closes it.
    void rollback();
    uint64_t start_length() const { return start_; }

private:
    int fd_ = -1;
    bool failed_ = false;
    uint64_t start_ = 0;
    uint64_t written_ = 0, kicked_ = 0;
};

// Starts the disk writing of what fd got since kicked (offsets from base)
// every few MiB, so that the flush at the end finds little left.
void kick_writeback(int fd, uint64_t base, uint64_t written, uint64_t& kicked);

class joined_input {
public:
    bool open(const wxString& first, const wxString& second);
    bool open_first(const wxString& first) { return a_.open(first); }
    bool open_second(const wxString& second) { return b_.open(second); }
    uint64_t first_length() const { return a_.length(); }
    uint64_t length() const { return a_.length() + b_.length(); }
    // Exactly n bytes of the joined stream; false when a file ended early or
    // a read failed.
    bool read(unsigned char* dst, size_t n);

private:
    stream_input a_, b_;
    uint64_t pos_ = 0;
};
