#pragma once
// ECDSA-style signatures of files on a prime-field curve domain:
//   h = digest of the file (signing hash table), reduced mod q,
//   r = x(k*G), NOT reduced mod q (written and compared unreduced),
//   s = k^-1 (h + d*r) mod q.
// The signers run on the GUI thread (they show messages); ephem_prec.h holds
// the precalculated key and ephem_prec::ell_sign_prec.
#include <wx/string.h>

class longnumber;
class ellipdomain;

// Longest determinate word, in characters; a longer one is cut in place.
constexpr size_t max_determinate_chars = 100;

// Signs the file with the secret scalar d. 0 when r and s hold a signature,
// -1 when signing was abandoned (r and s then carry no meaning). An unknown
// hash name is replaced by "Csqdjv_3_7". Random keys are uniform in
// [1, q - 1]; a deterministic key depends only on the file, d and the word.
// A publicly known scalar (the start-up and placeholder keys) is refused.
int ell_sign(const wxString& file, ellipdomain& domain, const longnumber& d, longnumber& r,
             longnumber& s, wxString& hash_name, bool show_progress, bool deterministic,
             wxString* word);

// While one lives (a batch of signatures on the GUI thread), the warning that
// the hash is shorter than the domain shows for the first signature only.
class short_hash_warning_once {
public:
    short_hash_warning_once();
    ~short_hash_warning_once();
    short_hash_warning_once(const short_hash_warning_once&) = delete;
    short_hash_warning_once& operator=(const short_hash_warning_once&) = delete;

private:
    int outer_;
};

// Older signers nothing calls: fixed digest "Csqdjv_3_7" of (q's byte length
// - 1) bytes, no hash name. Their keys are drawn uniformly like ell_sign's.
int ell_sign_fixed(const wxString& file, ellipdomain& domain, const longnumber& d, longnumber& r,
                   longnumber& s);
int ell_sign_old(const wxString& file, ellipdomain& domain, const longnumber& d, longnumber& r,
                 longnumber& s);

// is_publicly_known_scalar(d, q), the scalars signing refuses, lives with
// the key records.
#include "ecc/keys/keyrecords.h"

// s := k^-1 (h + d*r) mod q, with h, r as given (h reduced here) and kinv =
// k^-1 mod q. Shared by the signers; false when s comes out 0 (no valid
// signature for this k).
bool sign_equation(longnumber& s, const longnumber& d, const longnumber& r, longnumber& h,
                   const longnumber& kinv, const longnumber& q);
