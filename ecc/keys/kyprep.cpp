/*
 * Derives a key from a passphrase and an optional salt through one shared routine, stretch, which
 * the public entries call with different variants and flags. The passphrase bytes are joined with
 * the salt and mixed down to the key length, and that result is the first round's scalar. Each
 * round multiplies the domain's base point by the scalar and builds the next scalar from the
 * resulting coordinates. The last scalar is then developed, mixed again and copied into the
 * caller's key. Because the variants share most steps, a change to a common step changes the keys
 * of several entries at once.
 */
#include "ecc/keys/kyprep.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/keys/current_objects.h"

namespace {

// Which of the three stretchings runs; they share most steps.
enum class variant { current, long_block, old };

// P: the passphrase as UTF-8, or one byte per character on the legacy path.
bool passphrase_bytes(secure_bytes& out, const wxString& passphrase, bool one_byte_chars)
{
    if (!one_byte_chars) {
        wxScopedCharBuffer utf8 = passphrase.utf8_str();
        const size_t n = utf8.length();
        const bool ok = out.resize(n);
        if (ok && n)
            std::memcpy(out.data(), utf8.data(), n);
        // The buffer is wiped on the failure path too, so it must stay ahead of the return.
        secure_wipe(utf8.data(), n);
        return ok;
    }
    if (!out.resize(passphrase.length()))
        return false;
    size_t i = 0;
    for (wxString::const_iterator it = passphrase.begin(); it != passphrase.end(); ++it, ++i) {
        const wxUniChar c = *it;
        if (c.GetValue() < 128) {
            out[i] = (unsigned char)c.GetValue();
            continue;
        }
        char form[MB_LEN_MAX];
        // A fresh state for each character keeps the conversion of one from depending on those
        // before it.
        std::mbstate_t state{};
        const size_t n = std::wcrtomb(form, wchar_t(c.GetValue()), &state);
        // wcrtomb gives (size_t)-1 for a character without a form and more than 1 for a multibyte
        // form. U+00E9, for example, takes one byte in a Latin-1 locale and is accepted, but two
        // in a UTF-8 locale and is refused.
        if (n != 1) {
            secure_wipe(form, sizeof form);
            out.resize(0);
            newsbox(legacy_passphrase_refusal());
            return false;
        }
        out[i] = (unsigned char)form[0];
    }
    return true;
}

// value := the bytes, then `spare` zero bytes above them.
bool load_bytes(longnumber& value, const unsigned char* bytes, size_t n, uint32_t spare)
{
    value.set_secret();
    value.clear();
    if (!value.resize(uint32_t(n) + spare, 0))
        return false;
    if (n)
        std::memcpy(value.digits, bytes, n);
    value.setsize(1);
    return true;
}

// k := the first L bytes of bytmixmalloc_o(source; 2 rounds, 5 paths, mode 2),
// two zero bytes above them.
bool mix_to_length(longnumber& k, const unsigned char* source, uint32_t n, unsigned length)
{
    unsigned char* mixed = bytmixmalloc_o(n, source, 2, 5, length, 2);
    if (!mixed)
        return false;
    const bool ok = load_bytes(k, mixed, length, 2);
    // The mixed buffer belongs to this function, so it is wiped and freed whether or not the load
    // succeeded.
    secure_wipe(mixed, length);
    std::free(mixed);
    return ok;
}

// The next scalar from a round's point. current: y | 0x00 | x over the
// significant bytes, one zero byte above; old: y's buffer with x's whole
// buffer appended above it.
bool next_scalar(longnumber& k, ellpoint& point, variant v)
{
    if (v == variant::old) {
        k.assign(point.y, 0);
        k.set_secret();
        k.append(point.x);
        k.setsize(1);
        return true;
    }
    const uint32_t ylen = point.y.setsize(1);
    const uint32_t xlen = point.x.setsize(1);
    k.set_secret();
    k.clear();
    // With ylen = 128 and xlen = 127 the buffer has 257 bytes: y at 0 to 127, a zero at 128, x
    // from 129 to 255 and a zero at 256. Since the lengths are the significant ones, the scalar's
    // size can differ from round to round.
    if (!k.resize(ylen + 1 + xlen + 1, 0))
        return false;
    if (ylen)
        std::memcpy(k.digits, point.y.digits, ylen);
    if (xlen)
        std::memcpy(k.digits + ylen + 1, point.x.digits, xlen);
    k.setsize(1);
    return true;
}

// keyprep_long's extra step: the scalar's bytes spread over the huge block,
// developed, and read back.
bool develop_hugeblock(longnumber& k, secure_bytes& block)
{
    const uint32_t n = k.setsize(1);
    // For n = 5 the block repeats digits 0 to 3. For n of 0 or 1 the period is 1, which keeps the
    // modulo below from dividing by zero.
    const uint32_t period = n > 1 ? n - 1 : 1; // k's top byte never enters the block
    for (size_t j = 0; j < block.size(); ++j)
        block[j] = k.digits[j % period];
    if (!dev_longblock(block.data(), uint32_t(block.size()), 1)) {
        throwmsg(translated("Error in develop longblock\n Aborting!"), 10);
        return false;
    }
    // At most n bytes are read back, so the scalar does not grow to the block's size; if the block
    // is the shorter one, k's upper bytes keep their old values.
    std::memcpy(k.digits, block.data(), n < block.size() ? n : block.size());
    k.setsize(1);
    return true;
}

// Runs all variants. The key is loaded with the bare passphrase bytes first, so every later false
// return leaves at least those in it. The working scalar k stays separate from the key until the
// final copy.
bool stretch(longnumber& key, const wxString& passphrase, const longnumber* salt,
             ellipdomain* domain, int rounds, unsigned length, bool one_byte_chars,
             variant v, bool placeholder_shortcut, unsigned hugeblock)
{
    secure_bytes p;
    if (!passphrase_bytes(p, passphrase, one_byte_chars))
        return false;
    if (!load_bytes(key, p.data(), p.size(), 2))
        return false;
    // In both cases the passphrase bytes already in key are the result, and the length has not
    // been checked yet. With a salt, zero rounds do not take this exit: the mixing and the
    // developing still run.
    if ((placeholder_shortcut && is_placeholder_passphrase(passphrase)) || (!salt && rounds == 0))
        return true;

    longnumber salt_copy(8);
    uint32_t salt_len = 0;
    if (salt) {
        salt_copy.assign(*salt, 0);
        salt_copy.set_secret();
        // Outside the old variant only the significant bytes count, so zero bytes at the top of a
        // salt do not alter the key.
        salt_len = v == variant::old ? salt_copy.capacity : salt_copy.setsize(1);
    }
    // M := P | 0x00 | salt (the first form joins the salt's buffer directly).
    const uint32_t gap = (salt_len && v != variant::old) ? 1 : 0;
    secure_bytes m(p.size() + gap + salt_len);
    if (p.size())
        std::memcpy(m.data(), p.data(), p.size());
    if (salt_len)
        std::memcpy(m.data() + p.size() + gap, salt_copy.digits, salt_len);

    if (length < kyprep_min_length || length > kyprep_max_length) {
        newsbox(translated(v == variant::old
                               ? "Fatal error!\nkeylength > 2000 bytes or <5 byteis crazy\n aborting!"
                               : "Fatal error!\nkeylength > 2000 bytes or <5 byte is crazy\n aborting!"));
        return false;
    }
    if (v == variant::long_block && hugeblock < length) {
        throwmsg(translated("Warning, hugeblock smaller than keylength\nadjusting to keylength!"), 2);
        // This is a warning and not a failure: a hugeblock of 100 with a length of 200 goes on as
        // 200.
        hugeblock = length;
    }

    longnumber k(8);
    k.set_secret();
    if (!mix_to_length(k, m.data(), uint32_t(m.size()), length))
        return false;

    // Allocated once and reused by each round; it stays empty for the other variants.
    secure_bytes block;
    if (v == variant::long_block && !block.resize(hugeblock)) {
        throwmsg(translated("insufficient memory error!\n Aborting"), 3);
        return false;
    }

    // Without a domain or with no rounds, k goes straight from the first mixing to the developing
    // step.
    if (domain && rounds > 0) {
        domain->q_modul.setsize(1);
        progress_box box(translated("stretching"),
                         translated("elliptic curve stretching in progress\nplease wait!"), rounds);
        for (int i = 1; i <= rounds; ++i) {
            box.update(i);
            if (v == variant::old)
                k.lonumodulo_qqq(domain->q_modul);
            else
                k.reduce(domain->q_modul);
            // k is a secret: the constant-time k G, the same affine point
            // (neutral, x = y = 0, for k = 0) the Jacobian multiplication gives.
            ellpoint point(domain->d0);
            ellpoint::kmult(point, k, *domain, 1);
            if (!next_scalar(k, point, v))
                return false;
            if (v == variant::long_block && !develop_hugeblock(k, block))
                return false;
        }
    }

    if (salt)
        k.develop_salt(2, &salt_copy, length, 0, 0);
    else
        k.develop_lonu2(2, 0);

    if (!k.resize(length + 2, 0))
        return false;
    const uint32_t n = k.setsize(1);
    // The mixing input is a copy because mix_to_length clears and refills k. Only the n
    // significant bytes are mixed, not the zero bytes above them.
    longnumber source(k);
    source.set_secret();
    if (!mix_to_length(k, source.digits, n, length))
        return false;
    key.assign(k, 0);
    key.set_secret();
    // Callers are promised a buffer of exactly length + 2 bytes, so a different capacity after the
    // assignment is corrected here.
    if (key.capacity != length + 2 && !key.resize(length + 2, 0))
        return false;
    key.setsize(1);
    return true;
}

} // namespace

wxString legacy_passphrase_refusal()
{
    return translated("This passphrase holds characters that have no single-byte form\n"
                      "in the current locale; the legacy one-byte reading\n"
                      "cannot tell such passphrases apart.\nPassphrase refused.");
}

bool is_placeholder_passphrase(const wxString& passphrase)
{
    return passphrase == translated(placeholder_passphrase_word);
}

bool kyprep(longnumber& key, const wxString& passphrase, const longnumber* salt,
            ellipdomain* domain, int rounds, unsigned length, bool one_byte_chars)
{
    // The closing 0 is the hugeblock size, which stretch reads only for the long_block variant.
    return stretch(key, passphrase, salt, domain, rounds, length, one_byte_chars,
                   variant::current, false, 0);
}

bool kyprep_internal(longnumber& key, const wxString& passphrase, const longnumber* salt,
                     ellipdomain* domain, int rounds, unsigned length, bool one_byte_chars)
{
    return stretch(key, passphrase, salt, domain, rounds, length, one_byte_chars,
                   variant::current, true, 0);
}

bool keyprep_long(longnumber& key, const wxString& passphrase, const longnumber* salt,
                  ellipdomain* domain, int rounds, unsigned length, unsigned hugeblock)
{
    return stretch(key, passphrase, salt, domain, rounds, length, false, variant::long_block,
                   false, hugeblock);
}

bool kyprep_old(longnumber& key, const wxString& passphrase, const longnumber* salt,
                ellipdomain* domain, int rounds, unsigned length)
{
    return stretch(key, passphrase, salt, domain, rounds, length, false, variant::old, false, 0);
}
