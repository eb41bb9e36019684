/*
 * Enciphers and deciphers whole files by XOR with a Threefish-1024 keystream. The file forms end
 * in threefish_encipher_file_to or decipher_tf, which check the arguments, open input and staged
 * output, settle the IV and hand the data to run_body. Both directions share run_body, since XOR
 * with the same keystream undoes itself. It needs a loaded key record and the plain IV, and the
 * output is committed only after the body has gone through.
 */
#include "filecipher/modes/threefish_file.h"
#include "core/mixing/develop.h"
#include "core/messages.h"
#include "core/translate.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr long path_limit = 398;
constexpr size_t tb = threefish_block;

// Expects the plain IV, not the stored block. full counts 128-byte blocks and tail the bytes after
// them; the caller must supply both, as nothing in the body marks its end.
bool run_body(stream_input& in, staged_output& out, const threefish_key& key, const unsigned char* iv,
              uint64_t full, size_t tail, stream_progress& progress)
{
    stream_counter counter;
    if (!threefish_counter(iv, counter)) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    // source keeps references to key and counter, so both must outlive it.
    threefish_blocks source(key, counter);
    const stream_result result = stream_body(in, out, full, tail, threefish_block, source, progress);
    report_stream_failure(result);
    return result == stream_result::done;
}

bool arguments_fit(int h, const cipher_row* cipher)
{
    if (!cipher || cipher->body != cipher_body::threefish) {
        throwmsg(translated("error 1 in threefish call"), 10);
        return false;
    }
    if (h != threefish_block) {
        throwmsg(translated("blocklength error  in threefish call"), 10);
        return false;
    }
    return true;
}

// Serves both decipher forms: with given_out null, marked_plain_output works from the path alone,
// otherwise it also gets the caller's name. Each early return leaves out uncommitted.
bool decipher_tf(uint32_t offset, const wxString& path, const wxString* given_out, const unsigned char* key,
                 int keylen, int h, int e, const cipher_row* cipher, bool progress)
{
    if (!arguments_fit(h, cipher))
        return false;
    stream_input in;
    if (open_stream_input(path, path_limit, in, "Cipherfile does not exist!!\nAborting.") != input_check::ok)
        return false;
    wxString outpath;
    if (!marked_plain_output(path, given_out, "_tf", outpath))
        return false;
    staged_output out;
    if (!out.open(outpath, path))
        return false;
    const body_extent extent = body_extent_of(in.length(), offset, tb);
    stream_progress box(false, progress, extent.full);
    secure_bytes block(tb);
    if (block.size() != tb || !read_iv_block(in, offset, extent, block.data(), tb)) {
        throwmsg(translated("Error, couldn't get IV"), 5);
        return false;
    }
    if (!threefish_body_decipher(in, out, block.data(), e, key, keylen, extent.full, extent.tail, box))
        return false;
    return commit_stream_output(out);
}

} // namespace

threefish_file_key::threefish_file_key() : rec_(sizeof(threefish_key)) {}

// out is wiped first, so earlier key bytes do not survive a failure. The buffer from
// bytmixmalloc_o is owned here and wiped before free, whether or not out could take the 144 bytes,
// since freed memory can keep its content.
bool threefish_file_key_bytes(const unsigned char* key, int keylen, secure_bytes& out)
{
    out.wipe();
    unsigned char* made = bytmixmalloc_o(keylen, key, 2, 2, 144, 0);
    if (!made) {
        out.resize(0);
        return false;
    }
    const bool room = out.resize(144);
    if (room)
        std::memcpy(out.data(), made, 144);
    secure_wipe(made, 144);
    std::free(made);
    return room;
}

// Turns the 144 bytes into 18 words: w[0] to w[15] are the key (16 * 8 = 128 bytes), w[16] and
// w[17] the tweak. After a false return the record must not be used.
bool threefish_file_key_load(const unsigned char* key, int keylen, threefish_file_key& out)
{
    secure_bytes bytes;
    if (!out.ok() || !threefish_file_key_bytes(key, keylen, bytes))
        return false;
    secure_bytes words(18 * 8);
    if (words.size() != 18 * 8)
        return false;
    uint64_t* w = reinterpret_cast<uint64_t*>(words.data());
    for (int i = 0; i < 18; ++i) {
        uint64_t v = 0;
        // Reads little-endian whatever the byte order of the machine: the highest byte goes in
        // first and is shifted up. The bytes 01 02 00 00 00 00 00 00 give 0x0201.
        for (int b = 7; b >= 0; --b)
            v = (v << 8) | bytes[size_t(8 * i + b)];
        w[i] = v;
    }
    threefish_set_key(out.get(), 1024, w, w + 16);
    return true;
}

// memmove lets source and destination overlap, which memcpy would not. e must fall on the same
// side of 1 for writer and reader, or the reader gets another IV and so another keystream.
void threefish_iv_block(iv_direction direction, int e, const threefish_key& key, const unsigned char* source,
                        unsigned char* destination)
{
    if (e < 1)
        std::memmove(destination, source, tb);
    else if (direction == iv_direction::forward)
        threefish_encrypt_block_bytes(&key, source, destination);
    else
        threefish_decrypt_block_bytes(&key, source, destination);
}

bool threefish_counter(const unsigned char* iv, stream_counter& counter)
{
    if (!counter.reset(tb))
        return false;
    counter.set(iv, tb);
    // The IV itself is skipped: with e >= 1 its encryption is the stored IV block, so a keystream
    // starting there would have its first block readable in the file. An IV of 5 starts the
    // keystream at 6.
    counter.increment();
    return true;
}

void threefish_keystream(const threefish_key& key, stream_counter& counter, unsigned char* destination)
{
    threefish_encrypt_block_bytes(&key, counter.bytes(), destination);
    counter.increment();
}

bool threefish_body_decipher(stream_input& in, staged_output& out, const unsigned char* iv_block, int e,
                             const unsigned char* key, int keylen, uint64_t full, size_t tail,
                             stream_progress& progress)
{
    threefish_file_key tf;
    if (!threefish_file_key_load(key, keylen, tf))
        return false;
    secure_bytes iv(tb);
    if (iv.size() != tb)
        return false;
    threefish_iv_block(iv_direction::backward, e, *tf.get(), iv_block, iv.data());
    return run_body(in, out, *tf.get(), iv.data(), full, tail, progress);
}

bool threefish_encipher_file(const wxString& path, const unsigned char* key, int keylen, int r, int h, int e,
                             const cipher_row* cipher, bool progress)
{
    return threefish_encipher_file_to(path, path + translated("_tf"), key, keylen, r, h, e, cipher,
                                      progress);
}

bool threefish_encipher_file_to(const wxString& path, const wxString& outpath, const unsigned char* key,
                                int keylen, int r, int h, int e, const cipher_row* cipher, bool progress,
                                uint64_t lead, file_growth* growth)
{
    if (!arguments_fit(h, cipher))
        return false;
    stream_input in;
    if (open_stream_input(path, path_limit, in, "File does not exist!!\nAborting.") != input_check::ok)
        return false;
    staged_output out;
    if (!out.open(outpath, path, lead, growth))
        return false;
    threefish_file_key tf;
    if (!threefish_file_key_load(key, keylen, tf))
        return false;
    // Whole blocks and tail both follow from this length: 300 bytes give 2 blocks and a tail of
    // 44, 256 bytes give 2 and no tail, an empty file 0 and 0.
    const uint64_t length = in.length();
    stream_progress box(true, progress, length / tb);
    secure_bytes iv;
    // The lambda makes the stored block from the plain IV; iv keeps the plain form, which run_body
    // needs below. This has to precede the body, because the reader takes the IV block first.
    if (!write_iv_block(out, iv, tb, [&](const unsigned char* plain, unsigned char* block) {
            threefish_iv_block(iv_direction::forward, e, *tf.get(), plain, block);
            return true;
        }))
        return false;
    if (!run_body(in, out, *tf.get(), iv.data(), length / tb, size_t(length % tb), box))
        return false;
    return commit_stream_output(out);
}

bool threefish_decipher_file(uint32_t offset, const wxString& path, const unsigned char* key, int keylen,
                             int r, int h, int e, const cipher_row* cipher, bool progress)
{
    return decipher_tf(offset, path, nullptr, key, keylen, h, e, cipher, progress);
}

bool threefish_decipher_file_to(uint32_t offset, const wxString& path, const wxString& outpath,
                                const unsigned char* key, int keylen, int r, int h, int e,
                                const cipher_row* cipher, bool progress)
{
    return decipher_tf(offset, path, &outpath, key, keylen, h, e, cipher, progress);
}

// Advances the shared counter by blocks, so successive calls continue without a gap. With the
// counter at 6, three blocks encrypt 6, 7 and 8 and leave 9 for the next call. out must hold
// blocks * 128 bytes.
bool threefish_blocks::make(size_t blocks, unsigned char* out)
{
    // The counter values first, then all of them enciphered in place in one
    // call, which runs several blocks side by side: the bytes of
    // threefish_keystream block by block.
    const size_t tb = size_t(threefish_block);
    for (size_t b = 0; b < blocks; ++b) {
        std::memcpy(out + b * tb, counter_.bytes(), tb);
        counter_.increment();
    }
    threefish_encrypt_1024_blocks(&key_, out, out, blocks);
    return true;
}

// The name forms: the name is looked up once here.

bool threefish_encipher_file(const wxString& path, const unsigned char* key, int keylen, int r, int h, int e,
                             const wxString& cipher_name, bool progress)
{
    // find_cipher's result selects the row overload, so this does not call itself; a null row is
    // refused in arguments_fit before it is read.
    return threefish_encipher_file(path, key, keylen, r, h, e, find_cipher(cipher_name), progress);
}

bool threefish_encipher_file_to(const wxString& path, const wxString& outpath, const unsigned char* key,
                                int keylen, int r, int h, int e, const wxString& cipher_name, bool progress,
                                uint64_t lead, file_growth* growth)
{
    return threefish_encipher_file_to(path, outpath, key, keylen, r, h, e, find_cipher(cipher_name), progress,
                                      lead, growth);
}

bool threefish_decipher_file(uint32_t offset, const wxString& path, const unsigned char* key, int keylen, int r,
                             int h, int e, const wxString& cipher_name, bool progress)
{
    return threefish_decipher_file(offset, path, key, keylen, r, h, e, find_cipher(cipher_name), progress);
}

bool threefish_decipher_file_to(uint32_t offset, const wxString& path, const wxString& outpath,
                                const unsigned char* key, int keylen, int r, int h, int e,
                                const wxString& cipher_name, bool progress)
{
    return threefish_decipher_file_to(offset, path, outpath, key, keylen, r, h, e, find_cipher(cipher_name),
                                      progress);
}
