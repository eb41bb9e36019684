#include "filecipher/modes/aes_adapter.h"
#include "core/secure_memory.h"

#include <climits>
#include <cstring>
#include <openssl/evp.h>

namespace {

// Fetched once for the process rather than looked up for every key.
const EVP_CIPHER* aes_256_ecb() { static const EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr); return c; }
const EVP_CIPHER* aes_256_cbc() { static const EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr); return c; }

// A context keyed for one direction, with no padding: the caller's runs are
// whole blocks. Null when libcrypto refuses.
EVP_CIPHER_CTX* keyed(const EVP_CIPHER* cipher, const uint8_t* key, int encrypt)
{
    if (!cipher)
        return nullptr;
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    if (c && EVP_CipherInit_ex(c, cipher, nullptr, key, nullptr, encrypt) == 1 && EVP_CIPHER_CTX_set_padding(c, 0) == 1)
        return c;
    EVP_CIPHER_CTX_free(c);
    return nullptr;
}

// libcrypto takes an int length: runs longer than that go in parts.
constexpr size_t max_run = size_t(INT_MAX) / aes256::block_bytes * aes256::block_bytes;

// n bytes (whole blocks) from in to out, which may be the same.
bool transform(EVP_CIPHER_CTX* c, const uint8_t* in, uint8_t* out, size_t n)
{
    while (n > 0) {
        const size_t part = n < max_run ? n : max_run;
        int written = 0;
        if (EVP_CipherUpdate(c, out, &written, in, int(part)) != 1 || size_t(written) != part)
            return false;
        in += part;
        out += part;
        n -= part;
    }
    return true;
}

} // namespace

aes256::~aes256() { release(); }

void aes256::release()
{
    // EVP_CIPHER_CTX_free cleanses the key schedule and the chaining state.
    EVP_CIPHER_CTX_free(ecb_);
    EVP_CIPHER_CTX_free(cbc_);
    ecb_ = cbc_ = nullptr;
    mode_ = mode::none;
}

bool aes256::set_key(const uint8_t key[key_bytes], mode m)
{
    release();
    const int encrypt = m == mode::encrypt ? 1 : 0;
    ecb_ = keyed(aes_256_ecb(), key, encrypt);
    cbc_ = keyed(aes_256_cbc(), key, encrypt);
    if (!ecb_ || !cbc_) {
        release();
        return false;
    }
    mode_ = m;
    return true;
}

bool aes256::set_encrypt_key(const uint8_t key[key_bytes]) { return set_key(key, mode::encrypt); }
bool aes256::set_decrypt_key(const uint8_t key[key_bytes]) { return set_key(key, mode::decrypt); }

bool aes256::ecb(const uint8_t* in, uint8_t* out, size_t blocks, mode m)
{
    return mode_ == m && transform(ecb_, in, out, blocks * block_bytes);
}

bool aes256::encrypt_block(const uint8_t in[block_bytes], uint8_t out[block_bytes]) { return ecb(in, out, 1, mode::encrypt); }
bool aes256::decrypt_block(const uint8_t in[block_bytes], uint8_t out[block_bytes]) { return ecb(in, out, 1, mode::decrypt); }
bool aes256::encrypt_ecb(uint8_t* data, size_t blocks) { return ecb(data, data, blocks, mode::encrypt); }
bool aes256::decrypt_ecb(uint8_t* data, size_t blocks) { return ecb(data, data, blocks, mode::decrypt); }

bool aes256::cbc(uint8_t* data, size_t blocks, uint8_t chain[block_bytes], mode m)
{
    if (mode_ != m)
        return false;
    if (blocks == 0)
        return true;
    const size_t n = blocks * block_bytes;
    // The run after deciphering chains from its last cipher block, which the
    // in-place decipherment overwrites: keep it first.
    uint8_t last[block_bytes];
    std::memcpy(last, data + n - block_bytes, block_bytes);
    // A new chaining value on the keyed context (the key schedule stays).
    bool ok = EVP_CipherInit_ex(cbc_, nullptr, nullptr, nullptr, chain, -1) == 1 && transform(cbc_, data, data, n);
    if (ok)
        std::memcpy(chain, m == mode::encrypt ? data + n - block_bytes : last, block_bytes);
    secure_wipe(last, sizeof last);
    return ok;
}

bool aes256::encrypt_cbc(uint8_t* data, size_t blocks, uint8_t chain[block_bytes]) { return cbc(data, blocks, chain, mode::encrypt); }
bool aes256::decrypt_cbc(uint8_t* data, size_t blocks, uint8_t chain[block_bytes]) { return cbc(data, blocks, chain, mode::decrypt); }
