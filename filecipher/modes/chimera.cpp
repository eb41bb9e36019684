/*
 * Enciphers and deciphers whole files with the 512-byte chimera stream. Enciphering converges on
 * encipher_tolvafishfish_to and deciphering on decipher_ff; both check the arguments, open the
 * input and a staged output, derive K1 and K2, settle the IV block and go on to run_body. There
 * the plain IV seeds two counters, and stream_body takes its keystream from chimera_blocks, which
 * calls chimera_keystream block by block. The counters are the shared state: each block moves them
 * on, so blocks must be made in file order. Committing the staged output is the last step in both
 * directions.
 */
#include "filecipher/modes/chimera.h"
#include "core/mixing/develop.h"
#include "core/mixing/feistel.h"
#include "core/messages.h"
#include "core/translate.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t cb = chimera_block;
constexpr long encipher_path_limit = 398;
// 398 + 3 = 401: a path at the encipher limit, lengthened by "_ff", is still accepted for
// deciphering.
constexpr long decipher_path_limit = 401;

// The row is tested first, so a null row is refused like one for another body. h only has to agree
// with the constant: the steps after this use cb or chimera_block.
bool arguments_fit(int h, const cipher_row* cipher)
{
    if (!cipher || cipher->body != cipher_body::chimera) {
        throwmsg(translated("error 1 in tolvafish call"), 10);
        return false;
    }
    if (h != chimera_block) {
        throwmsg(translated("blocklength error  in tolvafish call"), 10);
        return false;
    }
    return true;
}

bool run_body(stream_input& in, staged_output& out, const chimera_keyset& keys, const unsigned char* iv,
              uint64_t full, size_t tail, stream_progress& progress)
{
    stream_counter c1, c2;
    if (!chimera_counters(iv, c1, c2)) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    chimera_blocks source(keys, c1, c2);
    const stream_result result = stream_body(in, out, full, tail, chimera_block, source, progress);
    report_stream_failure(result);
    return result == stream_result::done;
}

// A null given_out means the output name comes from the ending of path; otherwise the caller names
// it.
bool decipher_ff(uint32_t offset, const wxString& path, const wxString* given_out, const unsigned char* key,
                 int keylen, int h, int e, const cipher_row* cipher, bool progress)
{
    if (!arguments_fit(h, cipher))
        return false;
    stream_input in;
    if (open_stream_input(path, decipher_path_limit, in, "Cipherfile does not exist!!\nAborting.") !=
        input_check::ok)
        return false;
    wxString outpath;
    if (!marked_plain_output(path, given_out, "_ff", outpath))
        return false;
    staged_output out;
    if (!out.open(outpath, path))
        return false;
    chimera_keyset keys;
    int failed = 0;
    if (!chimera_keys(key, keylen, keys, &failed)) {
        newsbox(translated(failed == 1 ? " failed malloc in dec tolvafish(1)" : " failed malloc in enc tolvafish(2)"));
        return false;
    }
    const body_extent extent = body_extent_of(in.length(), offset, cb);
    stream_progress box(false, progress, extent.full);
    secure_bytes block(cb), iv(cb);
    // The sizes are compared first because || stops there: read_iv_block must not be given a
    // buffer of fewer than 512 bytes.
    if (block.size() != cb || iv.size() != cb || !read_iv_block(in, offset, extent, block.data(), cb)) {
        throwmsg(translated("Error, couldn't get IV"), 5);
        return false;
    }
    // Only a warning: chimera_iv_block then copies the block, and the stored bytes serve as the IV
    // unchanged, which matches a file enciphered with e below 1.
    if (e < 1)
        throwmsg(translated("Warning: Do not call chimera decipher without IV deciphering!"), 3);
    if (!chimera_iv_block(iv_direction::backward, e, keys.k2.data(), block.data(), iv.data()))
        return false;
    if (!run_body(in, out, keys, iv.data(), extent.full, extent.tail, box))
        return false;
    // The body ends where it ended when it was measured; bytes added since
    // are not ours to decipher.
    if (in.grew())
        throwmsg(translated("ups, this condition in \ndecipher_tolvafishfish should not occur.\n"
                            "Violation of Integrity?"),
                 1);
    return commit_stream_output(out);
}

} // namespace

bool chimera_keys(const unsigned char* key, int keylen, chimera_keyset& out, int* failed)
{
    if (failed)
        *failed = 0;
    if (!threefish_file_key_load(key, keylen, out.k1)) {
        if (failed)
            *failed = 1;
        return false;
    }
    // The buffer belongs to this function and holds raw key bytes, so both the copy below and the
    // failure to make room in out.k2 end with a wipe before std::free.
    unsigned char* k2 = bytmixmalloc_o(keylen, key, 3, 2, chimera_block, 0);
    if (!k2 || !out.k2.resize(cb)) {
        if (k2) {
            secure_wipe(k2, cb);
            std::free(k2);
        }
        if (failed)
            *failed = 2;
        return false;
    }
    std::memcpy(out.k2.data(), k2, cb);
    secure_wipe(k2, cb);
    std::free(k2);
    return true;
}

bool chimera_iv_block(iv_direction direction, int e, const unsigned char* k2, const unsigned char* source,
                      unsigned char* destination)
{
    if (e < 1) {
        std::memmove(destination, source, cb);
        return true;
    }
    // The sign of the round count carries the direction: 4 rounds on enciphering, -4 to undo them.
    const int rounds = direction == iv_direction::forward ? 4 : -4;
    return dofeistel_named(chimera_block, chimera_block, source, destination, k2, rounds, e, 0, nullptr,
                           translated("flightx"));
}

bool chimera_counters(const unsigned char* iv, stream_counter& c1, stream_counter& c2)
{
    if (!c1.reset(threefish_block) || !c2.reset(cb))
        return false;
    // Both counters read from byte 0 of the IV, so c1 starts as a copy of the first 128 bytes of
    // c2. Each increment must follow its set, which would overwrite it.
    c1.set(iv, threefish_block);
    c1.increment();
    c2.set(iv, cb);
    c2.increment();
    return true;
}

bool chimera_keystream(const threefish_key& k1, const unsigned char* k2, stream_counter& c1,
                       stream_counter& c2, unsigned char* destination)
{
    for (size_t i = 0; i < 4; ++i) {
        // Four 128-byte blocks fill the 512: i = 3 writes bytes 384 to 511. Keystream block 2,
        // counted from 0, thus uses the starting c1 advanced by 8 to 11.
        threefish_encrypt_block_bytes(&k1, c1.bytes(), destination + i * threefish_block);
        c1.increment();
    }
    // The key goes in the lower half, the counter in the upper. dev_flight_w works in place, and
    // only the upper half is XORed into the output. The array held K2, hence the wipe before
    // returning.
    unsigned char work[2 * cb];
    std::memcpy(work, k2, cb);
    std::memcpy(work + cb, c2.bytes(), cb);
    const bool ok = dev_flight_w(work, int(2 * cb), 1);
    for (size_t i = 0; i < cb; ++i)
        destination[i] ^= work[cb + i];
    secure_wipe(work, sizeof work);
    // c2 advances even when dev_flight_w failed, which keeps it in step with c1, already four
    // further on.
    c2.increment();
    if (!ok)
        secure_wipe(destination, cb);
    return ok;
}

bool encipher_tolvafishfish(const wxString& path, const unsigned char* key, int keylen, int r, int h, int e,
                            const cipher_row* cipher, bool progress)
{
    return encipher_tolvafishfish_to(path, path + translated("_ff"), key, keylen, r, h, e, cipher,
                                     progress);
}

bool encipher_tolvafishfish_to(const wxString& path, const wxString& outpath, const unsigned char* key,
                               int keylen, int r, int h, int e, const cipher_row* cipher, bool progress,
                               uint64_t lead, file_growth* growth)
{
    if (!arguments_fit(h, cipher))
        return false;
    stream_input in;
    if (open_stream_input(path, encipher_path_limit, in, "File does not exist!!\nAborting.") !=
        input_check::ok)
        return false;
    staged_output out;
    if (!out.open(outpath, path, lead, growth))
        return false;
    chimera_keyset keys;
    int failed = 0;
    if (!chimera_keys(key, keylen, keys, &failed)) {
        newsbox(translated(failed == 1 ? " failed malloc in enc tolvafish(2)" : " failed malloc in enc tolvafish(3)"));
        return false;
    }
    const uint64_t length = in.length();
    stream_progress box(true, progress, length / cb);
    secure_bytes iv;
    // iv keeps the plain IV for the counters, while the file receives the block the lambda makes
    // from it.
    if (!write_iv_block(out, iv, cb, [&](const unsigned char* plain, unsigned char* block) {
            return chimera_iv_block(iv_direction::forward, e, keys.k2.data(), plain, block);
        }))
        return false;
    // For 1300 bytes this is 2 full blocks and a tail of 276; with the IV block the body takes
    // 1812 bytes.
    if (!run_body(in, out, keys, iv.data(), length / cb, size_t(length % cb), box))
        return false;
    return commit_stream_output(out);
}

bool decipher_tolvafishfish(uint32_t offset, const wxString& path, const unsigned char* key, int keylen,
                            int r, int h, int e, const cipher_row* cipher, bool progress)
{
    return decipher_ff(offset, path, nullptr, key, keylen, h, e, cipher, progress);
}

bool decipher_tolvafishfish_to(uint32_t offset, const wxString& path, const wxString& outpath,
                               const unsigned char* key, int keylen, int r, int h, int e,
                               const cipher_row* cipher, bool progress)
{
    return decipher_ff(offset, path, &outpath, key, keylen, h, e, cipher, progress);
}

bool chimera_blocks::make(size_t blocks, unsigned char* out)
{
    // The counters persist between calls, so a second call goes on where the first stopped. On
    // failure earlier blocks stay in out and the counters have moved, so the run cannot simply be
    // repeated.
    for (size_t b = 0; b < blocks; ++b)
        if (!chimera_keystream(*keys_.k1.get(), keys_.k2.data(), c1_, c2_, out + b * size_t(chimera_block)))
            return false;
    return true;
}

// The name forms: the name is looked up once here.

bool encipher_tolvafishfish(const wxString& path, const unsigned char* key, int keylen, int r, int h, int e,
                            const wxString& cipher_name, bool progress)
{
    // find_cipher yields a row pointer, which selects the overload for rows; passing the name on
    // would call this function again.
    return encipher_tolvafishfish(path, key, keylen, r, h, e, find_cipher(cipher_name), progress);
}

bool encipher_tolvafishfish_to(const wxString& path, const wxString& outpath, const unsigned char* key,
                               int keylen, int r, int h, int e, const wxString& cipher_name, bool progress,
                               uint64_t lead, file_growth* growth)
{
    return encipher_tolvafishfish_to(path, outpath, key, keylen, r, h, e, find_cipher(cipher_name), progress,
                                     lead, growth);
}

bool decipher_tolvafishfish(uint32_t offset, const wxString& path, const unsigned char* key, int keylen, int r,
                            int h, int e, const wxString& cipher_name, bool progress)
{
    return decipher_tolvafishfish(offset, path, key, keylen, r, h, e, find_cipher(cipher_name), progress);
}

bool decipher_tolvafishfish_to(uint32_t offset, const wxString& path, const wxString& outpath,
                               const unsigned char* key, int keylen, int r, int h, int e,
                               const wxString& cipher_name, bool progress)
{
    return decipher_tolvafishfish_to(offset, path, outpath, key, keylen, r, h, e, find_cipher(cipher_name),
                                     progress);
}
