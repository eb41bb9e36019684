/*
 * Copies the part of a file from a byte offset to its end, either into another file
 * (copy_file_tail) or back over the file itself (cut_file_head). Both open the input, open a
 * staged output, let copy_from move the bytes in chunks and commit last, so an error on the way
 * ends in a discard and a message instead of a commit.
 */
#include "filecipher/file_tail.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "filecipher/staged_output.h"
#include "filecipher/stream_common.h"
#include "hashing/file_stream.h"

#include <sys/stat.h>

namespace {

// Copies in from offset to the end of what was measured into out.
bool copy_from(stream_input& in, uint32_t offset, staged_output& out)
{
    // An offset at or past the end gives an empty output and still counts as success; the test
    // also keeps the subtraction below from wrapping.
    if (offset >= in.length())
        return true;
    if (!in.seek(offset))
        return false;
    secure_bytes chunk(size_t(1) << 18);
    if (chunk.empty())
        return false;
    uint64_t left = in.length() - offset;
    while (left > 0) {
        // A chunk holds 256 KiB, so a tail of 600,000 bytes is asked for as 262,144, 262,144 and
        // 75,712 bytes when the reads are full.
        const size_t want = left < chunk.size() ? size_t(left) : chunk.size();
        size_t got = 0;
        if (!in.read(chunk.data(), want, got))
            return false;
        if (got == 0)
            break; // the file shrank: what is there is copied
        if (!out.write(chunk.data(), got))
            return false;
        left -= got;
    }
    return true;
}

} // namespace

bool copy_file_tail(const wxString& source, const wxString& target, uint32_t offset)
{
    stream_input in;
    if (!in.open(source)) {
        throwmsg(translated("Error\ncould not open file to read_truncate!\nDo Nothing."), 3);
        return false;
    }
    staged_output out;
    if (!out.open(target, source)) {
        throwmsg(translated("Error\ncould not open file to truncate-write!\nDo Nothing."), 3);
        return false;
    }
    if (!copy_from(in, offset, out) || !out.commit()) {
        out.discard();
        throwmsg(translated("Error writing the output file!\nAborting."), 5);
        return false;
    }
    return true;
}

bool cut_file_head(const wxString& file, uint32_t offset)
{
    stream_input in;
    if (!in.open(file)) {
        throwmsg(translated("Error\ncould not open file to truncate!\nDo Nothing."), 3);
        return false;
    }
    // The work file stands in for the file itself, so no source to guard against.
    staged_output out;
    if (!out.open(file, wxString())) {
        throwmsg(translated("Error\ncould not open file to truncate-write!\nDo Nothing."), 3);
        return false;
    }
    // The temporary is going to take the file's place, so it gets the old permission bits before
    // the commit. The mask 07777 drops the file type from st_mode; when stat fails, the temporary
    // keeps its own mode.
    struct stat st;
    const std::string narrow = narrow_file_name(file);
    if (::stat(narrow.c_str(), &st) == 0)
        (void)::chmod(out.temp_name().c_str(), st.st_mode & 07777);
    if (!copy_from(in, offset, out) || !out.commit()) {
        out.discard();
        throwmsg(translated("Error writing the output file!\nAborting."), 5);
        return false;
    }
    return true;
}
