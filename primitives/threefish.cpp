// Threefish-256/512/1024: key record and block operations.
#include "primitives/threefish.h"

#include "primitives/threefish_core.h"

namespace tc = threefish_core;

void threefish_set_key(threefish_key* key_ctx, uint32_t state_size, const uint64_t* key_data,
                       const uint64_t* tweak)
{
    // The size is stored before the check because the dispatchers below switch on it: a rejected
    // size must reach the record for them to fall into their default branch.
    key_ctx->state_size = state_size;
    if (state_size != 256 && state_size != 512 && state_size != 1024) return;
    const unsigned n = state_size / 64;
    // Starting from the constant makes the XOR of all n + 1 stored words equal that constant,
    // whatever the key.
    uint64_t parity = tc::parity_constant;
    for (unsigned i = 0; i < n; ++i) {
        key_ctx->key[i] = key_data[i];
        parity ^= key_data[i];
    }
    // The index moves with the size (4, 8 or 16) because subkeys take key words modulo N + 1. With
    // N = 4, word 1 of subkey 3 reads index (3 + 1) % 5 = 4, the parity word.
    key_ctx->key[n] = parity;
    key_ctx->tweak[0] = tweak[0];
    key_ctx->tweak[1] = tweak[1];
    // Subkey S adds tweak words S % 3 and (S + 1) % 3, so this third word is first read by subkey
    // 1, which takes words 1 and 2.
    key_ctx->tweak[2] = tweak[0] ^ tweak[1];
}

namespace {

// The word forms work on a local copy, so input and output may be one buffer.
template <int N, bool decrypt>
inline void cipher_words(const threefish_key* key_ctx, const uint64_t* in, uint64_t* out)
{
    uint64_t x[N];
    std::memcpy(x, in, sizeof x);
    if constexpr (decrypt)
        tc::decrypt<N>(x, key_ctx->key, key_ctx->tweak);
    else
        tc::encrypt<N>(x, key_ctx->key, key_ctx->tweak);
    std::memcpy(out, x, sizeof x);
}

} // namespace

// These workers do not look at state_size. The record must have been set for the same size, since
// a 256-bit worker takes key[4] as parity, while in a larger key that is an ordinary key word.
void threefish_encrypt_256(const threefish_key* k, const uint64_t* in, uint64_t* out) { cipher_words<4, false>(k, in, out); }
void threefish_decrypt_256(const threefish_key* k, const uint64_t* in, uint64_t* out) { cipher_words<4, true>(k, in, out); }
void threefish_encrypt_512(const threefish_key* k, const uint64_t* in, uint64_t* out) { cipher_words<8, false>(k, in, out); }
void threefish_decrypt_512(const threefish_key* k, const uint64_t* in, uint64_t* out) { cipher_words<8, true>(k, in, out); }
void threefish_encrypt_1024(const threefish_key* k, const uint64_t* in, uint64_t* out) { cipher_words<16, false>(k, in, out); }
void threefish_decrypt_1024(const threefish_key* k, const uint64_t* in, uint64_t* out) { cipher_words<16, true>(k, in, out); }

void threefish_encrypt_block_words(const threefish_key* key_ctx, const uint64_t* in, uint64_t* out)
{
    // A new block size needs a case in all four dispatchers as well as in the check in
    // threefish_set_key.
    switch (key_ctx->state_size) {
    case 256: threefish_encrypt_256(key_ctx, in, out); break;
    case 512: threefish_encrypt_512(key_ctx, in, out); break;
    case 1024: threefish_encrypt_1024(key_ctx, in, out); break;
    default: break;
    }
}

void threefish_decrypt_block_words(const threefish_key* key_ctx, const uint64_t* in, uint64_t* out)
{
    switch (key_ctx->state_size) {
    case 256: threefish_decrypt_256(key_ctx, in, out); break;
    case 512: threefish_decrypt_512(key_ctx, in, out); break;
    case 1024: threefish_decrypt_1024(key_ctx, in, out); break;
    default: break;
    }
}

namespace {

// Byte forms: through local word blocks, so exactly state_size / 8 bytes are
// read and written and the caller's buffers need no alignment.
using word_form = void (*)(const threefish_key*, const uint64_t*, uint64_t*);

// N and cipher must name the same block size: the pointer type carries no length, so the compiler
// cannot catch a mismatch that would overrun a and b.
template <int N, word_form cipher>
inline void block_bytes(const threefish_key* key_ctx, const uint8_t* in, uint8_t* out)
{
    uint64_t a[N], b[N];
    // The whole block is loaded before any output byte is stored, which is what lets in and out be
    // one buffer.
    for (int i = 0; i < N; ++i) a[i] = tc::load_le64(in + 8 * i);
    cipher(key_ctx, a, b);
    for (int i = 0; i < N; ++i) tc::store_le64(out + 8 * i, b[i]);
    // One array holds the plaintext and the other the ciphertext, depending on direction, so both
    // are cleared.
    tc::wipe_block(a, sizeof a);
    tc::wipe_block(b, sizeof b);
}

} // namespace

void threefish_encrypt_block_bytes(const threefish_key* key_ctx, const uint8_t* in, uint8_t* out)
{
    switch (key_ctx->state_size) {
    case 256: block_bytes<4, threefish_encrypt_256>(key_ctx, in, out); break;
    case 512: block_bytes<8, threefish_encrypt_512>(key_ctx, in, out); break;
    case 1024: block_bytes<16, threefish_encrypt_1024>(key_ctx, in, out); break;
    default: break;
    }
}

void threefish_decrypt_block_bytes(const threefish_key* key_ctx, const uint8_t* in, uint8_t* out)
{
    switch (key_ctx->state_size) {
    case 256: block_bytes<4, threefish_decrypt_256>(key_ctx, in, out); break;
    case 512: block_bytes<8, threefish_decrypt_512>(key_ctx, in, out); break;
    case 1024: block_bytes<16, threefish_decrypt_1024>(key_ctx, in, out); break;
    default: break;
    }
}
