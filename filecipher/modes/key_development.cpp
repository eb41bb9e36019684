/*
 * Derives a block cipher's working keys from the caller's key bytes. develop_block_keys copies the
 * key into a secure buffer, transforms that copy in place as the cipher's algo asks, and has a
 * buffer maker build E from the untouched original. take_buffer then moves E out of the plain
 * heap. The AES branch returns early with a 48-byte E alone, whatever h is. On failure both output
 * buffers are left empty.
 */
#include "filecipher/modes/key_development.h"
#include "core/mixing/cipher_rows.h"
#include "core/mixing/develop.h"

#include <cstdlib>
#include <cstring>

namespace {

// The buffer makers hand back plain heap memory: E moves into locked memory
// at once and the heap copy is wiped before it is freed.
bool take_buffer(unsigned char* made, int size, secure_bytes& into)
{
    if (!made)
        return false;
    bool ok = into.resize(static_cast<size_t>(size));
    if (ok)
        std::memcpy(into.data(), made, static_cast<size_t>(size));
    // Runs even when the resize failed, so the key material is wiped and freed on both paths; the
    // wipe has to come before the free.
    secure_wipe(made, static_cast<size_t>(size));
    std::free(made);
    return ok;
}

} // namespace

int extra_block_length(const cipher_row* cipher, int h)
{
    return cipher && cipher->is_aes() ? 48 : h;
}

int extra_block_length(const wxString& name, int h)
{
    return extra_block_length(find_cipher(name), h);
}

bool develop_block_keys(const wxString& name, const uint8_t* key, int keylen, int h,
                        block_keys& out)
{
    return develop_block_keys(find_cipher(name), key, keylen, h, out);
}

bool develop_block_keys(const cipher_row* cipher, const uint8_t* key, int keylen, int h,
                        block_keys& out)
{
    // Cleared before any check, so an early return cannot leave keys from a previous call in out.
    out.k_prime = secure_bytes();
    out.extra = secure_bytes();
    if (!cipher || cipher->body != cipher_body::block || !key || keylen < 1)
        return false;
    if (cipher->is_aes()) {
        const bool ok = take_buffer(bytmixmalloc_o(keylen, key, 3, 5, 48, 2), 48, out.extra);
        if (!ok)
            out.extra = secure_bytes();
        return ok;
    }
    if (h < 2)
        return false;

    secure_bytes k(static_cast<size_t>(keylen));
    // A failed allocation shows as a size mismatch; without this test the copy below would overrun
    // the buffer.
    if (k.size() != static_cast<size_t>(keylen))
        return false;
    std::memcpy(k.data(), key, static_cast<size_t>(keylen));
    unsigned char* kp = k.data();

    bool developed = false;
    unsigned char* made = nullptr;
    switch (cipher->algo) {
    // K' stays a plain copy here: no transform can fail, so developed is simply set.
    case 18: // "Csqdjv_3_7"
    case 19: // "Tolvas_3"
        developed = true;
        made = bytmixmalloc(keylen, key, 6, h);
        break;
    case 0: // "Tolvas_4"
        // As in the cases below, the maker is given key and not kp, so E comes from the original
        // bytes. made stays null if the transform fails.
        developed = develop_c(kp, keylen, 2);
        if (developed)
            made = bytmixmalloc_b(keylen, key, 4, h);
        break;
    case 1: // "Tolvas_5"
        developed = develop_x2(kp, keylen, 2, 3);
        if (developed)
            made = bytmixmalloc_b(keylen, key, 4, h);
        break;
    case 2: // "Tolvas_x2"
        developed = develop_x(kp, keylen, 2, 3);
        if (developed)
            made = bytmixmalloc_x(keylen, key, 4, 2, h);
        break;
    case 3: // "Tolvas_x5"
        developed = develop_x(kp, keylen, 2, 3);
        if (developed)
            made = bytmixmalloc_x(keylen, key, 4, 5, h);
        break;
    case 4: // "Tolvas_o2"
        developed = develop_o(kp, keylen, 2, 3, 0);
        if (developed)
            made = bytmixmalloc_o(keylen, key, 3, 2, h, 0);
        break;
    case 5: // "Tolvas_o5"
        developed = develop_o(kp, keylen, 2, 3, 2);
        if (developed)
            made = bytmixmalloc_o(keylen, key, 3, 5, h, 2);
        break;
    case 6: // "Tolvas_l"
    case 7: // "Tolvas_ls"
        developed = develop_l_simple(kp, keylen, 2);
        if (developed)
            made = develop_l_malloc(keylen, key, 3, h);
        break;
    case 8: // "Uqvjhc_j8"
        developed = develop_l(kp, keylen, 3, 3, 1, 1);
        if (developed)
            made = develop_l_malloc(keylen, key, 3, h);
        break;
    case 9: // "Tolvas_lc"
        developed = develop_ln(kp, keylen, 3, 3, 1, 1);
        if (developed)
            made = develop_l_malloc(keylen, key, 3, h);
        break;
    // Differs from case 11 only in the third argument of develop_l_malloc, 4 against 2: K' is
    // developed the same way and only E is made differently.
    case 10: // "Tolvas_ld"
        developed = develop_ln2_mt(kp, keylen, 3, 3, 1, 1);
        if (developed)
            made = develop_l_malloc(keylen, key, 4, h);
        break;
    case 11: // "Tolvas_lb"
        developed = develop_ln2_mt(kp, keylen, 3, 3, 1, 1);
        if (developed)
            made = develop_l_malloc(keylen, key, 2, h);
        break;
    default:
        return false;
    }
    // A transform that failed leaves K' half developed: nothing may be
    // enciphered or deciphered under it.
    if (!developed || !take_buffer(made, h, out.extra)) {
        out.extra = secure_bytes();
        return false;
    }
    // K' is handed over last, once E is in place, so a failure in either step leaves the caller
    // with neither.
    out.k_prime = std::move(k);
    return true;
}
