#pragma once
// AES-256 on mbed TLS: one key schedule per object (encryption or
// decryption), single ECB blocks, and runs of blocks with the chaining done
// here. The context is freed with mbedtls_aes_free, which wipes the schedule.
#include <cstddef>
#include <cstdint>

struct mbedtls_aes_context;

class aes256 {
public:
    static constexpr size_t block_bytes = 16;
    static constexpr size_t key_bytes = 32;

    aes256();
    ~aes256();
    aes256(const aes256&) = delete;
    aes256& operator=(const aes256&) = delete;

    // Key schedules from a 256-bit key; false when mbed TLS refuses it.
    bool set_encrypt_key(const uint8_t key[key_bytes]);
    bool set_decrypt_key(const uint8_t key[key_bytes]);

    // One block; in and out may be the same. False on failure or without
    // the matching key schedule.
    bool encrypt_block(const uint8_t in[block_bytes], uint8_t out[block_bytes]);
    bool decrypt_block(const uint8_t in[block_bytes], uint8_t out[block_bytes]);

    // blocks independent blocks in place (ECB).
    bool encrypt_ecb(uint8_t* data, size_t blocks);
    bool decrypt_ecb(uint8_t* data, size_t blocks);
    // blocks chained blocks in place; chain holds the value the first block is
    // XORed with and receives the last cipher block.
    bool encrypt_cbc(uint8_t* data, size_t blocks, uint8_t chain[block_bytes]);
    bool decrypt_cbc(uint8_t* data, size_t blocks, uint8_t chain[block_bytes]);

private:
    enum class mode { none, encrypt, decrypt };
    mbedtls_aes_context* ctx_;
    mode mode_ = mode::none;
};
