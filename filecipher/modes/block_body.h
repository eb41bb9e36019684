#pragma once
// The block-mode cipher body, the format encipher_file writes and
// decipher_file and decipher_locked_file read.
//
// For a payload of S bytes and blocks of B = 2h bytes (16 for "aes"):
// n = ceil((S + 50) / B) blocks, L = n B bytes. The plain stream is the size
// header "si3:%lld " (S in decimal, one blank), filler bytes from the random
// pool up to position D = L - S, then the payload, which ends with the last
// block. Block i is enciphered on its own, or with chaining after an XOR with
// the previous cipher block (block 1: with E[0..15] for "aes", with nothing
// for the Feistel ciphers). The body holds the n cipher blocks and nothing else.
#include "core/mixing/cipher_rows.h"
#include "core/secure_memory.h"
#include "filecipher/modes/aes_adapter.h"
#include "filecipher/modes/key_development.h"
#include "filecipher/modes/stream_common.h"
#include "filecipher/modes/write_behind.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <wx/string.h>

// The filler and size header take at least this many bytes.
constexpr int block_body_overhead = 50;
// "aes" writes its size header into a 16-byte block: S needs at most ten digits.
constexpr int64_t aes_payload_limit = 10000000000LL;

struct block_layout {
    int64_t size = 0;    // S, payload bytes
    uint64_t blocks = 0; // n
    uint64_t length = 0; // L = n B
    uint64_t skip = 0;   // D = L - S, where the payload starts
};

// The layout of a payload of size bytes in blocks of block_bytes; false for
// a negative size, a block below 2 bytes or a body beyond 64-bit lengths.
bool block_layout_of(int64_t size, int block_bytes, block_layout& out);

// "si3:" S " ", the size header.
std::string size_header(int64_t size);

// Reads the size header at the start of a deciphered first block: "si3:",
// blanks, an optional sign and decimal digits, all within the block. False
// when it is not there, the number overflows or is negative (no writer makes
// a negative size).
bool parse_size_header(const uint8_t* block, size_t length, int64_t& size);

// The block transform of one call: K', E, the AES key schedule and the
// chaining value, all in locked memory and wiped when the object goes.
class block_engine {
public:
    // Develops the keys for a block-mode name. h is the caller's half-block
    // (ignored for "aes", which always works on 16-byte blocks). False when
    // the name is not a block name, h is below 26 for a Feistel cipher or a
    // key step fails.
    bool init(const wxString& name, const uint8_t* key, int keylen, int p, int r, int h,
              bool chaining, bool decipher);
    bool init(const cipher_row* cipher, const uint8_t* key, int keylen, int p, int r, int h,
              bool chaining, bool decipher);

    int block_bytes() const { return block_; }
    const block_keys& keys() const { return keys_; }

    // count whole blocks in place, in stream order across calls. False when a
    // block step fails (the data is then not to be used).
    bool encipher(uint8_t* data, size_t count);
    bool decipher(uint8_t* data, size_t count);

private:
    bool feistel(const uint8_t* in, uint8_t* out, int rounds);

    block_keys keys_;
    aes256 aes_;
    bool aes_mode_ = false;
    bool chaining_ = false;
    int block_ = 0;
    int half_ = 0;
    int p_ = 0;
    int r_ = 0;
    unsigned algo_ = 0;
    secure_bytes chain_;   // the previous cipher block
    secure_bytes scratch_; // one block (the cipher block a decipher step overwrites)
};

// The plain stream before the payload: the size header and random filler,
// layout.skip bytes. False when memory or the random pool fails.
bool block_body_prefix(const block_layout& layout, secure_bytes& prefix);

enum class block_stream_result { done, no_memory, read_failed, cipher_failed, write_failed };

// Enciphers a whole body to out: the prefix, then the payload from in, in
// large steps. Reader: bool read(unsigned char*, size_t), exactly n bytes;
// Writer: bool write(const void*, size_t). The progress steps after each step.
template <class Reader, class Writer>
block_stream_result encipher_block_stream(block_engine& engine, const block_layout& layout,
                                          const secure_bytes& prefix, Reader& in, Writer& out,
                                          stream_progress& progress)
{
    const uint64_t b = static_cast<uint64_t>(engine.block_bytes());
    const uint64_t chunk_blocks = std::max<uint64_t>(1, stream_chunk_blocks(static_cast<int>(b)));
    // One step is written while the next is read and enciphered.
    write_behind behind(static_cast<size_t>(chunk_blocks * b),
                        [&out](const unsigned char* bytes, size_t n) { return out.write(bytes, n); });
    if (!behind.usable())
        return block_stream_result::no_memory;
    uint64_t done = 0; // blocks handed to the writer
    while (done < layout.blocks) {
        unsigned char* chunk = behind.buffer();
        const uint64_t count = std::min(chunk_blocks, layout.blocks - done);
        const uint64_t start = done * b, bytes = count * b;
        uint64_t filled = 0;
        if (start < layout.skip) {
            filled = std::min<uint64_t>(bytes, layout.skip - start);
            std::memcpy(chunk, prefix.data() + start, static_cast<size_t>(filled));
        }
        if (filled < bytes && !in.read(chunk + filled, static_cast<size_t>(bytes - filled)))
            return block_stream_result::read_failed;
        if (!engine.encipher(chunk, static_cast<size_t>(count)))
            return block_stream_result::cipher_failed;
        // A thread for the writing only where another step follows.
        if (!behind.submit(0, static_cast<size_t>(bytes), done + count < layout.blocks))
            return block_stream_result::write_failed;
        done += count;
        progress.step(done);
    }
    return behind.finish() ? block_stream_result::done : block_stream_result::write_failed;
}
