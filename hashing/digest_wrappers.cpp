// The wrappers that hand a file digest or MAC over as a longnumber.
#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "hashing/file_digests.h"
#include "hashing/hash_common.h"
#include "hashing/sha2_adapter.h"

#include <cstring>
#include <wx/filefn.h>

namespace {

void news(const char* text)
{
    newsbox(translated(text));
}

// The checks every wrapper makes before its digest step: the name limit and
// the file's existence. Fills narrow with the name's 8-bit form.
bool name_ready(const wxString& name, bool show, std::string& narrow)
{
    // The length limit comes first, so an overlong name is turned down before it is converted or
    // looked up on disk.
    if (!hash_file_name_acceptable(name, show))
        return false;
    // A name the locale cannot express comes back empty here and is not refused at this point; the
    // existence check below uses the wide name.
    narrow = narrow_file_name(name);
    if (!wxFileExists(name)) {
        if (show)
            newsbox(translated("File: ") + name + translated(" is not readable"));
        return false;
    }
    return true;
}

// The wrappers' answer to the digest step's result code.
bool step_succeeded(int rc, bool show, const char* open_text, const char* read_text)
{
    // Codes above 2 fail without a message even with show on, for example 3 and 4 from JHMAC or 5
    // from skein_hash_file. A wrapper that wants one of them reported must do so itself.
    if (rc == 0)
        return true;
    if (show && rc == 1)
        news(open_text);
    else if (show && rc == 2)
        news(read_text);
    return false;
}

// out := the n digest bytes, the first one least significant.
void load_digest(longnumber& out, const unsigned char* bytes, size_t n)
{
    // The caller must have sized out for n bytes first, as nothing is checked here: the wrappers
    // give 33 for a 32-byte digest, 65 for 64 and 129 for 128. setsize comes last because it works
    // from the digits just copied.
    out.clear();
    std::memcpy(out.digits, bytes, n);
    out.setsize(true);
}

bool sha_bits_known(int bits, bool show)
{
    // Stops lengths such as 384, which the callers' "256 or else" choices would otherwise treat as
    // 512.
    if (bits == 256 || bits == 512)
        return true;
    if (show)
        news("unsupported bit length of SHA-2 hash");
    return false;
}

// The checks and the SHA-2 digest both SHA wrappers start from.
bool sha_digest(const wxString& name, int bits, bool show, uint32_t offset, unsigned char* digest,
                const char* open_text, const char* read_text)
{
    std::string narrow;
    // The name is checked before the bit length, so when both are wrong only the name is reported.
    if (!name_ready(name, show, narrow) || !sha_bits_known(bits, show))
        return false;
    // The 0 selects the full SHA-256 or SHA-512 instead of the shorter SHA-224 or SHA-384.
    const int rc = bits == 256 ? sha2_file_from(narrow.c_str(), digest, 0, offset)
                               : sha4_file_from(narrow.c_str(), digest, 0, offset);
    return step_succeeded(rc, show, open_text, read_text);
}

} // namespace

bool sha2_file_to_lonu(longnumber& out, const wxString& name, int bits, bool show, uint32_t offset)
{
    // Any length but 256 gets the larger buffer here; sha_digest refuses the unsupported ones
    // afterwards.
    if (!out.resize(bits == 256 ? 33 : 65, false))
        return false;
    unsigned char digest[64];
    if (!sha_digest(name, bits, show, offset, digest, " opening file to sign failed", " reading file to sign failed"))
        return false;
    load_digest(out, digest, static_cast<size_t>(bits / 8));
    return true;
}

bool sha2_hmac_file_to_lonu(longnumber& out, const wxString& name, const longnumber& key, int bits,
                            bool show, uint32_t offset)
{
    if (!out.resize(bits == 256 ? 34 : 66, false))
        return false;
    // The MAC is written straight into out.digits without load_digest, so the clearing has to
    // happen here.
    out.clear();
    unsigned char digest[64];
    // The MAC is taken over the file's digest, not over its bytes. It therefore differs from a
    // standard HMAC of the file under the same key.
    if (!sha_digest(name, bits, show, offset, digest, " opening file to sign failed(1)",
                    " reading file to sign failed(2)"))
        return false;
    // The key is its whole digit buffer, zero bytes above its length included.
    const int mac_rc = bits == 256
        ? sha2_hmac(key.digits, key.capacity, digest, 32, out.digits, 0)
        : sha4_hmac(key.digits, key.capacity, digest, static_cast<size_t>(bits / 8), out.digits, 0);
    // Wiped before mac_rc is looked at, so success and failure of the MAC step are both covered.
    secure_wipe(digest, sizeof digest);
    if (mac_rc != 0) {
        // Whatever the failed step may have written must not pass for a MAC.
        out.clear();
        return false;
    }
    out.setsize(true);
    return true;
}

namespace {
// What both JH wrappers say of a bit length of 0 or less, whatever show says.
bool jh_bits_sensible(int bits)
{
    if (bits > 0)
        return true;
    news("Bullshit error! \n negative bitlength of JH Hash required ?!?");
    return false;
}
} // namespace

bool jh_file_to_lonu(longnumber& out, const wxString& name, int bits, bool show, uint32_t offset)
{
    if (!out.resize(bits == 256 ? 33 : 65, false))
        return false;
    // Only the message is wanted, and the answer is dropped. jh_hash_file gives code 2 for lengths
    // other than 256 and 512, which ends the call below. The keyed wrapper stops at once instead.
    jh_bits_sensible(bits);
    std::string narrow;
    if (!name_ready(name, show, narrow))
        return false;
    unsigned char digest[64];
    const int rc = jh_hash_file(bits, narrow.c_str(), digest, offset, jh_skein_read_size);
    if (!step_succeeded(rc, show, " opening file to sign failed", " reading file to sign failed"))
        return false;
    load_digest(out, digest, static_cast<size_t>(bits / 8));
    return true;
}

bool jhmac_file_to_lonu(longnumber& out, longnumber& key, const wxString& name, int bits, bool show,
                        uint32_t offset)
{
    if (!out.resize(bits == 256 ? 33 : 65, false))
        return false;
    if (!jh_bits_sensible(bits))
        return false;
    std::string narrow;
    if (!name_ready(name, show, narrow))
        return false;
    unsigned char mac[64];
    const int rc = JHMAC(key, bits, narrow.c_str(), mac, offset, jh_skein_read_size);
    // The outcome is kept in a variable, not returned at once, so that the wipe below also runs
    // after a failure.
    const bool ok = step_succeeded(rc, show, " opening file to sign failed", " reading file to sign failed");
    if (ok)
        load_digest(out, mac, static_cast<size_t>(bits / 8));
    // A failed final develop leaves the keyed inner digest here.
    secure_wipe(mac, sizeof mac);
    return ok;
}

bool skein_file_to_lonu(longnumber& out, const wxString& name, bool show, uint32_t offset)
{
    if (!out.resize(129, false))
        return false;
    std::string narrow;
    if (!name_ready(name, show, narrow))
        return false;
    unsigned char digest[128];
    // This step takes the wide name; narrow serves only the shared check above.
    int rc = skein_hash_file(name, digest, offset, jh_skein_read_size, show);
    // Code 3 means nothing followed the offset, and digest then holds the hash of the empty
    // message. That is a valid value here, so it counts as success.
    if (rc == 3)
        rc = 0;
    if (!step_succeeded(rc, show, " opening file to sign failed", " reading file to sign failed"))
        return false;
    load_digest(out, digest, sizeof digest);
    return true;
}

bool skein_mac_file_to_lonu(longnumber& out, const wxString& name, uint32_t key_len,
                            const unsigned char* key, bool show, uint32_t offset)
{
    if (!out.resize(129, false))
        return false;
    std::string narrow;
    if (!name_ready(name, show, narrow))
        return false;
    unsigned char mac[128];
    // An empty body already yields 0 here, so no code needs mapping as in the plain wrapper.
    const int rc = skein_mac_file(narrow.c_str(), mac, key_len, key, offset, jh_skein_read_size);
    if (!step_succeeded(rc, show, " opening file to sign failed", " reading file to sign failed"))
        return false;
    load_digest(out, mac, sizeof mac);
    secure_wipe(mac, sizeof mac);
    return true;
}
