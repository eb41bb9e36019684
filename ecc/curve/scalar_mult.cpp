// Scalar multiplication: the scalar reduced modulo q, small scalars by
// double-and-add, larger ones by the signed-binary split accumulated right to
// left. The fast form runs where the domain has one, the big-integer
// formulas of jacpoint.cpp elsewhere; both give the same residues.
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/curve/mult_engine.h"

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
    const int t = reduce_scalar(k, dom);
    // Multiples of the base point start from its table.
    if (!point.neutral && !dom.d0.neutral && point.identical(dom.d0) &&
        fast_base_mult(point, k, dom))
        return 0;
    // The fast form also converts back to affine without big-integer steps;
    // it hands doublings to the worker only where that wins (large p).
    if (fast_kmult(point, k, t, dom, threaded != 0))
        return 0;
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
    k.modinverse(u, dom.q_modul);
    ellpoint r(P);
    ellpoint::kmult(r, u, dom, 1);
    out.assign(r.x, 0);
    return 1;
}
