// Homogeneous projective arithmetic (the older point type).
#include "ecc/curve/projpoint.h"

#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/modular.h"
#include "ecc/curve/mult_engine.h"

using namespace ecc_mod;

// Returns 1 when the formula ran and 0 when the result is neutral. For (3 : 6 : 1) with A = 2 and
// p = 97 it finds w = 29, s = 6, u = 11 and h = 74, which gives (15 : 14 : 79), the affine point
// (80, 10).
int projpoint::doubling(const ellipdomain& dom)
{
    if (neutral)
        return 0;
    const longnumber& p = dom.modul;
    const longnumber x = reduced(X, p), y = reduced(Y, p), z = reduced(Z, p);
    // A point with y = 0 is its own negative, so its double is neutral. The test needs the reduced
    // y, because negate_y leaves Y = p for a zero Y.
    if (is_zero(y)) {
        set_neutral();
        return 0;
    }
    longnumber w, s, u, h, t, X3, Y3, Z3;
    msqr(t, z, p, nullptr);
    mmul(w, reduced(dom.coeff_a, p), t, p, nullptr);
    msqr(t, x, p, nullptr);
    t.triplemodul(p);
    w.addmodul(t, p, 0); // w = A Z^2 + 3 X^2
    mmul(s, y, z, p, nullptr);
    mmul(t, x, y, p, nullptr);
    mmul(u, t, s, p, nullptr); // u = X Y s
    msqr(h, w, p, nullptr);
    t.assign(u, 0);
    twice(t, p, 3);
    h.subtrmodul(t, p); // h = w^2 - 8 u
    mmul(X3, h, s, p, nullptr);
    twice(X3, p); // X3 = 2 h s
    t.assign(u, 0);
    twice(t, p, 2);
    t.subtrmodul(h, p);
    mmul(Y3, w, t, p, nullptr); // w (4 u - h)
    longnumber yy, ss;
    msqr(yy, y, p, nullptr);
    msqr(ss, s, p, nullptr);
    mmul(t, yy, ss, p, nullptr);
    twice(t, p, 3);
    Y3.subtrmodul(t, p); // Y3 = w (4 u - h) - 8 Y^2 s^2
    mmul(Z3, ss, s, p, nullptr);
    twice(Z3, p, 3); // Z3 = 8 s^3
    store(X3, Y3, Z3);
    return 1;
}

// Adding (80 : 10 : 1) to (3 : 6 : 1) modulo 97 gives u = 4, v = 77, R = 36 and A = 87, hence (6 :
// 72 : 51), the affine point (80, 87).
int projpoint::add(const projpoint& other, const ellipdomain& dom)
{
    if (neutral_operand(other))
        return 0;
    const longnumber& p = dom.modul;
    const longnumber x1 = reduced(X, p), y1 = reduced(Y, p), z1 = reduced(Z, p);
    const longnumber x2 = reduced(other.X, p), y2 = reduced(other.Y, p), z2 = reduced(other.Z, p);
    longnumber u1, u2, v1, v2;
    mmul(u1, y2, z1, p, nullptr);
    mmul(u2, y1, z2, p, nullptr);
    mmul(v1, x2, z1, p, nullptr);
    mmul(v2, x1, z2, p, nullptr);
    // Equal cross products mean equal x. With equal y too, the formula would yield only zeros, so
    // doubling takes over; otherwise the points are opposite and their sum is neutral.
    if (v1.compare(v2) == 0) {
        if (u1.compare(u2) == 0)
            return doubling(dom);
        set_neutral();
        return 0;
    }
    longnumber u, v, w, vv, vvv, R, A, t, X3, Y3, Z3;
    msub(u, u1, u2, p);
    msub(v, v1, v2, p);
    mmul(w, z1, z2, p, nullptr);
    msqr(vv, v, p, nullptr);
    mmul(vvv, vv, v, p, nullptr);
    mmul(R, vv, v2, p, nullptr);
    msqr(t, u, p, nullptr);
    mmul(A, t, w, p, nullptr);
    A.subtrmodul(vvv, p);
    madd(t, R, R, p);
    A.subtrmodul(t, p); // A = u^2 w - v^3 - 2 v^2 v2
    mmul(X3, v, A, p, nullptr);
    msub(t, R, A, p);
    mmul(Y3, u, t, p, nullptr);
    mmul(t, vvv, u2, p, nullptr);
    Y3.subtrmodul(t, p); // Y3 = u (R - A) - v^3 u2
    mmul(Z3, vvv, w, p, nullptr);
    return store_sum(X3, Y3, Z3);
}

// For k = 11 (binary 1011) the top bit is 3 and two lower bits are set, so the count is 3. With k
// = 0 no round runs and the point stays as it is, which is why short_scalar handles zero before
// coming here.
int projpoint::multiply_small(longnumber& k, const ellipdomain& dom)
{
    return double_and_add(k, ecc_detail::reduce_scalar(k, dom), dom);
}

int projpoint::multiply(longnumber& k, const ellipdomain& dom)
{
    const int t = ecc_detail::reduce_scalar(k, dom);
    int rounds = 0;
    if (ecc_detail::short_scalar(*this, k, t, dom, rounds))
        return rounds;
    // The split saves additions on runs of ones: k = 1912 (binary 11101111000) becomes 2048 - 128
    // - 8, so three additions replace seven and the call returns 12 rounds.
    ecc_detail::split_scalar s;
    ecc_detail::split_signed_binary(k, t, s);
    projpoint acc(*this), power(*this);
    acc.set_neutral();
    for (int i = 0; i <= s.rounds_top; ++i) {
        if (ecc_detail::limb_bit(s.plus, i))
            acc.add(power, dom);
        if (ecc_detail::limb_bit(s.minus, i))
            acc.subtract(power, dom);
        // The doubling comes last, so that power is 2^i P when round i uses it.
        power.doubling(dom);
    }
    assign(acc);
    return s.rounds_top + 1;
}

// Divides X and Y by Z. If Z has no inverse modulo p it returns 0, with out's flag already written
// but its coordinates unchanged.
int projpoint::to_affine(ellpoint& out, const ellipdomain& dom) const
{
    out.neutral = neutral;
    if (neutral) {
        out.x.clear();
        out.y.clear();
        return 1;
    }
    const longnumber& p = dom.modul;
    longnumber inv, t;
    if (!reduced(Z, p).modinverse(inv, p))
        return 0;
    mmul(t, reduced(X, p), inv, p, nullptr);
    out.x.assign(t, 0);
    mmul(t, reduced(Y, p), inv, p, nullptr);
    out.y.assign(t, 0);
    return 1;
}

int projpoint::equal(projpoint& other, const longnumber& p, unsigned char projective)
{
    const int decided = equal_start(other, p, projective);
    if (decided >= 0)
        return decided;
    // Compares X1 Z2 with X2 Z1, then Y1 Z2 with Y2 Z1, which avoids an inversion: (3 : 6 : 1)
    // equals (6 : 12 : 2).
    longnumber a, b;
    mmul(a, X, other.Z, p, nullptr);
    mmul(b, other.X, Z, p, nullptr);
    if (a.compare(b) != 0)
        return 0;
    mmul(a, Y, other.Z, p, nullptr);
    mmul(b, other.Y, Z, p, nullptr);
    return a.compare(b) == 0;
}

int proj_kmult(ellpoint& point, longnumber& k, const ellipdomain& dom)
{
    projpoint P(point);
    P.multiply(k, dom);
    P.to_affine(point, dom);
    return 0;
}
