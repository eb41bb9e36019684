#pragma once
// A precalculated ephemeral signing key: k, k^-1 mod q and x(k*G) for one
// domain, made ahead of time on a worker thread so that a signature costs
// only the file digest and three modular operations. One key serves one
// signature; k and k^-1 live in locked memory and are overwritten on release.
#include <atomic>
#include <wx/string.h>

#include "bignum/longnumber.h"
#include "ecc/domains/ellipdomain.h"

class ephem_prec {
public:
    ephem_prec();
    ~ephem_prec();
    ephem_prec(const ephem_prec&) = delete;
    ephem_prec& operator=(const ephem_prec&) = delete;

    // Copies flags, k, k^-1, x and the domain name; returns 1.
    int assign(const ephem_prec& other);
    // k = k^-1 = 0 (whole buffers), ready 0, empty 1, domname "empty"
    // (translated); rx and busy keep their values.
    void reset();

    // Signs with this record when it is ready, unspent and made on this
    // domain (same name and parameters), then resets it; otherwise signs
    // with a fresh random key through ell_sign (show_progress 1). The key is
    // claimed atomically first: of two callers at once, one signs with it,
    // the other finds it spent. A call that fails before the signature (no
    // file, a known scalar, a failed digest) leaves the key unspent. 0 when
    // r and s hold a signature, -1 when signing was abandoned.
    int ell_sign_prec(const wxString& file, ellipdomain& domain, const longnumber& d,
                      longnumber& r, longnumber& s, wxString& hash_name);

    // The flags are atomic so that a dialog may poll them while the
    // precalculation thread runs; k, kinv, rx and domname are read only after
    // ready has turned 1 (or after the thread was waited for).
    std::atomic<unsigned char> ready{0}; // a precalculation ran to its end
    std::atomic<unsigned char> empty{1}; // no usable key, or the key was spent
    std::atomic<unsigned char> busy{0};  // precalc_ephem is running on the record
    longnumber k;
    longnumber kinv;
    longnumber rx;
    wxString domname;
    // The domain the key was made on: a domain of the same name with other
    // numbers would get a signature that never verifies.
    ellipdomain made_on;

private:
    // True for exactly one caller while the record is ready, unspent and
    // made on domain; the key is then marked spent (empty 1). k, kinv, rx,
    // domname and made_on are read only by the caller that holds the claim.
    bool claim(const ellipdomain& domain);
};

// k := a uniformly distributed scalar in [1, q - 1], drawn from random_pool by
// rejection sampling (a key drawn below 2^t only, or biased otherwise, leaks
// d over many signatures). k is kept in locked memory. False when the pool
// gave no bytes (k is then 0).
bool draw_ephemeral_key(longnumber& k, const longnumber& q);

// Fills the record for the domain (threaded is handed to the scalar
// multiplication). Opens no dialog: its failure texts go to standard output.
bool precalc_ephem(ephem_prec& record, ellipdomain& domain, bool threaded);
