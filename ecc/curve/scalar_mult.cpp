// Scalar multiplication: the scalar reduced modulo q, small scalars by
// double-and-add, larger ones by the signed-binary split accumulated right to
// left. The fast form runs where the domain has one, the big-integer
// formulas of jacpoint.cpp elsewhere; both give the same residues. The
// affine entry kmult runs secret scalars in constant time (ct_mult.h).
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/curve/mult_engine.h"
#include "bignum/ct_compare.h"

using namespace ecc_detail;

int ecc_detail::reduce_scalar(longnumber& k, const ellipdomain& dom)
{
    if (k.compare(dom.q_modul) >= 0)
        k.lonumodulo_qqq(dom.q_modul);
    return k.topbit();
}

namespace {

struct big_ops {
    const ellipdomain* dom;
    void dbl(jacpoint& P) const { P.doubling(*dom); }
    void add(jacpoint& P, const jacpoint& Q) const { P.add(Q, *dom); }
    void sub(jacpoint& P, const jacpoint& Q) const { P.subtract(Q, *dom); }
    void neutral(jacpoint& P) const { P.set_neutral(); }
};

// jacpoint::multiply from the reduction on.
int multiply_reduced(jacpoint& point, longnumber& k, int t, const ellipdomain& dom, bool threaded)
{
    int rounds = 0;
    if (short_scalar(point, k, t, dom, rounds))
        return rounds;
    if (fast_multiply(point, k, t, dom, threaded, rounds))
        return rounds;
    split_scalar s;
    split_signed_binary(k, t, s);
    big_ops ops{&dom};
    return signed_binary_rounds(point, s, ops, threaded);
}

} // namespace

int jacpoint::multiply_small(longnumber& k, const ellipdomain& dom)
{
    const int t = reduce_scalar(k, dom);
    int count = 0;
    if (fast_multiply_small(*this, k, t, dom, count))
        return count;
    return double_and_add(k, t, dom);
}

int jacpoint::multiply(longnumber& k, const ellipdomain& dom, unsigned char threaded)
{
    if (threaded)
        return multiply_doppthread(k, dom);
    const int t = reduce_scalar(k, dom);
    return multiply_reduced(*this, k, t, dom, false);
}

int jacpoint::multiply_doppthread(longnumber& k, const ellipdomain& dom)
{
    const int t = reduce_scalar(k, dom);
    return multiply_reduced(*this, k, t, dom, true);
}

int ellpoint::kmult(ellpoint& point, longnumber& k, const ellipdomain& dom, unsigned char threaded)
{
    // The scalar may be a key or a nonce: its value must not steer the work.
    // Only a scalar at or above q (no caller's secret is) takes the
    // reduction, and on the fast form every scalar below q then runs the same
    // operations, G's multiples from its table.
    if (!ct_below(k, dom.q_modul))
        k.lonumodulo_qqq(dom.q_modul);
    if (!point.neutral && !dom.d0.neutral && point.identical(dom.d0) &&
        fast_base_mult(point, k, dom))
        return 0;
    if (secret_kmult(point, k, dom))
        return 0;
    const int t = k.topbit();
    jacpoint j(point);
    multiply_reduced(j, k, t, dom, threaded != 0);
    j.to_affine(point, dom);
    return 0;
}

int ellpoint::kmult_thr(ellpoint& point, longnumber& k, const ellipdomain& dom)
{
    return kmult(point, k, dom, 1);
}

int kinv_mult_x(const longnumber& k, const ellpoint& P, longnumber& out, const ellipdomain& dom)
{
    longnumber u;
    u.set_secret();
    scalar_inverse(u, k, dom);
    ellpoint r(P);
    ellpoint::kmult(r, u, dom, 1);
    out.assign(r.x, 0);
    return 1;
}

bool scalar_inverse(longnumber& out, const longnumber& k, const ellipdomain& dom)
{
    if (ct_below(k, dom.q_modul) && secret_inverse(out, k, dom))
        return true;
    // No fast form for q, or no inverse by Fermat (k = 0, q not prime):
    // the big-integer inverse, as before.
    const bool ok = k.modinverse(out, dom.q_modul) != 0;
    out.reduce(dom.q_modul);
    return ok;
}
