#pragma once
// SHA-256/224/512/384 and HMAC over them in the streaming and one-shot forms
// the hashing code uses, over OpenSSL's libcrypto (EVP). The only place that
// names libcrypto's SHA-2. Every function returns 0 on success and non-zero
// when the library refuses.
#include <cstddef>

struct evp_md_ctx_st;

// A context owns its libcrypto state from starts until finish or free (the
// destructor frees it too, so no path leaks it); libcrypto wipes the state
// when it frees it.
struct sha2_context {
    evp_md_ctx_st* c = nullptr;
    sha2_context() = default;
    ~sha2_context();
    sha2_context(const sha2_context&) = delete;
    sha2_context& operator=(const sha2_context&) = delete;
};
struct sha4_context {
    evp_md_ctx_st* c = nullptr;
    sha4_context() = default;
    ~sha4_context();
    sha4_context(const sha4_context&) = delete;
    sha4_context& operator=(const sha4_context&) = delete;
};

// is224 / is384 select the truncated variants.
int sha2_starts(sha2_context& ctx, int is224);
// Any length in one call; large runs cost no more per byte than the block function.
int sha2_update(sha2_context& ctx, const unsigned char* data, size_t n);
// Writes 32 (28) bytes and wipes the context.
int sha2_finish(sha2_context& ctx, unsigned char* out);
// Wipes the context without a result (for early exits).
void sha2_free(sha2_context& ctx);

int sha4_starts(sha4_context& ctx, int is384);
int sha4_update(sha4_context& ctx, const unsigned char* data, size_t n);
int sha4_finish(sha4_context& ctx, unsigned char* out);   // 64 (48) bytes
void sha4_free(sha4_context& ctx);

// HMAC (RFC 2104) over one message; out receives 32/28 (64/48) bytes. A key
// longer than the hash's block is hashed first, as the standard says; every
// byte of key_len counts, zero bytes at its end included.
int sha2_hmac(const unsigned char* key, size_t key_len, const unsigned char* msg, size_t msg_len,
              unsigned char* out, int is224);
int sha4_hmac(const unsigned char* key, size_t key_len, const unsigned char* msg, size_t msg_len,
              unsigned char* out, int is384);
