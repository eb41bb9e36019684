#pragma once
// AES-256 on OpenSSL's libcrypto (EVP, which takes the processor's AES
// instructions where there are any): one key schedule per object (encryption
// or decryption), single ECB blocks, and runs of blocks in ECB or CBC with the
// chaining value kept by the caller. Runs go to libcrypto whole, never a block
// at a time. The schedules live in libcrypto's contexts, which
// EVP_CIPHER_CTX_free cleanses before it releases them; libcrypto allocates
// them itself, so unlike the key they come from they are not in locked memory.
#include <cstddef>
#include <cstdint>

struct evp_cipher_ctx_st;

class aes256 {
public:
    static constexpr size_t block_bytes = 16;
    static constexpr size_t key_bytes = 32;

    aes256() = default;
    ~aes256();
    aes256(const aes256&) = delete;
    aes256& operator=(const aes256&) = delete;

    // Key schedules from a 256-bit key; false when libcrypto refuses it.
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
    bool set_key(const uint8_t key[key_bytes], mode m);
    bool ecb(const uint8_t* in, uint8_t* out, size_t blocks, mode m);
    bool cbc(uint8_t* data, size_t blocks, uint8_t chain[block_bytes], mode m);
    void release();

    evp_cipher_ctx_st* ecb_ = nullptr;
    evp_cipher_ctx_st* cbc_ = nullptr;
    mode mode_ = mode::none;
};
