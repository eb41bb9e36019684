/*
 * Wraps libcrypto's SHA-2 digests and HMAC behind small functions that return 0 or -1. The
 * streaming calls share one life cycle: starts creates the state, update feeds it, finish writes
 * the digest and drops the state. A null c means no digest is running, and update and finish then
 * fail. The sha4 functions cover the 512 and 384 bit digests, the sha2 functions 256 and 224.
 */
#include "hashing/sha2_adapter.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace {

// Each digest is fetched once for the process: a fetch per context would
// cost a lookup under a lock on every file and every MAC.
const EVP_MD* digest_named(const char* name)
{
    // A failed fetch returns null, which the static in the calling function keeps for the rest of
    // the process; starts then returns -1 on later attempts too.
    return EVP_MD_fetch(nullptr, name, nullptr);
}

const EVP_MD* sha256() { static const EVP_MD* md = digest_named("SHA2-256"); return md; }
const EVP_MD* sha224() { static const EVP_MD* md = digest_named("SHA2-224"); return md; }
const EVP_MD* sha512() { static const EVP_MD* md = digest_named("SHA2-512"); return md; }
const EVP_MD* sha384() { static const EVP_MD* md = digest_named("SHA2-384"); return md; }

// EVP_MD_CTX_free cleanses the digest state before it releases it.
void release(EVP_MD_CTX*& c)
{
    EVP_MD_CTX_free(c);
    c = nullptr;
}

int starts(EVP_MD_CTX*& c, const EVP_MD* md)
{
    // Drops a digest still in progress, so a context can be restarted without a leak.
    release(c);
    if (!md)
        return -1;
    c = EVP_MD_CTX_new();
    if (!c || EVP_DigestInit_ex(c, md, nullptr) != 1) {
        // Leaves c null, so a caller that ignores the -1 gets it again from update and finish.
        release(c);
        return -1;
    }
    return 0;
}

int update(EVP_MD_CTX* c, const unsigned char* data, size_t n)
{
    if (!c)
        return -1;
    // Zero bytes count as success without calling the library, so data may be null when n is 0.
    return n == 0 || EVP_DigestUpdate(c, data, n) == 1 ? 0 : -1;
}

int finish(EVP_MD_CTX*& c, unsigned char* out)
{
    const int rc = c && EVP_DigestFinal_ex(c, out, nullptr) == 1 ? 0 : -1;
    // Released on failure too, so one call of starts yields at most one digest.
    release(c);
    return rc;
}

const EVP_MAC* hmac_algorithm()
{
    static const EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

int hmac(const char* digest, size_t out_len, const unsigned char* key, size_t key_len,
         const unsigned char* msg, size_t msg_len, unsigned char* out)
{
    const EVP_MAC* algorithm = hmac_algorithm();
    if (!algorithm)
        return -1;
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(const_cast<EVP_MAC*>(algorithm));
    if (!ctx)
        return -1;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digest), 0),
        OSSL_PARAM_construct_end()};
    // An empty key is a valid HMAC key; libcrypto takes it only through a
    // non-null pointer (a null one means "keep the key set before").
    static const unsigned char no_key = 0;
    size_t written = 0;
    // The steps stop at the first failure. written must equal out_len, so a digest name paired
    // with the wrong size is reported as an error.
    const bool ok = EVP_MAC_init(ctx, key_len ? key : &no_key, key_len, params) == 1 &&
                    (msg_len == 0 || EVP_MAC_update(ctx, msg, msg_len) == 1) &&
                    EVP_MAC_final(ctx, out, &written, out_len) == 1 && written == out_len;
    // Frees the key copy and the inner and outer states, cleansed.
    EVP_MAC_CTX_free(ctx);
    return ok ? 0 : -1;
}

} // namespace

sha2_context::~sha2_context() { release(c); }
sha4_context::~sha4_context() { release(c); }

int sha2_starts(sha2_context& ctx, int is224) { return starts(ctx.c, is224 ? sha224() : sha256()); }
int sha2_update(sha2_context& ctx, const unsigned char* data, size_t n) { return update(ctx.c, data, n); }
int sha2_finish(sha2_context& ctx, unsigned char* out) { return finish(ctx.c, out); }
void sha2_free(sha2_context& ctx) { release(ctx.c); }

int sha4_starts(sha4_context& ctx, int is384) { return starts(ctx.c, is384 ? sha384() : sha512()); }
int sha4_update(sha4_context& ctx, const unsigned char* data, size_t n) { return update(ctx.c, data, n); }
int sha4_finish(sha4_context& ctx, unsigned char* out) { return finish(ctx.c, out); }
void sha4_free(sha4_context& ctx) { release(ctx.c); }

// The byte count must go with the digest name: 224 / 8 = 28 and 256 / 8 = 32. out needs that much
// room.
int sha2_hmac(const unsigned char* key, size_t key_len, const unsigned char* msg, size_t msg_len,
              unsigned char* out, int is224)
{
    return is224 ? hmac("SHA2-224", 28, key, key_len, msg, msg_len, out)
                 : hmac("SHA2-256", 32, key, key_len, msg, msg_len, out);
}

int sha4_hmac(const unsigned char* key, size_t key_len, const unsigned char* msg, size_t msg_len,
              unsigned char* out, int is384)
{
    return is384 ? hmac("SHA2-384", 48, key, key_len, msg, msg_len, out)
                 : hmac("SHA2-512", 64, key, key_len, msg, msg_len, out);
}
