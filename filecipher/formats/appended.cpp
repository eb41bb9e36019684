/*
 * Enciphers a header file and a plain file as one payload onto the end of an existing file, and
 * deciphers such a payload from a byte offset. Two small tests on the cipher's row sort each call
 * into threaded stream, single stream or block mode; the stream calls are passed on, and the block
 * mode is carried out here. Block enciphering streams the joined input through the engine into an
 * append output. Block deciphering writes the payload either to the file the caller named or to a
 * temporary, which split_payload then divides into header and plain file.
 */
#include "filecipher/formats/appended.h"
#include "core/files/file_names.h"
#include "core/files/temporary_files.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/formats/appended_cntmode.h"
#include "filecipher/formats/appended_output.h"
#include "filecipher/formats/appended_split.h"
#include "filecipher/modes/block_body.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/decipher_file.h"
#include "filecipher/modes/stream_common.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// A null row is neither threaded nor single, so the dispatchers below let it fall through to the
// block route.
bool is_stream_threaded(const cipher_row* cipher)
{
    return cipher && cipher->body == cipher_body::counter_threaded;
}

// Threefish and chimera have no threaded form and therefore share the route of the single-threaded
// counter modes.
bool is_stream_single(const cipher_row* cipher)
{
    const cipher_body b = cipher ? cipher->body : cipher_body::unknown;
    return b == cipher_body::counter_single || b == cipher_body::threefish || b == cipher_body::chimera;
}

// The two inputs are read back to back as one payload, and the size header in the prefix covers
// both together. The new body becomes part of the cipher file only with out.commit(); each return
// before that skips it.
bool encipher_append_block(const wxString& cipher_path, const wxString& header_path,
                           const wxString& plain_path, const unsigned char* key, int keylen, int p, int r,
                           int h, int chaining, const cipher_row* cipher, bool progress)
{
    const bool aes = cipher && cipher->is_aes();
    if (h < 26 && !aes)
        return false;
    append_output out;
    joined_input in;
    if (!open_append_streams(cipher_path, header_path, plain_path, out, in))
        return false;
    if (!cipher || cipher->body != cipher_body::block) {
        newsbox(translated("unknown algorithm! \n aborting (1)"));
        return false;
    }
    // The first test protects the cast to a signed size. The second catches a sum of the two
    // lengths that wrapped around 64 bits, since that would come out smaller than the first length
    // alone.
    if (in.length() > static_cast<uint64_t>(INT64_MAX) || in.length() < in.first_length())
        return false;
    const int64_t size = static_cast<int64_t>(in.length());
    // The ten-digit header of a 16-byte "aes" block holds no larger size.
    if (aes && size >= aes_payload_limit) {
        newsbox(translated("File too large for aes!\nAborting."));
        return false;
    }
    // Worked out before the engine exists, because the layout and the progress box need it; after
    // init it is compared with the engine's own block size. With h = 32 it is 64, for aes it is
    // 16.
    const uint64_t b = aes ? 16 : 2 * static_cast<uint64_t>(h);
    block_layout layout;
    if (!block_layout_of(size, static_cast<int>(b), layout))
        return false;
    stream_progress box(true, progress, layout.blocks);
    block_engine engine;
    if (!engine.init(cipher, key, keylen, p, r, h, chaining == 1, false) ||
        static_cast<uint64_t>(engine.block_bytes()) != b)
        return false;

    // Size header and filler: the stream before the payload.
    secure_bytes prefix;
    if (!block_body_prefix(layout, prefix))
        return false;

    // Only read and write failures get a message here; the remaining results return without one.
    switch (encipher_block_stream(engine, layout, prefix, in, out, box)) {
    case block_stream_result::done:
        break;
    case block_stream_result::read_failed:
        throwmsg(translated("Error reading the input file!\nAborting."), 5);
        return false;
    case block_stream_result::write_failed:
        throwmsg(translated("Error writing the output file!\nAborting."), 5);
        return false;
    default:
        return false;
    }
    // The commit can fail even though all blocks were written, so it is reported like any other
    // write error.
    if (!out.commit()) {
        throwmsg(translated("Error writing the output file!\nAborting."), 5);
        return false;
    }
    return true;
}

// Streams a deciphered payload file through the split that names the plain file.
bool split_payload(const std::string& payload, const wxString& cipher_path, wxString& output_name,
                   bool keep_unnamed)
{
    stream_input in;
    if (!in.open(wide_file_name(payload)))
        return false;
    // The false is the threaded flag, the same value the stream route passes when it runs without
    // threads.
    appended_split split(cipher_path, false, keep_unnamed);
    if (!split.open())
        return false;
    secure_bytes chunk(size_t(1) << 18);
    if (chunk.empty())
        return false;
    uint64_t left = in.length();
    while (left > 0) {
        const size_t want = left < chunk.size() ? size_t(left) : chunk.size();
        size_t got = 0;
        // The length was measured when the file was opened, so a short read means that payload
        // bytes are missing. That is an error here, not an early end, because the plain file would
        // come out cut short.
        if (!in.read(chunk.data(), want, got) || got != want) {
            throwmsg(translated("Error reading the input file!\nAborting."), 5);
            return false;
        }
        if (!split.write(chunk.data(), want))
            return false;
        left -= want;
    }
    // The split gets its final name only here, after the last byte, and output_name receives it.
    return split.finish(output_name);
}

// Works in one of two ways, chosen by output_name. When the caller has filled it, the whole
// payload, header included, goes straight to that file. When it is empty, decipher_block_body,
// which writes to a named file, first fills a temporary, and split_payload then separates header
// and plain bytes and sets output_name.
bool decipher_appended_block(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                             const unsigned char* key, int keylen, int p, int r, int h, int chaining,
                             const cipher_row* cipher, bool progress, bool keep_unnamed)
{
    const std::string narrow = narrow_file_name(cipher_path);
    const wxString unknown = translated("unknown algorithm! \n aborting (4)");
    const wxString failed = translated("deciphering failed!\nRemoving broken intermediate. ");
    if (!output_name.empty()) {
        // The output is written whole or not at all: nothing to remove.
        if (narrow.empty() ||
            !decipher_block_body(int64_t(offset), narrow, narrow_file_name(output_name), key, keylen, p, r, h,
                                 chaining, cipher, progress, unknown)) {
            throwmsg(failed, 1);
            return false;
        }
        return true;
    }
    // The payload is plaintext: a held temporary of our own, never a fixed
    // name; the block body writes into it in place.
    held_temporary payload;
    // The tests run in this order because the temporary's name is built from the cipher file's
    // narrow name, and the temporary must exist before the body is written into it.
    if (narrow.empty() || !payload.make(narrow + "_pl") ||
        !decipher_block_body(int64_t(offset), narrow, payload.name(), key, keylen, p, r, h, chaining, cipher,
                             progress, unknown)) {
        throwmsg(failed, 1);
        return false;
    }
    // The result is kept until the temporary is gone, so the plaintext payload is removed after a
    // failed split as well.
    const bool ok = split_payload(payload.name(), cipher_path, output_name, keep_unnamed);
    // Copied before the removal, since the message about a failed removal has to name the file.
    const wxString payload_name = wide_file_name(payload.name());
    // A temporary that stays behind holds plaintext, so this counts as a failure even when the
    // split succeeded; output_name may already be set by then.
    if (!payload.remove()) {
        throwmsg(translated("could not remove the deciphered temporary file\n") + payload_name, 5);
        return false;
    }
    return ok;
}

} // namespace

bool encipher_append(const wxString& cipher_path, const wxString& header_path, const wxString& plain_path,
                     const unsigned char* key, int keylen, int p, int r, int h, int chaining,
                     const cipher_row* cipher, bool progress)
{
    // The IV-block parameter 2 has to be the same here and in decipher_appended, or the stored IV
    // would not be recovered. The stream modes take neither p nor chaining.
    if (is_stream_threaded(cipher))
        return encipher_append_cntmode_mt(cipher_path, header_path, plain_path, key, keylen, r, h, 2,
                                          cipher, progress);
    if (is_stream_single(cipher))
        return encipher_append_cntmode(cipher_path, header_path, plain_path, key, keylen, r, h, 2, cipher,
                                       progress);
    return encipher_append_block(cipher_path, header_path, plain_path, key, keylen, p, r, h, chaining,
                                 cipher, progress);
}

bool decipher_appended(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                       const unsigned char* key, int keylen, int p, int r, int h, int chaining,
                       const cipher_row* cipher, bool progress, bool keep_unnamed)
{
    // The sorting has to match encipher_append exactly, because the stream and block routes write
    // bodies of different layout.
    if (is_stream_threaded(cipher))
        return decipher_appended_cntmode_mt(offset, cipher_path, output_name, key, keylen, r, h, 2, cipher,
                                            progress, keep_unnamed);
    if (is_stream_single(cipher))
        return decipher_appended_cntmode(offset, cipher_path, output_name, key, keylen, r, h, 2, cipher,
                                         progress, keep_unnamed);
    return decipher_appended_block(offset, cipher_path, output_name, key, keylen, p, r, h, chaining,
                                   cipher, progress, keep_unnamed);
}

// The name forms: the name is looked up once here.

bool encipher_append(const wxString& cipher_path, const wxString& header_path, const wxString& plain_path,
                     const unsigned char* key, int keylen, int p, int r, int h, int chaining,
                     const wxString& cipher_name, bool progress)
{
    return encipher_append(cipher_path, header_path, plain_path, key, keylen, p, r, h, chaining,
                           find_cipher(cipher_name), progress);
}

bool decipher_appended(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                       const unsigned char* key, int keylen, int p, int r, int h, int chaining,
                       const wxString& cipher_name, bool progress, bool keep_unnamed)
{
    return decipher_appended(offset, cipher_path, output_name, key, keylen, p, r, h, chaining,
                             find_cipher(cipher_name), progress, keep_unnamed);
}
