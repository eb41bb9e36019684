/*
 * Reads two files as one run of bytes and readies the three files an appended cipher needs.
 * Existence and usable names are checked for all three before the first is opened, so a bad path
 * leaves the cipher file unopened. joined_input then moves one position over both inputs.
 */
#include "filecipher/formats/appended_output.h"
#include "core/files/file_names.h"
#include "core/files/regular_files.h"
#include "core/messages.h"
#include "core/translate.h"

bool joined_input::open(const wxString& first, const wxString& second)
{
    return a_.open(first) && b_.open(second);
}

// pos_ chooses the file, and a request that crosses the join is served in two passes: with 10
// bytes in the first file and n 16 at position 0, 10 come from a_ and 6 from b_.
bool joined_input::read(unsigned char* dst, size_t n)
{
    while (n > 0) {
        const uint64_t la = a_.length();
        stream_input& in = pos_ < la ? a_ : b_;
        const uint64_t left = pos_ < la ? la - pos_ : length() - pos_;
        const size_t want = left < n ? size_t(left) : n;
        // At the end of the joined stream nothing is left to take, and without this stop the loop
        // would never end.
        if (want == 0)
            return false;
        size_t got = 0;
        if (!in.read(dst, want, got) || got != want)
            return false;
        dst += want;
        n -= want;
        pos_ += want;
    }
    return true;
}

bool open_append_streams(const wxString& cipher_path, const wxString& header_path, const wxString& plain_path,
                         append_output& out, joined_input& in)
{
    if (!regular_file_exists(cipher_path)) {
        throwmsg(translated("File to append cipher to does not exist!!\nAborting."), 2);
        return false;
    }
    if (!regular_file_exists(header_path)) {
        throwmsg(translated("File for first level header does not exist!!\nAborting."), 2);
        return false;
    }
    if (!regular_file_exists(plain_path)) {
        throwmsg(translated("Plainfile does not exist!!\nAborting."), 2);
        return false;
    }
    if (narrow_file_name(cipher_path).empty()) {
        throwmsg(translated("error! Could not allocate filename buffer?"), 2);
        return false;
    }
    if (narrow_file_name(plain_path).empty()) {
        throwmsg(translated("error! Could not allocate plain-filename buffer?"), 2);
        return false;
    }
    if (narrow_file_name(header_path).empty()) {
        throwmsg(translated("error! Could not allocate header1-filename buffer?"), 2);
        return false;
    }
    if (!out.open(cipher_path)) {
        throwmsg(translated("could not open cipherfile"), 2);
        return false;
    }
    if (!in.open_second(plain_path)) {
        throwmsg(translated("could not open plainfile"), 2);
        return false;
    }
    if (!in.open_first(header_path)) {
        throwmsg(translated("could not open header_1_file"), 2);
        return false;
    }
    return true;
}
