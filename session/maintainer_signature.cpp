#include "session/maintainer_signature.h"
#include "core/files/regular_files.h"

#include "bignum/longnumber.h"
#include "core/translate.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/globals.h"
#include "ecc/sign/signature_file.h"
#include "hashing/proof_hashes.h"

#include <sys/stat.h>

bool check_maintainer_signature(const wxString& path)
{
    if (path.length() > maintainer_path_limit || !regular_file_exists(path))
        return false;
    signature_fields fields;
    if (read_signature_fields(path + translated(".ecsm"), verify_signature_widths, fields) !=
        signature_read::ok)
        return false;

    longnumber r(8), s(8);
    if (!r.from_hex(wxString::FromUTF8(fields.r.c_str())) ||
        !s.from_hex(wxString::FromUTF8(fields.s.c_str())))
        return false;
    const wxString hash_name = wxString::FromUTF8(fields.hash.c_str());
    // The file names the hash it is checked by: of the maintainer's names,
    // only one that binds the list may vouch for it.
    if (!maintainer_signature_hash(hash_name) || !proof_hash(hash_name))
        return false;
    return ell_verify(path, stretch_domain, maint_pubkey.a, r, s, hash_name, true);
}
