// The big-integer Jacobian formulas. The fast multiplication (fast_mult.cpp)
// runs the same formulas on the Montgomery form; tests hold the two equal.
#include "ecc/curve/jacpoint.h"

#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/modular.h"

using namespace ecc_mod;

namespace {

// One scratch number per doubling or addition holds the double-length
// products, so the individual products do not allocate.
uint32_t scratch_bytes(const longnumber& v)
{
    uint32_t n = v.capacity;
    while (n && !v.digits[n - 1])
        --n;
    return 2 * n + 8;
}

} // namespace

bool jacpoint::doubling_start(const ellipdomain& dom, longnumber& x, longnumber& y, longnumber& z)
{
    x = reduced(X, dom.modul);
    y = reduced(Y, dom.modul);
    z = reduced(Z, dom.modul);
    if (!is_zero(y))
        return true;
    set_neutral(); // a vertical tangent
    return false;
}

int jacpoint::doubling(const ellipdomain& dom)
{
    if (neutral)
        return 0;
    if (dom.a_minus3)
        return doubling_a3(dom);
    const longnumber& p = dom.modul;
    longnumber x, y, z;
    if (!doubling_start(dom, x, y, z))
        return 0;
    longnumber s(scratch_bytes(p));
    longnumber XX, YY, ZZ, S, M, t, X3, Y3, Z3;
    msqr(XX, x, p, &s);
    msqr(YY, y, p, &s);
    msqr(ZZ, z, p, &s);
    mmul(S, YY, x, p, &s);
    twice(S, p, 2); // S = 4 YY X
    msqr(t, ZZ, p, &s);
    mmul(M, reduced(dom.coeff_a, p), t, p, &s);
    t.assign(XX, 0);
    t.triplemodul(p);
    M.addmodul(t, p, 0); // M = A ZZ^2 + 3 XX
    msqr(X3, M, p, &s);
    t.assign(S, 0);
    twice(t, p);
    X3.subtrmodul(t, p); // X3 = M^2 - 2 S
    msub(t, S, X3, p);
    mmul(Y3, M, t, p, &s);
    msqr(t, YY, p, &s);
    twice(t, p, 3);
    Y3.subtrmodul(t, p); // Y3 = M (S - X3) - 8 YY^2
    mmul(Z3, z, y, p, &s);
    twice(Z3, p); // Z3 = 2 Z Y
    store(X3, Y3, Z3);
    return 1;
}

int jacpoint::doubling_a3(const ellipdomain& dom)
{
    if (neutral)
        return 0;
    const longnumber& p = dom.modul;
    longnumber x, y, z;
    if (!doubling_start(dom, x, y, z))
        return 0;
    longnumber s(scratch_bytes(p));
    longnumber delta, gamma, beta, alpha, t, u, X3, Y3, Z3;
    msqr(delta, z, p, &s);
    msqr(gamma, y, p, &s);
    mmul(beta, x, gamma, p, &s);
    msub(t, x, delta, p);
    madd(u, x, delta, p);
    mmul(alpha, t, u, p, &s);
    alpha.triplemodul(p); // alpha = 3 (X - delta)(X + delta)
    msqr(X3, alpha, p, &s);
    t.assign(beta, 0);
    twice(t, p, 2); // 4 beta
    u.assign(t, 0);
    twice(u, p); // 8 beta
    X3.subtrmodul(u, p);
    madd(u, y, z, p);
    msqr(Z3, u, p, &s);
    Z3.subtrmodul(gamma, p);
    Z3.subtrmodul(delta, p); // Z3 = (Y + Z)^2 - gamma - delta
    t.subtrmodul(X3, p);
    mmul(Y3, alpha, t, p, &s);
    msqr(u, gamma, p, &s);
    twice(u, p, 3);
    Y3.subtrmodul(u, p); // Y3 = alpha (4 beta - X3) - 8 gamma^2
    store(X3, Y3, Z3);
    return 1;
}

int jacpoint::add(const jacpoint& other, const ellipdomain& dom)
{
    if (neutral_operand(other))
        return 0;
    if (dom.a_minus3)
        return add_a3(other, dom);
    return add_formulas(other, dom, false);
}

int jacpoint::add_a3(const jacpoint& other, const ellipdomain& dom)
{
    if (neutral_operand(other))
        return 0;
    return add_formulas(other, dom, true);
}

// Both additions share the comparison of the two points; they differ in the
// representative of the sum (the a = -3 form scales it by 2).
int jacpoint::add_formulas(const jacpoint& other, const ellipdomain& dom, bool a3_form)
{
    const longnumber& p = dom.modul;
    const longnumber x1 = reduced(X, p), y1 = reduced(Y, p), z1 = reduced(Z, p);
    const longnumber x2 = reduced(other.X, p), y2 = reduced(other.Y, p), z2 = reduced(other.Z, p);
    longnumber s(scratch_bytes(p));
    longnumber Z1Z1, Z2Z2, U1, U2, S1, S2, t;
    msqr(Z1Z1, z1, p, &s);
    msqr(Z2Z2, z2, p, &s);
    mmul(U1, x1, Z2Z2, p, &s);
    mmul(U2, x2, Z1Z1, p, &s);
    mmul(t, z2, Z2Z2, p, &s);
    mmul(S1, y1, t, p, &s);
    mmul(t, z1, Z1Z1, p, &s);
    mmul(S2, y2, t, p, &s);
    if (U1.compare(U2) == 0) {
        if (S1.compare(S2) == 0)
            return doubling(dom);
        set_neutral();
        return 0;
    }
    longnumber H, r, V, X3, Y3, Z3;
    msub(H, U2, U1, p);
    msub(r, S2, S1, p);
    if (!a3_form) {
        longnumber HH, HHH;
        msqr(HH, H, p, &s);
        mmul(HHH, HH, H, p, &s);
        mmul(V, U1, HH, p, &s);
        msqr(X3, r, p, &s);
        X3.subtrmodul(HHH, p);
        madd(t, V, V, p);
        X3.subtrmodul(t, p); // X3 = r^2 - HHH - 2 V
        msub(t, V, X3, p);
        mmul(Y3, t, r, p, &s);
        mmul(t, S1, HHH, p, &s);
        Y3.subtrmodul(t, p); // Y3 = (V - X3) r - S1 HHH
        mmul(t, z1, z2, p, &s);
        mmul(Z3, t, H, p, &s); // Z3 = Z1 Z2 H
    } else {
        longnumber I, J;
        madd(t, H, H, p);
        msqr(I, t, p, &s);
        mmul(J, H, I, p, &s);
        twice(r, p); // r = 2 (S2 - S1)
        mmul(V, U1, I, p, &s);
        msqr(X3, r, p, &s);
        X3.subtrmodul(J, p);
        madd(t, V, V, p);
        X3.subtrmodul(t, p); // X3 = r^2 - J - 2 V
        msub(t, V, X3, p);
        mmul(Y3, r, t, p, &s);
        mmul(t, S1, J, p, &s);
        twice(t, p);
        Y3.subtrmodul(t, p); // Y3 = r (V - X3) - 2 S1 J
        madd(t, z1, z2, p);
        msqr(Z3, t, p, &s);
        Z3.subtrmodul(Z1Z1, p);
        Z3.subtrmodul(Z2Z2, p);
        Z3.multmodul_s(H, p, &s); // Z3 = ((Z1 + Z2)^2 - Z1Z1 - Z2Z2) H
    }
    return store_sum(X3, Y3, Z3);
}

int jacpoint::to_affine(ellpoint& out, const ellipdomain& dom) const
{
    out.neutral = neutral;
    if (neutral) {
        out.x.clear();
        out.y.clear();
        return 1;
    }
    const longnumber& p = dom.modul;
    longnumber inv;
    if (!reduced(Z, p).modinverse(inv, p))
        return 0;
    longnumber inv2, t;
    msqr(inv2, inv, p, nullptr);
    mmul(t, reduced(X, p), inv2, p, nullptr);
    out.x.assign(t, 0);
    inv2.multmodul_s(inv, p); // inv^3
    mmul(t, reduced(Y, p), inv2, p, nullptr);
    out.y.assign(t, 0);
    return 1;
}

int jacpoint::equal(jacpoint& other, const longnumber& p, unsigned char projective)
{
    const int decided = equal_start(other, p, projective);
    if (decided >= 0)
        return decided;
    if (Z.compare(other.Z) == 0)
        return X.compare(other.X) == 0 && Y.compare(other.Y) == 0;
    longnumber z1sq, z2sq, a, b;
    msqr(z1sq, Z, p, nullptr);
    msqr(z2sq, other.Z, p, nullptr);
    mmul(a, other.X, z1sq, p, nullptr);
    mmul(b, X, z2sq, p, nullptr);
    if (a.compare(b) != 0)
        return 0;
    z1sq.multmodul_s(Z, p);
    z2sq.multmodul_s(other.Z, p);
    mmul(a, other.Y, z1sq, p, nullptr);
    mmul(b, Y, z2sq, p, nullptr);
    return a.compare(b) == 0;
}
