#include "session/maintainer_signature.h"

#include "bignum/longnumber.h"
#include "core/translate.h"
#include "ecc/current.h"
#include "ecc/ell_verify.h"
#include "hashing/file_stream.h"
#include "keystore/token_scan.h"

#include <sys/stat.h>

namespace {

const char* const accepted_hashes[] = {"Csqdjv_3_7", "sha2",      "Tolvas_3",   "Tolvas_o2", "Tolvas_o5",
                                       "sha4",       "Tolvas_lx", "Tolvas_lx3", "Tolvas_lc"};

// A regular file only: a FIFO or a device must not stall the start-up.
bool regular_file(const std::string& narrow)
{
    struct stat st;
    return !narrow.empty() && ::stat(narrow.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool field(token_scan& scan, const char* keyword, std::string& out, size_t limit)
{
    return scan.literal(keyword) && scan.token(out, limit) == token_scan::got::value;
}

} // namespace

int read_maintainer_signature(std::FILE* in, maintainer_signature_fields& out)
{
    token_scan scan(in);
    if (!field(scan, "Domnam:", out.domain_name, ecsm_domain_name_limit))
        return 1;
    if (!field(scan, "r:", out.r, ecsm_number_limit))
        return 2;
    if (!field(scan, "s:", out.s, ecsm_number_limit))
        return 3;
    if (!field(scan, "Hash:", out.hash_name, ecsm_hash_name_limit))
        return 4;
    return 0;
}

bool maintainer_hash_accepted(const wxString& hash_name)
{
    for (const char* name : accepted_hashes)
        if (hash_name == translated(name))
            return true;
    return false;
}

bool check_maintainer_signature(const wxString& path)
{
    if (path.length() > maintainer_path_limit || !regular_file(narrow_file_name(path)))
        return false;
    // The converted name lives in a string of its own length: no fixed buffer to overrun.
    const std::string signature = narrow_file_name(path + translated(".ecsm"));
    if (!regular_file(signature))
        return false;
    std::FILE* in = std::fopen(signature.c_str(), "r");
    if (!in)
        return false;
    maintainer_signature_fields fields;
    const int missing = read_maintainer_signature(in, fields);
    std::fclose(in);
    if (missing != 0)
        return false;

    longnumber r(8), s(8);
    if (!r.from_hex(wxString::FromUTF8(fields.r.c_str())) ||
        !s.from_hex(wxString::FromUTF8(fields.s.c_str())))
        return false;
    const wxString hash_name = wxString::FromUTF8(fields.hash_name.c_str());
    if (!maintainer_hash_accepted(hash_name))
        return false;
    return ell_verify(path, stretch_domain, maint_pubkey.a, r, s, hash_name, true);
}
