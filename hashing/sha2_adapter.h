#pragma once
// SHA-256/512 and HMAC-SHA-256/512 in the streaming and one-shot forms the
// hashing code uses, over mbed TLS. The only place that names mbed TLS's SHA-2.
// Every function returns 0 on success and non-zero when the library refuses.
#include <cstddef>
#include <mbedtls/sha256.h>
#include <mbedtls/sha512.h>

struct sha2_context {
    mbedtls_sha256_context c;
};
struct sha4_context {
    mbedtls_sha512_context c;
};

// is224 / is384 select the truncated variants.
int sha2_starts(sha2_context& ctx, int is224);
int sha2_update(sha2_context& ctx, const unsigned char* data, size_t n);
// Writes 32 (28) bytes and wipes the context.
int sha2_finish(sha2_context& ctx, unsigned char* out);
// Wipes the context without a result (for early exits).
void sha2_free(sha2_context& ctx);

int sha4_starts(sha4_context& ctx, int is384);
int sha4_update(sha4_context& ctx, const unsigned char* data, size_t n);
int sha4_finish(sha4_context& ctx, unsigned char* out);   // 64 (48) bytes
void sha4_free(sha4_context& ctx);

// HMAC over one message; out receives 32 (64) bytes.
int sha2_hmac(const unsigned char* key, size_t key_len, const unsigned char* msg, size_t msg_len,
              unsigned char* out, int is224);
int sha4_hmac(const unsigned char* key, size_t key_len, const unsigned char* msg, size_t msg_len,
              unsigned char* out, int is384);
