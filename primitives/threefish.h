#pragma once
// Threefish tweakable block cipher (Skein 1.3) with 256, 512 and 1024-bit blocks.
// Words and bytes convert little-endian: byte 8i + j is bits 8j..8j+7 of word i.
// The record holds the extended key and tweak only; subkeys are formed per block.
#include <cstddef>
#include <cstdint>

struct threefish_key {
    uint64_t state_size; // block and key size in bits: 256, 512 or 1024
    uint64_t key[17];    // k0 .. k(N-1), then the parity word at index N
    uint64_t tweak[3];   // t0, t1, t0 ^ t1
};

// Stores state_size / 64 key words (no more are read) and the parity word, and
// the first two tweak words with their XOR. For a state size other than 256,
// 512 or 1024 it stores only the size, so every block operation does nothing.
void threefish_set_key(threefish_key* key_ctx, uint32_t state_size, const uint64_t* key_data,
                       const uint64_t* tweak);

// One block of state_size / 64 words (or / 8 bytes). Input and output may be the
// same buffer. An unknown state size leaves the output untouched.
void threefish_encrypt_block_words(const threefish_key* key_ctx, const uint64_t* in, uint64_t* out);
void threefish_decrypt_block_words(const threefish_key* key_ctx, const uint64_t* in, uint64_t* out);
void threefish_encrypt_block_bytes(const threefish_key* key_ctx, const uint8_t* in, uint8_t* out);
void threefish_decrypt_block_bytes(const threefish_key* key_ctx, const uint8_t* in, uint8_t* out);

// Per-size workers behind the dispatching operations above.
void threefish_encrypt_256(const threefish_key* key_ctx, const uint64_t* in, uint64_t* out);
void threefish_decrypt_256(const threefish_key* key_ctx, const uint64_t* in, uint64_t* out);
void threefish_encrypt_512(const threefish_key* key_ctx, const uint64_t* in, uint64_t* out);
void threefish_decrypt_512(const threefish_key* key_ctx, const uint64_t* in, uint64_t* out);
void threefish_encrypt_1024(const threefish_key* key_ctx, const uint64_t* in, uint64_t* out);
void threefish_decrypt_1024(const threefish_key* key_ctx, const uint64_t* in, uint64_t* out);

// n Threefish-1024 blocks of 128 bytes each, in to out (which may be the same
// buffer), the bytes of threefish_encrypt_block_bytes on every block. Nothing
// happens for a key of another size.
void threefish_encrypt_1024_blocks(const threefish_key* key_ctx, const uint8_t* in, uint8_t* out, size_t n);

// The forms of threefish_encrypt_1024_blocks; the fastest the processor has
// runs unless threefish_use_form picks another (for the tests); false, and
// nothing changes, when this build or processor lacks it.
enum class threefish_form { portable, avx512 };
bool threefish_use_form(threefish_form form);
