#include "ecc/sign/ell_verify.h"

#include <wx/filefn.h>

#include <string>

#include "bignum/longnumber.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/curve/mult_engine.h"
#include "ecc/curve/mult_threads.h"
#include "ecc/sign/sign_hash.h"

namespace {

// The cached sizes of the domain's numbers are brought up to date before a
// second thread reads the domain, so that neither thread writes them.
void refresh_sizes(ellipdomain& domain)
{
    domain.coeff_a.setsize(1);
    domain.coeff_b.setsize(1);
    domain.modul.setsize(1);
    domain.q_modul.setsize(1);
    domain.d0.x.setsize(1);
    domain.d0.y.setsize(1);
}

// u1 := w*h mod q, u2 := w*r mod q with w = s^-1 mod q; false when s has no inverse.
template <class product_fn>
bool verify_scalars(longnumber& u1, longnumber& u2, longnumber& h, const longnumber& r,
                    const longnumber& s, const longnumber& q, product_fn product)
{
    h.reduce(q);
    longnumber s_red(s);
    s_red.reduce(q);
    if (s_red.setsize(1) == 0)
        return false;
    longnumber w(8);
    if (!s_red.modinverse(w, q))
        return false;
    w.reduce(q);
    u1.assign(w, 0);
    product(u1, h, q);
    u2.assign(w, 0);
    product(u2, r, q);
    return true;
}

// Q must be a point of the group G generates: a point off the curve (the
// formulas never use B, so it is a point of another curve), the neutral
// point or a point of small order lets a signature hold without the key.
// G and -G, whose scalars everyone knows, verify forgeries as well.
bool public_point_usable(ellipdomain& domain, const ellpoint& q_point)
{
    return public_point_check(q_point, domain) == public_point_fault::none;
}

bool sum_matches(ellpoint& p1, ellpoint& p2, ellipdomain& domain, const longnumber& r)
{
    p1.add(p2, domain);
    if (p1.neutral)
        return false;
    p1.x.setsize(1);
    return p1.x.compare(r) == 0;
}

} // namespace

bool signature_in_range(const ellipdomain& domain, const ellpoint& q_point, const longnumber& r,
                        const longnumber& s)
{
    longnumber rr(r), ss(s);
    if (rr.setsize(1) == 0 || ss.setsize(1) == 0)
        return false;
    if (rr.compare(domain.modul) >= 0 || ss.compare(domain.q_modul) >= 0)
        return false;
    return !q_point.neutral;
}

bool ell_verify(const wxString& file, ellipdomain& domain, const ellpoint& q_point,
                const longnumber& r, const longnumber& s, const wxString& hash_name,
                bool show_progress)
{
    if (!wxFileExists(file)) {
        if (show_progress)
            throwmsg(translated("File does not exist error\ncannot verify"), 4);
        return false;
    }
    if (!is_sign_hash_name(hash_name)) {
        newsbox(translated("Unknown Hash specifier\naborting verification!"));
        return false;
    }
    refresh_sizes(domain);
    if (!signature_in_range(domain, q_point, r, s) || !public_point_usable(domain, q_point))
        return false;
    if (hash_name == translated("Tolvas_l"))
        throwmsg(translated("Warning: Signature employs insecure Hash algorithm.\nWill prove "
                            "anyways..."),
                 4);
    longnumber h(8);
    // The digest function reports its own errors. Whatever it left in h is
    // no digest: with h = 0 a signature made from Q alone would hold.
    if (sign_digest(h, file, hash_name, digest_caller::verify, show_progress) !=
        digest_result::ok)
        return false;
    h.setsize(1);

    const longnumber& q = domain.q_modul;
    longnumber u1(8), u2(8);
    if (!verify_scalars(u1, u2, h, r, s, q,
                        [](longnumber& a, const longnumber& b, const longnumber& m) {
                            a.multmodul_s(b, m);
                        }))
        return false;

    // One pass over both scalars where the field has its fast form.
    ellpoint sum;
    if (ecc_detail::fast_joint_mult(sum, u1, q_point, u2, domain)) {
        if (sum.neutral)
            return false;
        sum.x.setsize(1);
        return sum.x.compare(r) == 0;
    }
    ellpoint p1(domain.d0);
    ellpoint p2(q_point);
    mythread_args args{&p1, &u1, &domain};
    MyThread* worker = new MyThread(&args);
    bool started = worker->Create() == wxTHREAD_NO_ERROR && worker->Run() == wxTHREAD_NO_ERROR;
    if (!started) {
        throwmsg(translated("Can't create the thread!"), 3);
        delete worker;
        worker = nullptr;
    }
    ellpoint::kmult_thr(p2, u2, domain);
    if (worker) {
        worker->Wait();
        delete worker;
    } else {
        ellpoint::kmult_thr(p1, u1, domain);
    }
    return sum_matches(p1, p2, domain, r);
}

namespace {

template <class product_fn, class multiply_fn>
bool verify_fixed_digest(const wxString& file, ellipdomain& domain, const ellpoint& q_point,
                         const longnumber& r, const longnumber& s, product_fn product,
                         multiply_fn multiply)
{
    refresh_sizes(domain);
    if (!signature_in_range(domain, q_point, r, s) || !public_point_usable(domain, q_point))
        return false;
    const longnumber& q = domain.q_modul;
    longnumber h(8);
    if (!fixed_length_digest(h, file, q.len - 1))
        return false;
    h.setsize(1);
    longnumber u1(8), u2(8);
    if (!verify_scalars(u1, u2, h, r, s, q, product))
        return false;
    ellpoint p1(domain.d0);
    ellpoint p2(q_point);
    multiply(p1, u1, domain);
    multiply(p2, u2, domain);
    return sum_matches(p1, p2, domain, r);
}

} // namespace

bool ell_verify_fixed(const wxString& file, ellipdomain& domain, const ellpoint& q_point,
                      const longnumber& r, const longnumber& s)
{
    if (!wxFileExists(file)) {
        throwmsg(translated("File does not exist error\ncannot verify"), 4);
        return false;
    }
    return verify_fixed_digest(
        file, domain, q_point, r, s,
        [](longnumber& a, const longnumber& b, const longnumber& m) { a.multmodul_bit(b, m, 1); },
        [](ellpoint& p, longnumber& k, ellipdomain& dom) { p.multiply(k, dom); });
}

bool ell_verify_old(const wxString& file, ellipdomain& domain, const ellpoint& q_point,
                    const longnumber& r, const longnumber& s)
{
    return verify_fixed_digest(
        file, domain, q_point, r, s,
        [](longnumber& a, const longnumber& b, const longnumber& m) { a.multnum_qqq_w(b, m, 1); },
        [](ellpoint& p, longnumber& k, ellipdomain& dom) { ellpoint::kmult_thr(p, k, dom); });
}
