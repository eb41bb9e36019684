/*
 * Handles the work around the shared stream loop: checking and opening the input, measuring the
 * body, reading or drawing the IV, naming the plain output and reporting failures. stream_body
 * wraps the input in an exact reader, so a file that shrank after it was measured ends in
 * read_failed instead of a silently short output. read_iv_block relies on the extent that
 * body_extent_of computes.
 */
#include "filecipher/modes/stream_engine.h"
#include "bignum/globals.h"
#include "bignum/randpool.h"
#include "core/messages.h"
#include "core/translate.h"

stream_result stream_body(stream_input& in, staged_output& out, uint64_t full_blocks, size_t tail, int h,
                          keystream_source& keystream, stream_progress& progress)
{
    exact_reader reader{in};
    return stream_loop(reader, out, full_blocks, tail, h, keystream, progress);
}

void report_stream_failure(stream_result result)
{
    switch (result) {
    case stream_result::done:
    case stream_result::keystream_failed:
        break;
    case stream_result::read_failed:
        throwmsg(translated("Error reading the input file!\nAborting."), 5);
        break;
    case stream_result::write_failed:
        throwmsg(translated("Error writing the output file!\nAborting."), 5);
        break;
    case stream_result::no_memory:
        throwmsg(translated("Not enough memory for the cipher buffers!\nAborting."), 5);
        break;
    }
}

body_extent body_extent_of(uint64_t length, uint32_t offset, size_t h)
{
    body_extent x;
    x.body = length > offset ? length - offset : 0;
    // With length 1000, offset 100 and h 64, body is 900, data 836, full 13 and tail 4. Both
    // subtractions are guarded because unsigned values would wrap on a short file.
    const uint64_t data = x.body >= h ? x.body - h : 0;
    x.full = data / h;
    x.tail = size_t(data % h);
    return x;
}

bool read_iv_block(stream_input& in, uint32_t offset, const body_extent& extent, unsigned char* block, size_t h)
{
    size_t got = 0;
    // A body shorter than h is refused before the file position is moved.
    return extent.body >= h && in.seek(offset) && in.read(block, h, got) && got == h;
}

bool commit_stream_output(staged_output& out)
{
    if (out.commit())
        return true;
    report_stream_failure(stream_result::write_failed);
    return false;
}

bool marked_plain_output(const wxString& path, const wxString* given_out, const char* ending, wxString& out)
{
    // The choices are tried in order; when none matches, out keeps its old value.
    if (given_out)
        out = *given_out;
    else if (path_ends_with(path, ending))
        out = cut_path(path, 3);
    else if (path_ends_with(path, ".ciph") || path_ends_with(path, "_ciph"))
        out = cut_path(path, 5);
    else {
        newsbox(translated("unknown filename marker! \n aborting (2)"));
        return false;
    }
    return true;
}

bool draw_iv(unsigned char* iv, size_t n)
{
    return random_pool.fill_bytes(int(n), iv) == 1;
}

input_check open_stream_input(const wxString& path, long limit, stream_input& in, const char* missing_text)
{
    const long len = narrow_path_length(path);
    if (len < 0 || len > limit)
        return input_check::too_long;
    // Tested apart from the open so that an absent file gets its own message; the other refusals
    // return without one here.
    if (!regular_file_exists(path)) {
        throwmsg(translated(missing_text), 2);
        return input_check::missing;
    }
    if (!in.open(path))
        return input_check::not_opened;
    return input_check::ok;
}
