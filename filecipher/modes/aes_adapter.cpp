#include "filecipher/modes/aes_adapter.h"
#include "core/secure_memory.h"

#include <mbedtls/aes.h>

// The context holds the expanded key: it lives in locked memory.
aes256::aes256()
    : ctx_(static_cast<mbedtls_aes_context*>(secure_alloc(sizeof(mbedtls_aes_context))))
{
    if (ctx_)
        mbedtls_aes_init(ctx_);
}

aes256::~aes256()
{
    if (ctx_) {
        mbedtls_aes_free(ctx_);
        secure_free(ctx_, sizeof(mbedtls_aes_context));
    }
}

bool aes256::set_encrypt_key(const uint8_t key[key_bytes])
{
    mode_ = mode::none;
    if (!ctx_ || mbedtls_aes_setkey_enc(ctx_, key, 256) != 0)
        return false;
    mode_ = mode::encrypt;
    return true;
}

bool aes256::set_decrypt_key(const uint8_t key[key_bytes])
{
    mode_ = mode::none;
    if (!ctx_ || mbedtls_aes_setkey_dec(ctx_, key, 256) != 0)
        return false;
    mode_ = mode::decrypt;
    return true;
}

bool aes256::encrypt_block(const uint8_t in[block_bytes], uint8_t out[block_bytes])
{
    return mode_ == mode::encrypt && mbedtls_aes_crypt_ecb(ctx_, MBEDTLS_AES_ENCRYPT, in, out) == 0;
}

bool aes256::decrypt_block(const uint8_t in[block_bytes], uint8_t out[block_bytes])
{
    return mode_ == mode::decrypt && mbedtls_aes_crypt_ecb(ctx_, MBEDTLS_AES_DECRYPT, in, out) == 0;
}

bool aes256::encrypt_ecb(uint8_t* data, size_t blocks)
{
    for (size_t i = 0; i < blocks; ++i, data += block_bytes)
        if (!encrypt_block(data, data))
            return false;
    return true;
}

bool aes256::decrypt_ecb(uint8_t* data, size_t blocks)
{
    for (size_t i = 0; i < blocks; ++i, data += block_bytes)
        if (!decrypt_block(data, data))
            return false;
    return true;
}

bool aes256::encrypt_cbc(uint8_t* data, size_t blocks, uint8_t chain[block_bytes])
{
    if (mode_ != mode::encrypt)
        return false;
    // mbed TLS chains in place and leaves the last cipher block in chain.
    return blocks == 0 ||
           mbedtls_aes_crypt_cbc(ctx_, MBEDTLS_AES_ENCRYPT, blocks * block_bytes, chain, data, data) == 0;
}

bool aes256::decrypt_cbc(uint8_t* data, size_t blocks, uint8_t chain[block_bytes])
{
    if (mode_ != mode::decrypt)
        return false;
    return blocks == 0 ||
           mbedtls_aes_crypt_cbc(ctx_, MBEDTLS_AES_DECRYPT, blocks * block_bytes, chain, data, data) == 0;
}
