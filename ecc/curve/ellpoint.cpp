/*
 * Affine point arithmetic modulo p. doubling and add settle the special cases themselves, then
 * work out a slope and leave the new coordinates to set_from_line. add turns to doubling when both
 * points agree, subtract adds a negated copy, and multiply chains doubling and add over the bits
 * of k. on_curve and solve_y share curve_rhs for the right side of the equation. Comparisons are
 * between plain numbers, so coordinates have to be reduced below p before them.
 */
#include "ecc/curve/ellpoint.h"

#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/modular.h"

using namespace ecc_mod;

namespace {

// The third point on the line of slope lambda through (x1, y1) and a point
// of abscissa x2, reflected: x3 = lambda^2 - x1 - x2, y3 = lambda (x1 - x3) - y1.
void set_from_line(ellpoint& out, const longnumber& lam, const longnumber& x1,
                   const longnumber& y1, const longnumber& x2, const longnumber& p)
{
    longnumber x3, y3, t;
    msqr(x3, lam, p, nullptr);
    x3.subtrmodul(x1, p);
    x3.subtrmodul(x2, p);
    msub(t, x1, x3, p);
    mmul(y3, lam, t, p, nullptr);
    y3.subtrmodul(y1, p);
    // The neutral flag is not touched here: both callers get this far only when it is already 0.
    out.x.assign(x3, 0);
    out.y.assign(y3, 0);
}

} // namespace

ellpoint::ellpoint() : neutral(1) {}

ellpoint::ellpoint(const longnumber& x0, const longnumber& y0) : x(x0), y(y0), neutral(0) {}

ellpoint::ellpoint(const ellpoint& other) : x(other.x), y(other.y), neutral(other.neutral) {}

ellpoint& ellpoint::operator=(const ellpoint& other)
{
    assign(other);
    return *this;
}

ellpoint::~ellpoint() = default;

int ellpoint::assign(const ellpoint& other)
{
    if (this == &other)
        return 1;
    x.assign(other.x, 0);
    y.assign(other.y, 0);
    neutral = other.neutral;
    return 1;
}

int ellpoint::set_neutral()
{
    x.clear();
    y.clear();
    neutral = 1;
    return 0;
}

int ellpoint::identical(const ellpoint& other) const
{
    return x.compare(other.x) == 0 && y.compare(other.y) == 0;
}

int ellpoint::equal(ellpoint& other, const longnumber& p)
{
    reduce_in_place(x, p);
    reduce_in_place(y, p);
    reduce_in_place(other.x, p);
    reduce_in_place(other.y, p);
    return identical(other);
}

int ellpoint::doubling(const ellipdomain& dom)
{
    if (neutral)
        return 0;
    const longnumber& p = dom.modul;
    const longnumber x1 = reduced(x, p);
    const longnumber y1 = reduced(y, p);
    // With y = 0 the denominator 2 y has no inverse: the tangent is vertical and the double is the
    // neutral point.
    if (is_zero(y1)) {
        set_neutral();
        return 0;
    }
    // On y^2 = x^3 + 2 x + 2 modulo 17, the point (5, 1) gives num = 77 mod 17 = 9, den = 2 with
    // inverse 9, slope 13 and the double (6, 3).
    longnumber num, den, inv, lam;
    msqr(num, x1, p, nullptr);
    num.triplemodul(p);
    num.addmodul(reduced(dom.coeff_a, p), p, 0); // 3 x^2 + A
    madd(den, y1, y1, p);                          // 2 y
    den.modinverse(inv, p);
    mmul(lam, num, inv, p, nullptr);
    set_from_line(*this, lam, x1, y1, x1, p);
    return 1;
}

int ellpoint::add(ellpoint& other, const ellipdomain& dom)
{
    const longnumber& p = dom.modul;
    reduce_in_place(x, p);
    reduce_in_place(y, p);
    reduce_in_place(other.x, p);
    reduce_in_place(other.y, p);
    // A neutral point holds (0, 0): neutral + neutral ends here as a doubling.
    if (x.compare(other.x) == 0 && y.compare(other.y) == 0)
        return doubling(dom);
    if (other.neutral)
        return 0;
    if (neutral) {
        assign(other);
        return 0;
    }
    // Equal points have already gone to doubling, so for points on the curve dx = 0 leaves only y
    // against -y, where the slope has no denominator to invert.
    longnumber dx;
    msub(dx, other.x, x, p);
    if (is_zero(dx)) { // opposite points
        set_neutral();
        return 0;
    }
    longnumber inv, lam, t;
    dx.modinverse(inv, p);
    msub(t, other.y, y, p);
    mmul(lam, t, inv, p, nullptr);
    set_from_line(*this, lam, longnumber(x), longnumber(y), other.x, p);
    return 1;
}

int ellpoint::subtract(const ellpoint& other, const ellipdomain& dom)
{
    if (other.neutral)
        return 0;
    // p - y unreduced (p for y = 0): the addition reduces it first.
    const longnumber y2 = reduced(other.y, dom.modul);
    longnumber negy;
    if (is_zero(y2))
        negy.assign(dom.modul, 0);
    else
        negy.subtrmodul(y2, dom.modul);
    // add reduces its operand in place, so it works on this temporary and other keeps its stored
    // coordinates.
    ellpoint negated(other.x, negy);
    return add(negated, dom);
}

int ellpoint::multiply(longnumber& k, const ellipdomain& dom)
{
    k.lonumodulo_qqq(dom.q_modul);
    const int t = k.topbit();
    if (t < 0) {
        set_neutral();
        return 1;
    }
    const ellpoint start(*this);
    // Starting from the point itself accounts for the top bit of k. For k = 13 (binary 1101) r
    // runs through P, 2P, 3P, 6P, 12P, 13P and count ends at 3.
    ellpoint r(*this);
    int count = 1;
    for (int i = t - 1; i >= 0; --i) {
        r.doubling(dom);
        if (k.testbit(i)) {
            ellpoint addend(start);
            r.add(addend, dom);
            ++count;
        }
    }
    assign(r);
    return count;
}

namespace {

// x^3 + A x + B mod p, with x (and B when it is not below p) reduced in place.
longnumber curve_rhs(longnumber& x, ellipdomain& dom)
{
    const longnumber& p = dom.modul;
    reduce_in_place(x, p);
    reduce_in_place(dom.coeff_b, p);
    longnumber r, ax;
    msqr(r, x, p, nullptr);
    r.multmodul_s(x, p);
    mmul(ax, reduced(dom.coeff_a, p), x, p, nullptr);
    r.addmodul(ax, p, 0);
    r.addmodul(dom.coeff_b, p, 0);
    return r;
}

} // namespace

int ellpoint::on_curve(ellipdomain& dom)
{
    if (neutral)
        return 1;
    const longnumber rhs = curve_rhs(x, dom);
    longnumber lhs;
    // y is reduced in a copy and stays as stored; both sides are below p, so compare decides
    // congruence.
    msqr(lhs, reduced(y, dom.modul), dom.modul, nullptr);
    return lhs.compare(rhs) == 0;
}

int ellpoint::solve_y(ellipdomain& dom, unsigned char root_choice)
{
    if (neutral)
        return 1;
    const longnumber rhs = curve_rhs(x, dom);
    longnumber root;
    if (!rhs.sqrtmodul(dom.modul, root, root_choice))
        return 0;
    // Written only once a root is found, though x has been reduced even on failure.
    y.assign(root, 0);
    return 1;
}
