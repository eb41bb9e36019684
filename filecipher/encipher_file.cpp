/*
 * Enciphers one file into a new one and works out beforehand how long the result will be. The body
 * type in the cipher's row picks the route: counter modes, threefish and chimera go to the stream
 * encipherers, while block ciphers, and a null row, go through encipher_block_file. There the data
 * runs from the measured input behind a prefix of size header and filler, through the block
 * engine, into a staged output that takes its final name only with the commit. The forms that take
 * a cipher name look up the row and call the forms that take a row.
 */
#include "filecipher/encipher_file.h"
#include "core/files/file_names.h"
#include "core/files/staged_output.h"
#include "core/messages.h"
#include "core/mixing/cipher_rows.h"
#include "core/translate.h"
#include "filecipher/modes/block_body.h"
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/cntmode.h"
#include "filecipher/modes/stream_common.h"
#include "filecipher/modes/stream_engine.h"
#include "filecipher/modes/threefish_file.h"

#include <optional>

namespace {

// A null outpath means the path plus the cipher's suffix, which is what encipher_file wants;
// encipher_file_to passes its own target with lead and growth. Each early return leaves before
// out.commit(), so a partial result does not get the target's name.
bool encipher_block_file(const std::string& path, const unsigned char* key, int keylen, int p, int r,
                         int h, int chaining, const cipher_row* cipher, bool progress,
                         const wxString* outpath, uint64_t lead, file_growth* growth)
{
    // A null row counts as not aes, so with h below 26 it fails here without a message; with a
    // larger h and an existing file it gets as far as the unknown algorithm message below.
    const bool aes = cipher && cipher->is_aes();
    if (h < 26 && !aes)
        return false;
    if (path.size() > block_path_limit)
        return false;
    const wxString wpath = wide_file_name(path);
    if (!regular_file_exists(wpath)) {
        throwmsg(translated("File does not exist!!\nAborting."), 2);
        return false;
    }
    stream_input in;
    if (!in.open(wpath))
        return false;
    if (!cipher || cipher->body != cipher_body::block) {
        newsbox(translated("unknown algorithm! \n aborting (1)"));
        return false;
    }
    const wxString suffix = cipher->suffix;
    // Sizes are signed from here on, and a larger length would turn negative in the cast.
    if (in.length() > static_cast<uint64_t>(INT64_MAX))
        return false;
    const int64_t size = static_cast<int64_t>(in.length());
    // The ten-digit header of a 16-byte "aes" block holds no larger size.
    if (aes && size >= aes_payload_limit) {
        newsbox(translated("File too large for aes!\nAborting."));
        return false;
    }

    block_engine engine;
    if (!engine.init(cipher, key, keylen, p, r, h, chaining == 1, false))
        return false;
    // The block size is asked of the engine, so the layout, the filler and the cipher steps work
    // with the same B.
    const uint64_t b = static_cast<uint64_t>(engine.block_bytes());
    block_layout layout;
    if (!block_layout_of(size, static_cast<int>(b), layout))
        return false;
    stream_progress bar(true, progress, layout.blocks);

    // Size header and filler: the stream before the payload, at most B + 49 bytes.
    secure_bytes prefix;
    if (!block_body_prefix(layout, prefix))
        return false;

    staged_output out;
    if (!out.open(outpath ? *outpath : wpath + suffix, wpath, lead, growth))
        return false;
    // The length was measured at the start, so a short read means the file shrank under us.
    exact_reader reader{in};
    if (encipher_block_stream(engine, layout, prefix, reader, out, bar) != block_stream_result::done)
        return false;
    return out.commit();
}

} // namespace

bool encipher_file(const std::string& path, const unsigned char* key, int keylen, int p, int r,
                   int h, int chaining, const cipher_row* cipher, bool progress)
{
    const wxString wpath = wide_file_name(path);
    // A null row is read as unknown and lands in encipher_block_file, which gives the message. The
    // stream routes take neither p nor chaining.
    switch (cipher ? cipher->body : cipher_body::unknown) {
    case cipher_body::counter_threaded:
        // 2: the stream encipherers store their IV enciphered.
        return encipher_file_cntmode_mt(wpath, key, keylen, r, h, 2, cipher, progress);
    case cipher_body::counter_single:
    case cipher_body::threefish:
    case cipher_body::chimera:
        return encipher_file_cntmode(wpath, key, keylen, r, h, 2, cipher, progress);
    default:
        return encipher_block_file(path, key, keylen, p, r, h, chaining, cipher, progress, nullptr, 0, nullptr);
    }
}

bool encipher_file_to(const std::string& path, const wxString& outpath, const unsigned char* key,
                      int keylen, int p, int r, int h, int chaining, const cipher_row* cipher, bool progress,
                      uint64_t lead, file_growth* growth)
{
    // Null goes with the block ciphers for the message it gets there. The other rows, threaded
    // counter modes included, share the one stream routine that takes lead and growth.
    if (!cipher || cipher->body == cipher_body::block)
        return encipher_block_file(path, key, keylen, p, r, h, chaining, cipher, progress, &outpath, lead, growth);
    return encipher_file_cntmode_to(wide_file_name(path), outpath, key, keylen, r, h, 2,
                                    cipher, progress, lead, growth);
}

bool enciphered_length(const cipher_row* cipher, int h, uint64_t plain, uint64_t& out)
{
    // The upper bound keeps the cast to int64_t non-negative and the 64-bit sums below from
    // wrapping.
    if (h < 1 || plain > uint64_t(INT64_MAX) - 1024)
        return false;
    block_layout layout;
    switch (cipher ? cipher->body : cipher_body::unknown) {
    case cipher_body::block:
        // "aes" has 16-byte blocks whatever h is; the others two halves of h.
        if (!block_layout_of(int64_t(plain), cipher->is_aes() ? 16 : 2 * h, layout))
            return false;
        out = layout.length;
        return true;
    case cipher_body::counter_threaded:
    case cipher_body::counter_single:
        // For example, h = 64 and 1000 plain bytes give 1064: no filler is added.
        out = uint64_t(h) + plain; // the IV block, then the data
        return true;
    // The IV block has the cipher's own fixed size, so h does not enter the result; the same holds
    // for chimera.
    case cipher_body::threefish:
        out = uint64_t(threefish_block) + plain;
        return true;
    case cipher_body::chimera:
        out = uint64_t(chimera_block) + plain;
        return true;
    case cipher_body::unknown:
        break;
    }
    return false;
}

// The name forms: the name is looked up once here.

bool encipher_file(const std::string& path, const unsigned char* key, int keylen, int p, int r,
                   int h, int chaining, const wxString& name, bool progress)
{
    return encipher_file(path, key, keylen, p, r, h, chaining, find_cipher(name), progress);
}

bool encipher_file_to(const std::string& path, const wxString& outpath, const unsigned char* key,
                      int keylen, int p, int r, int h, int chaining, const wxString& name, bool progress,
                      uint64_t lead, file_growth* growth)
{
    return encipher_file_to(path, outpath, key, keylen, p, r, h, chaining, find_cipher(name), progress, lead,
                            growth);
}

bool enciphered_length(const wxString& name, int h, uint64_t plain, uint64_t& out)
{
    return enciphered_length(find_cipher(name), h, plain, out);
}
