#pragma once
// The two ends of an appended cipher's stream that are not plain files:
// the cipher file it is added to (an append_output) and the header file
// followed by the plain file, read as one stream of their lengths measured
// at the start.
#include "core/files/append_output.h"
#include "core/files/staged_output.h"
#include "filecipher/modes/stream_common.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/string.h>

class joined_input;
// Checks the cipher, header and plain files (each with its message) and opens
// out on the cipher file and in on the header followed by the plain file.
bool open_append_streams(const wxString& cipher_path, const wxString& header_path, const wxString& plain_path,
                         append_output& out, joined_input& in);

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
