#pragma once
// The one loop every stream file cipher runs: full blocks in large steps, each
// XORed with its keystream block, then the tail of exactly the measured length.
#include "filecipher/staged_output.h"
#include "filecipher/stream_common.h"

#include <cstddef>
#include <cstdint>

// Makes keystream blocks in counter order, each call going on where the last
// ended. begin may hand the work to other threads; end waits for it and tells
// whether every block was fully made. A begin is always followed by its end.
class keystream_source {
public:
    virtual ~keystream_source() = default;
    virtual bool begin(size_t blocks, unsigned char* out) = 0;
    virtual bool end() = 0;
};

// A source that does the work inside begin (the calling thread).
class keystream_sync : public keystream_source {
public:
    bool begin(size_t blocks, unsigned char* out) override
    {
        ok_ = make(blocks, out);
        return ok_;
    }
    bool end() override { return ok_; }

protected:
    virtual bool make(size_t blocks, unsigned char* out) = 0;

private:
    bool ok_ = true;
};

enum class stream_result { done, keystream_failed, read_failed, write_failed, no_memory };

// Reads full_blocks blocks of h bytes and then tail bytes (< h) from in and
// writes them XORed with the keystream. The progress steps before each block.
stream_result stream_body(stream_input& in, staged_output& out, uint64_t full_blocks, size_t tail, int h,
                          keystream_source& keystream, stream_progress& progress);

// Shows what went wrong for a result other than done (keystream failures
// have been shown by the develop that failed).
void report_stream_failure(stream_result result);

// Draws an IV of n bytes from random_pool; false after the pool's message.
bool draw_iv(unsigned char* iv, size_t n);

// The start of every operation: the path limit, the file's existence, the
// open and the length. missing_text is shown for 2 s when the file is absent.
enum class input_check { ok, too_long, missing, not_opened };
input_check open_stream_input(const wxString& path, long limit, stream_input& in, const char* missing_text);
