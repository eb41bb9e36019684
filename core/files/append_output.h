#pragma once
// Adding bytes to the end of an existing file, all or nothing: a failed call
// cuts the file back to its length before the call.
#include <cstddef>
#include <cstdint>
#include <wx/string.h>

class append_output {
public:
    append_output() = default;
    ~append_output();
    append_output(const append_output&) = delete;
    append_output& operator=(const append_output&) = delete;

    // A regular file only (a FIFO or device is never opened for blocking writes).
    bool open(const wxString& path);
    // open, for a private file of the program's own: made (mode 0600) when
    // missing, no link followed, and set to mode 0600 when it was not.
    bool open_private(const wxString& path);
    // Writes all n bytes at the end; false (and every later write false) on error.
    bool write(const void* bytes, size_t n);
    // Flushes to disk and closes; on failure the file is cut back. True when
    // everything written is in the file.
    bool commit();
    // Cuts the file back to its length at open and closes it.
    void rollback();
    uint64_t start_length() const { return start_; }

private:
    bool take(int fd);
    int fd_ = -1;
    bool failed_ = false;
    uint64_t start_ = 0;
    uint64_t written_ = 0, kicked_ = 0;
};
