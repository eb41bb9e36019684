#include "hashing/sha2_adapter.h"

#include <mbedtls/md.h>

int sha2_starts(sha2_context& ctx, int is224)
{
    mbedtls_sha256_init(&ctx.c);
    return mbedtls_sha256_starts_ret(&ctx.c, is224 ? 1 : 0);
}

int sha2_update(sha2_context& ctx, const unsigned char* data, size_t n)
{
    return mbedtls_sha256_update_ret(&ctx.c, data, n);
}

int sha2_finish(sha2_context& ctx, unsigned char* out)
{
    int rc = mbedtls_sha256_finish_ret(&ctx.c, out);
    mbedtls_sha256_free(&ctx.c);
    return rc;
}

void sha2_free(sha2_context& ctx)
{
    mbedtls_sha256_free(&ctx.c);
}

int sha4_starts(sha4_context& ctx, int is384)
{
    mbedtls_sha512_init(&ctx.c);
    return mbedtls_sha512_starts_ret(&ctx.c, is384 ? 1 : 0);
}

int sha4_update(sha4_context& ctx, const unsigned char* data, size_t n)
{
    return mbedtls_sha512_update_ret(&ctx.c, data, n);
}

int sha4_finish(sha4_context& ctx, unsigned char* out)
{
    int rc = mbedtls_sha512_finish_ret(&ctx.c, out);
    mbedtls_sha512_free(&ctx.c);
    return rc;
}

void sha4_free(sha4_context& ctx)
{
    mbedtls_sha512_free(&ctx.c);
}

namespace {
int hmac(mbedtls_md_type_t type, const unsigned char* key, size_t key_len,
         const unsigned char* msg, size_t msg_len, unsigned char* out)
{
    const mbedtls_md_info_t* info = mbedtls_md_info_from_type(type);
    if (!info)
        return -1;
    return mbedtls_md_hmac(info, key, key_len, msg, msg_len, out);
}
} // namespace

int sha2_hmac(const unsigned char* key, size_t key_len, const unsigned char* msg, size_t msg_len,
              unsigned char* out, int is224)
{
    return hmac(is224 ? MBEDTLS_MD_SHA224 : MBEDTLS_MD_SHA256, key, key_len, msg, msg_len, out);
}

int sha4_hmac(const unsigned char* key, size_t key_len, const unsigned char* msg, size_t msg_len,
              unsigned char* out, int is384)
{
    return hmac(is384 ? MBEDTLS_MD_SHA384 : MBEDTLS_MD_SHA512, key, key_len, msg, msg_len, out);
}
