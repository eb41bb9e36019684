/*
 * Turns a hash name into a call of the matching hash, with or without a key. Both entry points
 * first settle a missing file and an empty body, then try the delegated names, and leave every
 * other name to run_family. Delegated hashes open the file again by name, so the stream is closed
 * before each of them; the family reads on from the open stream. The keyed path also derives K
 * from the key before it dispatches.
 */
#include "hashing/hash_by_name.h"

#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "core/files/file_reader.h"
#include "core/mixing/keyed_develop.h"
#include "core/mixing/mixers.h"
#include "core/messages.h"
#include "core/translate.h"
#include "hashing/develop_family.h"
#include "hashing/file_digests.h"
#include "hashing/hash_common.h"
#include "hashing/own_hashes.h"

#include <wx/filefn.h>

namespace {

// The family in the order its names are compared; the member number is t.
const struct {
    const char* name;
    int t;
} family_names[] = {
    {"Tolvas_x2", 2},  {"Tolvas_x5", 3},  {"Tolvas_o2", 4}, {"Tolvas_o5", 5}, {"Tolvas_l", 6},
    {"Tolvas_lx", 7},  {"Tolvas_lx3", 8}, {"Tolvas_lc", 9}, {"Tolvas_ld", 10}, {"Tolvas_lb", 11},
    {"Tolvas_c", 12},  {"Tolvas_d", 13},  {"Tolvas_b", 14},
};
constexpr int default_member = 9;  // "Tolvas_lc"

enum class delegated { none, csqdjv, tolvas_3, sha2, sha4, jh };

delegated delegated_member(const wxString& name)
{
    // Names are compared in translated form, here and in family_member, so hash_name must come in
    // the current interface language.
    if (name == translated("Csqdjv_3_7"))
        return delegated::csqdjv;
    if (name == translated("Tolvas_3"))
        return delegated::tolvas_3;
    if (name == translated("sha2"))
        return delegated::sha2;
    if (name == translated("sha4"))
        return delegated::sha4;
    if (name == translated("JH"))
        return delegated::jh;
    return delegated::none;
}

bool file_missing(const wxString& file_name, bool show)
{
    if (wxFileExists(file_name))
        return false;
    if (show)
        throwmsg(translated("file to hash does not exist!\nDo Nothing."), 3);
    return true;
}

void empty_body(longnumber& out, bool show)
{
    if (show)
        throwmsg(translated("Warning:\nCannot determine hash of empty (or near empty) file\nreturning dummy!"), 10);
    // Gives out a value although both callers then return false; the result of the call, not out,
    // tells whether a hash was made.
    set_empty_file_dummy(out);
}

// The develop family after the dispatcher's checks; the file is open.
bool run_family(longnumber& out, file_stream& in, const wxString& hash_name, int block_len,
                bool show, uint32_t offset, const family_keys* keys)
{
    uint64_t length = 0;
    // The plain caller lets a length it could not get pass, so it is asked for again here. The
    // keyed caller has already refused a length not above the offset. Either way length - offset
    // below cannot wrap: 10 bytes with offset 4 leave 6.
    if (!keys && (!in.length(length) || length < offset)) {
        newsbox(translated("error!\nplainfile too short."));
        return false;
    }
    if (keys && !in.length(length))
        return false;
    if (!in.skip(offset)) {
        newsbox(translated("cipher file read error\ncannot continue"));
        return false;
    }
    // An unknown name becomes member 9, and the flag tells the frame so. The choice has to be made
    // here because 0 is not a valid member.
    int t = family_member(hash_name);
    const bool unknown = t == 0;
    if (unknown)
        t = default_member;
    return hash_develop_family(out, in, length - offset, block_len, t, show, unknown, keys);
}

} // namespace

int family_member(const wxString& hash_name)
{
    for (const auto& m : family_names)
        if (hash_name == translated(m.name))
            return m.t;
    return 0;
}

bool get_lonu_hash(longnumber& out, const wxString& file_name, int block_len, const wxString& hash_name,
                   bool show, uint32_t offset)
{
    if (file_missing(file_name, show))
        return false;
    file_stream in;
    uint64_t length = 0;
    const bool opened = in.open(file_name);
    // A length that cannot be had is left for the family frame to report.
    if (opened && in.length(length) && length <= offset) {
        empty_body(out, show);
        return false;
    }
    // These hashes ignore block_len and show: their sizes are fixed and their messages are on. A
    // failed open is not reported before this point, since they open the file themselves.
    switch (delegated_member(hash_name)) {
    case delegated::csqdjv: in.close(); return hash_file_csqdjv_3_7(out, file_name, 128, true, offset);
    case delegated::tolvas_3: in.close(); return hash_file_tolvas_3(out, file_name, 128, true, offset);
    case delegated::sha2: in.close(); return sha2_file_to_lonu(out, file_name, 256, true, offset);
    case delegated::sha4: in.close(); return sha2_file_to_lonu(out, file_name, 512, true, offset);
    case delegated::jh: in.close(); return jh_file_to_lonu(out, file_name, 512, true, offset);
    case delegated::none: break;
    }
    if (!opened) {
        if (show)
            newsbox(translated("plainfile \n not opened error"));
        return false;
    }
    return run_family(out, in, hash_name, block_len, show, offset, nullptr);
}

bool get_lonu_keyed_hash(longnumber& out, const wxString& file_name, const longnumber& key,
                         int block_len, const wxString& hash_name, bool show, uint32_t offset)
{
    if (file_missing(file_name, show))
        return false;
    // Handled before the empty-body test, because a Skein MAC of an empty body is a valid value.
    // It takes the caller's key as it is, key.len bytes, and not K.
    if (hash_name == translated("skein")) {
        const bool ok = skein_mac_file_to_lonu(out, file_name, key.len, key.digits, false, offset);
        if (!ok)
            throwmsg(translated("error in skein mac"), 5);
        return ok;
    }
    file_stream in;
    uint64_t length = 0;
    if (!in.open(file_name) || !in.length(length) || length <= offset) {
        empty_body(out, show);
        return false;
    }
    // K: the key copy whose significant bytes are developed; it keys the
    // delegated names and salts the family's finished value.
    longnumber K(8);
    // Marked secret before the key bytes are copied in.
    K.set_secret(true);
    if (!K.assign(key, 0))
        return false;
    // The length must be settled first, since develop_ln2 is told to work on K.len bytes.
    K.setsize(1);
    if (!develop_ln2(K.digits, static_cast<int>(K.len), 2, 3, 4, 1))
        return false;

    switch (delegated_member(hash_name)) {
    case delegated::csqdjv:
    case delegated::tolvas_3: {
        in.close();
        const bool csqdjv = delegated_member(hash_name) == delegated::csqdjv;
        // Neither hash takes a key, so the plain value is made first and then enciphered under K.
        // If the hash fails, the && skips the enciphering.
        const bool ok = csqdjv ? hash_file_csqdjv_3_7(out, file_name, 128, true, offset)
                               : hash_file_tolvas_3(out, file_name, 128, true, offset);
        // Unkeyed, the value would be a MAC anybody can compute: no value then.
        return ok && out.lonu_encipher(K, hash_name);
    }
    case delegated::sha2: in.close(); return sha2_hmac_file_to_lonu(out, file_name, K, 256, true, offset);
    case delegated::sha4: in.close(); return sha2_hmac_file_to_lonu(out, file_name, K, 512, true, offset);
    case delegated::jh: in.close(); return jhmac_file_to_lonu(out, K, file_name, 512, true, offset);
    case delegated::none: break;
    }
    // Two different salts: the caller's untouched key for the first block, the developed K for the
    // final value. The struct only points at them, so K has to live until run_family returns.
    const family_keys keys{&key, &K};
    return run_family(out, in, hash_name, block_len, show, offset, &keys);
}
