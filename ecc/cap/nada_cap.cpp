// Cap key and counter preparation and the cap keystream.
#include "ecc/cap/nada_cap.h"

#include "core/mixing/develop.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/keys/kyprep.h"

#include <cstring>

namespace {

const unsigned hugeblock_bytes = 500000;

void alert(const char* text)
{
    throwmsg(translated(text), 15);
}

// Steps shared by both key kinds: X := primer | key, developed; the primer
// becomes the L/2-offset primer_len bytes of X.
bool prepare_counter(longnumber& primer, unsigned primer_len, longnumber& key, unsigned key_len)
{
    // Reads exactly primer_len and key_len bytes from the two digit arrays, whatever their
    // significant lengths. The callers therefore see to it that key has room for key_len bytes;
    // the primer's room is checked here.
    secure_bytes x;
    if (!x.resize((size_t)primer_len + key_len)) {
        alert("Alert!!\ncouldn't alloc buffer in cap_prep!\nAborting");
        return false;
    }
    if (primer.capacity <= primer_len)
        primer.resize(primer_len + 2, 0);
    std::memcpy(x.data(), primer.digits, primer_len);
    std::memcpy(x.data() + primer_len, key.digits, key_len);
    if (!dev_flightx(x.data(), (int)x.size(), 3, 3.5)) {
        alert("Alert!!\ncouldn't develop counter in cap_prep!\nAborting");
        return false;
    }
    // With 512 bytes each, x holds 1024 and the counter is bytes 256 to 767, so it spans the
    // places of both the primer and the key. The decapper must cut at the same offset to arrive at
    // the same counter.
    std::memcpy(primer.digits, x.data() + key_len / 2, primer_len);
    // The digits were written directly, so the length has to be counted anew before len is
    // compared.
    primer.setsize(1);
    // The copy leaves bytes above primer_len as they were. A primer that came in longer shows up
    // here and is brought to primer_len.
    if (primer.len > primer_len) {
        throwmsg(translated("Warning, this should not happen in cap_prep!"), 10);
        primer.resize(primer_len, 0);
    } else if (primer.len < primer_len && primer.capacity < primer_len) {
        throwmsg(translated("Warning, this should not happen in cap_prep!"), 10);
        primer.resize(primer_len, 0);
    }
    return true;
}

} // namespace

bool cap_prep(const wxString& password, const longnumber& salt, longnumber& primer,
              unsigned primer_len, longnumber& key, const ellipdomain& stretch_domain, int rounds,
              unsigned key_len, bool legacy)
{
    // Both numbers are marked secret before any key material is written into them.
    key.set_secret(true);
    primer.set_secret(true);
    ellipdomain domain; // the stretching takes a domain it may touch
    domain.assign(stretch_domain);
    // The two stretchings are separate choices, so a cap made with one legacy setting has to be
    // lifted with the same one.
    if (legacy) {
        if (!kyprep(key, password, &salt, &domain, rounds, key_len, false)) {
            alert("Alert!!\nlegacy keyprep for cap failed!\nAborting");
            return false;
        }
    } else if (!keyprep_long(key, password, &salt, &domain, rounds, key_len,
                             hugeblock_bytes)) {
        alert("Alert!!\nkeyprep_long  for cap failed!\nAborting");
        return false;
    }
    // The stretched key may have less room than key_len, and prepare_counter copies key_len bytes
    // from it regardless.
    if (key.capacity < key_len)
        key.resize(key_len + 2, 0);
    return prepare_counter(primer, primer_len, key, key_len);
}

bool cap_prep_point(const ellpoint& point, longnumber& primer, unsigned primer_len, longnumber& key,
                    unsigned key_len)
{
    key.set_secret(true);
    primer.set_secret(true);
    // Works on copies, because setsize changes a number and point is const.
    longnumber x(point.x), y(point.y);
    const uint32_t lx = x.setsize(1), ly = y.setsize(1);
    // K0 = x's significant bytes, y's directly above, two zero bytes.
    secure_bytes k0;
    // y begins right after x's significant bytes, not at a fixed place: with lx = 128 and ly = 127
    // it starts at byte 128 and K0 has 257 bytes. Both sides must build K0 from the same point to
    // get the same key.
    if (!k0.resize((size_t)lx + ly + 2)) {
        alert("Alert!!\ncouldn't alloc buffer in cap_prep!\nAborting");
        return false;
    }
    std::memcpy(k0.data(), x.digits, lx);
    std::memcpy(k0.data() + lx, y.digits, ly);
    if (!dev_flightx(k0.data(), (int)k0.size(), 3, 1.5)) {
        alert("Alert!!\ncouldn't develop counter in cap_prep!\nAborting");
        return false;
    }
    key.resize(key_len + 2, 0);
    key.clear();
    // A K0 longer than key_len + 2 bytes is cut to the room just made, 514 bytes for a 512-byte
    // key. A shorter one fills only the low bytes.
    std::memcpy(key.digits, k0.data(), std::min<size_t>(k0.size(), (size_t)key_len + 2));
    key.setsize(1);
    return prepare_counter(primer, primer_len, key, key_len);
}

bool cap_prep_pubkey(const ell_pubkey& pubkey, longnumber& primer, unsigned primer_len,
                     longnumber& key, unsigned key_len)
{
    return cap_prep_point(pubkey.a, primer, primer_len, key, key_len);
}

bool cap_head(const wxString& key_text, const ellpoint& recipient_point, bool legacy,
              const unsigned char* head, size_t head_len, std::vector<unsigned char>& out)
{
    // The word is compared in its translated form, as decap_file does, so this one text cannot
    // serve as a password.
    const bool intrinsic = key_text == translated("intrinsic");
    longnumber salt, primer, key;
    primer.set_secret(true);
    key.set_secret(true);
    out.clear();
    if (!intrinsic) {
        salt.makerandom((int)cap_salt_bytes);
        out.insert(out.end(), salt.digits, salt.digits + cap_salt_bytes);
    }
    primer.makerandom((int)cap_primer_bytes);
    // The primer has to go out before the preparation below, which replaces it with the secret
    // starting counter. The reader repeats that step from these bytes.
    out.insert(out.end(), primer.digits, primer.digits + cap_primer_bytes);
    bool ok;
    if (intrinsic) {
        ok = cap_prep_point(recipient_point, primer, cap_primer_bytes, key, cap_key_bytes);
    } else {
        ellipdomain domain;
        domain.set_stretchdom_1024();
        ok = cap_prep(key_text, salt, primer, cap_primer_bytes, key, domain, cap_rounds,
                      cap_key_bytes, legacy);
    }
    if (!ok) {
        out.clear();
        return false;
    }
    // The head starts at 768 behind a salt and primer, or at 512 for "intrinsic". Only the bytes
    // from there on are XORed; the prefix stays readable, since the reader needs it to derive the
    // key.
    const size_t start = out.size();
    out.insert(out.end(), head, head + head_len);
    cap_keystream stream(key, primer);
    // The head was copied in plain and is capped in place, so on failure out is emptied rather
    // than left with plain bytes in it.
    if (!stream.apply(out.data() + start, head_len)) {
        out.clear();
        return false;
    }
    return true;
}
