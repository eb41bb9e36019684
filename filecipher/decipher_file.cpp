/*
 * Deciphers one cipher body, choosing the reader by the body kind in the cipher's table row:
 * counter, threefish and chimera bodies go to stream readers, and everything else goes to the
 * block reader here. That reader deciphers block 1 alone, takes the payload size and layout from
 * it, and only then begins its sink and feeds it payload step by step through a write-behind
 * buffer. decipher_block_body puts a staged output behind the sink and commits it only after the
 * whole body has gone through. The overloads taking a cipher name look up the row and call the
 * overloads taking a row.
 */
#include "filecipher/decipher_file.h"
#include "core/files/file_names.h"
#include "core/files/staged_output.h"
#include "core/messages.h"
#include "core/mixing/cipher_rows.h"
#include "core/translate.h"
#include "filecipher/modes/block_body.h"
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/cntmode.h"
#include "filecipher/modes/stream_common.h"
#include "filecipher/modes/threefish_file.h"
#include "filecipher/modes/write_behind.h"

#include <algorithm>
#include <cstring>

namespace {

// A read that ends early counts as a failure, so a partly filled buffer is not passed on to be
// deciphered as whole blocks.
bool read_exact(stream_input& in, unsigned char* dst, size_t n)
{
    size_t got = 0;
    return in.read(dst, n, got) && got == n;
}

} // namespace

bool decipher_block_body_into(int64_t offset, const std::string& cipher_path, block_plain_sink& sink,
                              const unsigned char* key, int key_len, int p, int r, int h, int cbc,
                              const cipher_row* cipher, bool progress, const wxString& unknown_message)
{
    const bool aes = cipher && cipher->is_aes();
    // A null row counts as not aes, so with h at 25 it returns here silently, while with h at 26
    // it gets as far as the unknown_message check below.
    if (h <= 25 && !aes)
        return false;
    stream_input in;
    // The sign is tested first because the casts would turn -1 into a huge position. An offset
    // equal to the file length passes here, but leaves available at 0 and is refused at block 1.
    if (offset < 0 || !in.open(cipher_path) || static_cast<uint64_t>(offset) > in.length() ||
        !in.seek(static_cast<uint64_t>(offset)))
        return false;
    if (!cipher || cipher->body != cipher_body::block) {
        newsbox(unknown_message);
        return false;
    }

    block_engine engine;
    if (!engine.init(cipher, key, key_len, p, r, h, cbc == 1, true))
        return false;
    const uint64_t b = static_cast<uint64_t>(engine.block_bytes());
    // The subtraction cannot wrap, since an offset beyond the length was refused above.
    const uint64_t available = in.length() - static_cast<uint64_t>(offset);
    // At least one block, because block 1 is read into this same buffer before any larger step.
    const uint64_t chunk_blocks = std::max<uint64_t>(1, stream_chunk_blocks(static_cast<int>(b)));
    // One step is written while the next is read and deciphered.
    write_behind behind(static_cast<size_t>(chunk_blocks * b),
                        [&sink](const unsigned char* bytes, size_t n) { return sink.write(bytes, n); });
    if (!behind.usable())
        return false;
    unsigned char* chunk = behind.buffer();

    // Block 1 alone first: nothing is created before its size header reads.
    int64_t size = 0;
    block_layout layout;
    // The order matters: each test relies on the one before it. The size is parsed only from a
    // deciphered block, and layout is filled only from a parsed size.
    if (available < b || !read_exact(in, chunk, static_cast<size_t>(b)) || !engine.decipher(chunk, 1) ||
        !parse_size_header(chunk, static_cast<size_t>(b), size) ||
        !block_layout_of(size, static_cast<int>(b), layout) || layout.length > available) {
        // A truncated body, or a damaged header that still parses, would be
        // read past its end: refused like a wrong key.
        newsbox(translated("Could not decipher file"));
        return false;
    }
    stream_progress bar(false, progress, layout.blocks);

    if (!sink.begin())
        return false;
    // A thread for the writing only where more than one whole step follows.
    const bool long_body = layout.blocks > chunk_blocks;
    // At the top of each round the buffer holds count deciphered blocks, the first being block
    // number done (from 0), and none of them has been submitted yet.
    uint64_t done = 0;
    uint64_t count = 1; // block 1 is in the buffer already
    for (;;) {
        // These are byte positions in the plain stream, and bytes before layout.skip are not
        // payload. With b 128 and skip 200, block 1 covers 0 to 128 and submits nothing. A next
        // step of 3 blocks covers 128 to 512, so from is 200 and 312 bytes go out, starting 72
        // bytes into the buffer.
        const uint64_t start = done * b, end = start + count * b;
        const uint64_t from = std::max(start, layout.skip);
        // The last argument is false for the final step, as nothing is left to read beside it.
        // With 9 blocks in steps of up to 4, the rounds hold 1, 4 and 4 blocks, and at the third
        // done + count is 9.
        if (from < end && !behind.submit(static_cast<size_t>(from - start), static_cast<size_t>(end - from),
                                         long_body && done + count < layout.blocks))
            return false;
        done += count;
        bar.step(done);
        if (done >= layout.blocks)
            break;
        count = std::min(chunk_blocks, layout.blocks - done);
        // The buffer is asked for again each round, because the one just submitted may still be
        // being written.
        chunk = behind.buffer();
        // By now the sink may hold payload from earlier steps. The false result is what keeps
        // decipher_block_body from committing it.
        if (!read_exact(in, chunk, static_cast<size_t>(count * b)) ||
            !engine.decipher(chunk, static_cast<size_t>(count)))
            return false;
    }
    // Reaching the last block is not yet success: submitted bytes may still be on their way to the
    // sink, so the answer of finish decides.
    return behind.finish();
}

namespace {

// The payload into a staged output that is made only once the header has read.
class staged_sink : public block_plain_sink {
public:
    staged_sink(const std::string& target, const std::string& source) : target_(target), source_(source) {}
    bool begin() override { return out.open_narrow(target_, source_); }
    bool write(const unsigned char* bytes, size_t n) override { return out.write(bytes, n); }
    // Public so that decipher_block_body can commit it. The sink itself only opens and writes.
    staged_output out;

private:
    // References, not copies: the strings given to the constructor must outlive the sink, so
    // temporaries would not do.
    const std::string& target_;
    const std::string& source_;
};

} // namespace

// The checks on h, offset, opening and row come before those on plain_path, so an unknown cipher
// is reported ahead of an output that names the input. decipher_block_body_into repeats them with
// its own opening of the file.
bool decipher_block_body(int64_t offset, const std::string& cipher_path,
                         const std::string& plain_path, const unsigned char* key, int key_len,
                         int p, int r, int h, int cbc, const cipher_row* cipher, bool progress,
                         const wxString& unknown_message)
{
    const bool aes = cipher && cipher->is_aes();
    if (h <= 25 && !aes)
        return false;
    stream_input in;
    if (offset < 0 || !in.open(cipher_path) || static_cast<uint64_t>(offset) > in.length())
        return false;
    if (!cipher || cipher->body != cipher_body::block) {
        newsbox(unknown_message);
        return false;
    }
    // decipher_locked_file passes an empty path when the cipher path is no longer than the part it
    // cuts off.
    if (plain_path.empty())
        return false;
    if (same_file(plain_path, cipher_path)) {
        throwmsg(translated("The output would replace the input file!\nAborting."), 5);
        return false;
    }
    staged_sink sink(plain_path, cipher_path);
    // The && keeps commit from running after a failed body, and a failed commit makes the whole
    // call fail.
    return decipher_block_body_into(offset, cipher_path, sink, key, key_len, p, r, h, cbc, cipher, progress,
                                    unknown_message) &&
           sink.out.commit();
}

bool decipher_file(int32_t offset, const std::string& cipher_path, const std::string& plain_path,
                   const unsigned char* key, int key_len, int p, int r, int h, int cbc,
                   const cipher_row* cipher, bool progress)
{
    // The stream readers write to plain_path too (2: their IV is stored enciphered).
    const cipher_body body = cipher ? cipher->body : cipher_body::unknown;
    // The stream readers take an unsigned offset, in which -1 would become 4294967295. Block and
    // unknown bodies keep the signed value, which decipher_block_body refuses itself.
    if (body != cipher_body::block && body != cipher_body::unknown && offset < 0)
        return false;
    const uint32_t start = static_cast<uint32_t>(offset);
    // p and cbc matter only to the default branch; the stream readers are given r and h alone.
    switch (body) {
    case cipher_body::counter_threaded:
        return decipher_file_cntmode_mt(start, wide_file_name(cipher_path), wide_file_name(plain_path), key, key_len, r, h,
                                        2, cipher, progress);
    case cipher_body::counter_single:
        return decipher_file_cntmode_to(start, wide_file_name(cipher_path), wide_file_name(plain_path), key, key_len, r, h,
                                        2, cipher, progress);
    case cipher_body::threefish:
        return threefish_decipher_file_to(start, wide_file_name(cipher_path), wide_file_name(plain_path), key, key_len, r,
                                          h, 2, cipher, progress);
    case cipher_body::chimera:
        return decipher_tolvafishfish_to(start, wide_file_name(cipher_path), wide_file_name(plain_path), key, key_len, r, h,
                                         2, cipher, progress);
    default:
        // A null row lands here too, so that the block reader shows the unknown-algorithm text.
        return decipher_block_body(offset, cipher_path, plain_path, key, key_len, p, r, h, cbc,
                                   cipher, progress,
                                   translated("unknown algorithm! \n aborting (4)"));
    }
}

bool decipher_locked_file(const std::string& cipher_path, const unsigned char* key, int key_len,
                          int p, int r, int h, int cbc, const cipher_row* cipher, bool progress)
{
    // The plaintext is the cipher path less its suffix: three characters,
    // two for "_l" of "Tolvas_l" (the one suffix of two).
    const size_t cut = cipher && std::strlen(cipher->suffix) == 2 ? 2 : 3;
    // Only the length of the suffix is used: with a cut of 3, a 12-character path keeps its first
    // 9. A path of 3 characters or fewer gives an empty name, which the block reader refuses.
    const std::string plain_path =
        cipher_path.size() > cut ? cipher_path.substr(0, cipher_path.size() - cut) : std::string();
    // The stream readers take the shown names; the block body reads the 8-bit ones as they are.
    switch (cipher ? cipher->body : cipher_body::unknown) {
    case cipher_body::counter_threaded:
        return decipher_file_cntmode_mt(0, wide_file_name(cipher_path), wide_file_name(plain_path), key, key_len, r,
                                        h, 2, cipher, progress);
    case cipher_body::counter_single:
    case cipher_body::threefish:
        return decipher_file_cntmode_to(0, wide_file_name(cipher_path), wide_file_name(plain_path), key, key_len, r,
                                        h, 2, cipher, progress);
    case cipher_body::chimera:
        return decipher_tolvafishfish_to(0, wide_file_name(cipher_path), wide_file_name(plain_path), key, key_len, r,
                                         h, 2, cipher, progress);
    default:
        return decipher_block_body(0, cipher_path, plain_path, key, key_len, p, r, h, cbc, cipher,
                                   progress, translated("unknown algorithm! \n aborting (3)"));
    }
}

// The name forms: the name is looked up once here.

bool decipher_block_body_into(int64_t offset, const std::string& cipher_path, block_plain_sink& sink,
                              const unsigned char* key, int key_len, int p, int r, int h, int cbc,
                              const wxString& cipher_name, bool progress, const wxString& unknown_message)
{
    // The row pointer from find_cipher selects the overload above. Passing the name on instead
    // would make this function call itself.
    return decipher_block_body_into(offset, cipher_path, sink, key, key_len, p, r, h, cbc,
                                    find_cipher(cipher_name),
                                    progress, unknown_message);
}

bool decipher_block_body(int64_t offset, const std::string& cipher_path, const std::string& plain_path,
                         const unsigned char* key, int key_len, int p, int r, int h, int cbc,
                         const wxString& cipher_name, bool progress, const wxString& unknown_message)
{
    return decipher_block_body(offset, cipher_path, plain_path, key, key_len, p, r, h, cbc,
                               find_cipher(cipher_name),
                               progress, unknown_message);
}

bool decipher_file(int32_t offset, const std::string& cipher_path, const std::string& plain_path,
                   const unsigned char* key, int key_len, int p, int r, int h, int cbc,
                   const wxString& cipher_name, bool progress)
{
    return decipher_file(offset, cipher_path, plain_path, key, key_len, p, r, h, cbc, find_cipher(cipher_name),
                         progress);
}

bool decipher_locked_file(const std::string& cipher_path, const unsigned char* key, int key_len,
                          int p, int r, int h, int cbc, const wxString& cipher_name, bool progress)
{
    // The row found here decides both how many characters are cut from the path and which reader
    // runs.
    return decipher_locked_file(cipher_path, key, key_len, p, r, h, cbc, find_cipher(cipher_name), progress);
}
