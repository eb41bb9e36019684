/*
 * Runs the key precalculation and the signature check as thread bodies, each on copies of its
 * inputs made in the constructor and each delivering through a pointer to the creator's data.
 */
#include "ecc/sign/sign_threads.h"

#include "ecc/sign/ell_verify.h"
#include "ecc/sign/ephem_prec.h"

prec_Thread::prec_Thread(ephem_prec* rec, const ellipdomain& dom)
    : wxThread(wxTHREAD_JOINABLE), record(rec)
{
    domain.assign(dom);
    record->busy = 1;
}

prec_Thread::~prec_Thread() = default;

wxThread::ExitCode prec_Thread::Entry()
{
    precalc_ephem(*record, domain, true);
    // Needed after a failed key draw, where precalc_ephem returns with busy still 1. Setting ready
    // after a failure does not release a key, since claim also requires empty to be 0.
    record->busy = 0;
    record->ready = 1;
    return 0;
}

ver_Thread::ver_Thread(const wxString& f, const ellipdomain& dom, const ellpoint& q,
                       const longnumber& r_in, const longnumber& s_in, const wxString& name,
                       bool* res)
    : wxThread(wxTHREAD_JOINABLE), file(f.Clone()), q_point(q), r(r_in), s(s_in),
      hash_name(name.Clone()), result(res)
{
    domain.assign(dom);
}

ver_Thread::~ver_Thread() = default;

wxThread::ExitCode ver_Thread::Entry()
{
    *result = ell_verify(file, domain, q_point, r, s, hash_name, false);
    return 0;
}
