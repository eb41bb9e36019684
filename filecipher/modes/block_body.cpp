/*
 * Lays out and transforms the block-mode body. block_layout_of fixes the block count and where the
 * payload starts, block_body_prefix fills the room before it with the size header and random
 * bytes, and parse_size_header reads the size back from the first deciphered block. block_engine
 * needs init before use: it develops the keys and sets the first chaining value. With chaining,
 * encipher and decipher carry that value on from call to call, so blocks must be passed in stream
 * order.
 */
#include "filecipher/modes/block_body.h"
#include "bignum/globals.h"
#include "core/mixing/feistel.h"
#include "bignum/randpool.h"

#include <cstdio>
#include <cstring>
#include <limits>

bool block_layout_of(int64_t size, int block_bytes, block_layout& out)
{
    out = block_layout();
    if (size < 0 || block_bytes < 2)
        return false;
    const uint64_t b = static_cast<uint64_t>(block_bytes);
    const uint64_t s = static_cast<uint64_t>(size);
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // Keeps both the rounding sum and blocks * b below within int64_t.
    if (s > limit - block_body_overhead - b)
        return false;
    // Rounds up: S = 100 and B = 16 give 165 / 16 = 10 blocks, a length of 160 and a skip of 60.
    // The skip is at least 50 and less than 50 + B.
    const uint64_t blocks = (s + block_body_overhead + b - 1) / b;
    out.size = size;
    out.blocks = blocks;
    out.length = blocks * b;
    out.skip = out.length - s;
    return true;
}

// The closing blank ends the number, so a filler byte that happens to be a digit cannot lengthen
// it on reading.
std::string size_header(int64_t size)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "si3:%lld ", static_cast<long long>(size));
    return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

bool parse_size_header(const uint8_t* block, size_t length, int64_t& size)
{
    size = 0;
    if (!block || length < 5 || std::memcmp(block, "si3:", 4) != 0)
        return false;
    size_t i = 4;
    auto is_blank = [](uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < length && is_blank(block[i]))
        ++i;
    bool negative = false;
    if (i < length && (block[i] == '+' || block[i] == '-'))
        negative = block[i++] == '-';
    const size_t first = i;
    uint64_t value = 0;
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    while (i < length && block[i] >= '0' && block[i] <= '9') {
        const unsigned digit = block[i] - '0';
        // Tested before multiplying, so value * 10 + digit cannot pass the limit: after
        // 922337203685477580 a 7 is still taken and an 8 is refused.
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++i;
    }
    if (i == first)
        return false;
    // A header of "-0" still passes as zero.
    if (negative && value != 0)
        return false;
    size = static_cast<int64_t>(value);
    return true;
}

// ---- block_engine ----

namespace {

void xor_block(uint8_t* __restrict dst, const uint8_t* __restrict src, size_t n)
{
    for (size_t j = 0; j < n; ++j)
        dst[j] ^= src[j];
}

} // namespace

bool block_engine::init(const wxString& name, const uint8_t* key, int keylen, int p, int r, int h,
                        bool chaining, bool decipher)
{
    return init(find_cipher(name), key, keylen, p, r, h, chaining, decipher);
}

bool block_engine::init(const cipher_row* cipher, const uint8_t* key, int keylen, int p, int r, int h,
                        bool chaining, bool decipher)
{
    if (!cipher || cipher->body != cipher_body::block)
        return false;
    aes_mode_ = cipher->is_aes();
    if (!aes_mode_ && h < 26)
        return false;
    half_ = aes_mode_ ? 8 : h;
    block_ = 2 * half_;
    p_ = p;
    r_ = r;
    chaining_ = chaining;
    algo_ = cipher->algo;
    if (!develop_block_keys(cipher, key, keylen, half_, keys_))
        return false;
    if (!chain_.resize(static_cast<size_t>(block_)) || !scratch_.resize(static_cast<size_t>(block_)))
        return false;
    chain_.wipe();
    if (aes_mode_) {
        const uint8_t* aes_key = keys_.extra.data() + 16;
        const bool keyed = decipher ? aes_.set_decrypt_key(aes_key) : aes_.set_encrypt_key(aes_key);
        if (!keyed)
            return false;
        // The first block chains with E[0..15]; the Feistel ciphers chain it with nothing.
        std::memcpy(chain_.data(), keys_.extra.data(), 16);
    }
    return true;
}

// The sign of rounds picks the direction: encipher passes p_ and decipher -p_. Both pass the same
// block as in and out.
bool block_engine::feistel(const uint8_t* in, uint8_t* out, int rounds)
{
    if (dofeistel(block_, static_cast<int>(keys_.k_prime.size()), in, out, keys_.k_prime.data(), rounds,
                  r_, half_, keys_.extra.data(), algo_))
        return true;
    std::fputs("Error in dofeistel", stdout);
    std::fflush(stdout);
    return false;
}

bool block_engine::encipher(uint8_t* data, size_t count)
{
    // The block size stays 0 until init has accepted a cipher, so an engine that was never
    // initialised refuses to work.
    if (block_ == 0)
        return false;
    const size_t b = static_cast<size_t>(block_);
    // The AES schedule fits one direction only: an engine initialised for deciphering fails here.
    if (aes_mode_)
        return chaining_ ? aes_.encrypt_cbc(data, count, chain_.data()) : aes_.encrypt_ecb(data, count);
    for (size_t i = 0; i < count; ++i, data += b) {
        if (chaining_)
            xor_block(data, chain_.data(), b);
        if (!feistel(data, data, p_))
            return false;
        if (chaining_)
            std::memcpy(chain_.data(), data, b);
    }
    return true;
}

bool block_engine::decipher(uint8_t* data, size_t count)
{
    if (block_ == 0)
        return false;
    const size_t b = static_cast<size_t>(block_);
    if (aes_mode_)
        return chaining_ ? aes_.decrypt_cbc(data, count, chain_.data()) : aes_.decrypt_ecb(data, count);
    for (size_t i = 0; i < count; ++i, data += b) {
        // The in-place feistel step destroys the cipher block that the next block must be XORed
        // with, so a copy waits here until chain_ has served this block.
        if (chaining_)
            std::memcpy(scratch_.data(), data, b);
        if (!feistel(data, data, -p_))
            return false;
        if (chaining_) {
            xor_block(data, chain_.data(), b);
            std::memcpy(chain_.data(), scratch_.data(), b);
        }
    }
    return true;
}

bool block_body_prefix(const block_layout& layout, secure_bytes& prefix)
{
    const std::string header = size_header(layout.size);
    // The size comparison catches a skip that does not fit size_t. A default layout, with skip 0,
    // fails because the header has no room.
    if (!prefix.resize(static_cast<size_t>(layout.skip)) || prefix.size() != layout.skip ||
        header.size() > prefix.size())
        return false;
    std::memcpy(prefix.data(), header.data(), header.size());
    // With S = 100 and B = 16 the header "si3:100 " takes 8 of the 60 bytes and leaves 52 for the
    // random pool.
    const int filler = static_cast<int>(layout.skip - header.size());
    return filler <= 0 || random_pool.fill_bytes(filler, prefix.data() + header.size());
}
