/*
 * Maps a hash name to the digest function, length and progress setting that signing and verifying
 * use, all held in one constant table. A name is looked up there once per call, and the entry's
 * kind then selects the function that reads the file and fills the number h. The other queries
 * read the same table, so the accepted names, the byte lengths and the name list cannot drift
 * apart. The fixed-length digest bypasses the table.
 */
#include "ecc/sign/sign_hash.h"

#include "bignum/longnumber.h"
#include "core/translate.h"
#include "hashing/file_digests.h"
#include "hashing/hash_by_name.h"
#include "hashing/own_hashes.h"

namespace {

// A new kind needs its own case in sign_digest, and one in sign_hash_bytes too if its length is
// given in bits, because the default there returns the length as bytes.
enum class digest_kind { csqdjv, sha256, sha512, jh512, tolvas_3, tolvas_4, tolvas_5, named, skein };

// Progress column: always on, or the caller's show_progress.
enum class flag { on, caller };

struct hash_entry {
    const char* name;
    digest_kind kind;
    unsigned length; // bytes, or bits for the published digests
    flag in_sign;
    flag in_verify; // ell_sign_prec always passes 1
};

// For skein the length column is read by neither sign_digest nor sign_hash_bytes; both treat that
// kind separately.
const hash_entry table[] = {
    {"Csqdjv_3_7", digest_kind::csqdjv, 128, flag::on, flag::on},
    {"sha2", digest_kind::sha256, 256, flag::on, flag::on},
    {"sha4", digest_kind::sha512, 512, flag::on, flag::on},
    {"JH", digest_kind::jh512, 512, flag::on, flag::on},
    {"Tolvas_3", digest_kind::tolvas_3, 128, flag::on, flag::on},
    {"Tolvas_4", digest_kind::tolvas_4, 256, flag::on, flag::on},
    {"Tolvas_5", digest_kind::tolvas_5, 256, flag::caller, flag::caller},
    {"Tolvas_x2", digest_kind::named, 256, flag::on, flag::caller},
    {"Tolvas_o2", digest_kind::named, 256, flag::on, flag::caller},
    {"Tolvas_x5", digest_kind::named, 512, flag::caller, flag::caller},
    {"Tolvas_o5", digest_kind::named, 512, flag::caller, flag::caller},
    {"Tolvas_l", digest_kind::named, 512, flag::caller, flag::caller},
    {"Tolvas_lx", digest_kind::named, 512, flag::caller, flag::caller},
    {"Tolvas_lx3", digest_kind::named, 512, flag::caller, flag::caller},
    {"Tolvas_lc", digest_kind::named, 512, flag::caller, flag::caller},
    {"Tolvas_ld", digest_kind::named, 512, flag::caller, flag::caller},
    {"Tolvas_lb", digest_kind::named, 512, flag::caller, flag::caller},
    {"Tolvas_b", digest_kind::named, 512, flag::caller, flag::caller},
    {"Tolvas_c", digest_kind::named, 512, flag::caller, flag::caller},
    {"Tolvas_d", digest_kind::named, 512, flag::caller, flag::caller},
    {"skein", digest_kind::skein, 1024, flag::on, flag::caller},
};

// The result points into the constant table, so it stays valid and callers never free it.
const hash_entry* find_entry(const wxString& name)
{
    for (const hash_entry& e : table)
        if (name == translated(e.name))
            return &e;
    return nullptr;
}

} // namespace

bool fixed_length_digest(longnumber& h, const wxString& file, uint32_t length)
{
    return hash_file_csqdjv_3_7(h, file, length, true, 0);
}

bool is_sign_hash_name(const wxString& name)
{
    return find_entry(name) != nullptr;
}

unsigned sign_hash_bytes(const wxString& name)
{
    const hash_entry* e = find_entry(name);
    if (!e)
        return 0;
    // Bit lengths are divided by 8: "sha2" gives 256 / 8 = 32 bytes, while "Tolvas_x5" falls to
    // the default and gives its 512 unchanged.
    switch (e->kind) {
    case digest_kind::sha256:
    case digest_kind::sha512:
    case digest_kind::jh512:
        return e->length / 8;
    case digest_kind::skein:
        return 128; // Skein-1024-1024
    default:
        return e->length;
    }
}

const std::vector<wxString>& sign_hash_names()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The names are untranslated, whereas find_entry compares translated forms: translate a name
    // from this list before passing it to the other functions.
    static const std::vector<wxString> names = [] {
        std::vector<wxString> v;
        for (const hash_entry& e : table)
            v.emplace_back(e.name);
        return v;
    }();
    return names;
}

digest_result sign_digest(longnumber& h, const wxString& file, const wxString& hash_name,
                          digest_caller caller, bool show_progress)
{
    const hash_entry* e = find_entry(hash_name);
    if (!e)
        return digest_result::unknown_name;
    // With show_progress false, "Tolvas_x2" still shows progress for sign (column on) but not for
    // verify (column caller). For sign_prec the columns are not consulted and progress is on.
    flag f = caller == digest_caller::sign ? e->in_sign
             : caller == digest_caller::verify ? e->in_verify
                                               : flag::on;
    const bool progress = f == flag::on ? true : show_progress;

    // Starts as false so that a kind without a case below is reported as failed rather than as a
    // digest.
    bool ok = false;
    switch (e->kind) {
    case digest_kind::csqdjv:
        ok = hash_file_csqdjv_3_7(h, file, e->length, progress, 0);
        break;
    case digest_kind::sha256:
    case digest_kind::sha512:
        ok = sha2_file_to_lonu(h, file, int(e->length), progress, 0);
        break;
    case digest_kind::jh512:
        ok = jh_file_to_lonu(h, file, int(e->length), progress, 0);
        break;
    case digest_kind::tolvas_3:
        ok = hash_file_tolvas_3(h, file, e->length, progress, 0);
        break;
    case digest_kind::tolvas_4:
        ok = hash_file_tolvas_4(h, file, e->length, progress, 0);
        break;
    case digest_kind::tolvas_5:
        ok = hash_file_tolvas_5(h, file, e->length, progress, 0);
        break;
    case digest_kind::named:
        // One kind serves many digests here, so the name itself is handed on to select one; it is
        // the caller's string, which equals the translated form of the entry's name.
        ok = get_lonu_hash(h, file, int(e->length), hash_name, progress, 0);
        break;
    case digest_kind::skein:
        ok = skein_file_to_lonu(h, file, progress, 0);
        break;
    }
    return ok ? digest_result::ok : digest_result::failed;
}
