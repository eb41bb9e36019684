/*
 * Holds the coordinate handling that is the same for both point types: loading, copying,
 * comparing, reducing and negating. The formulas in the derived types compute into separate
 * numbers and hand them over at the end, so their inputs stay intact until then.
 */
#include "ecc/curve/xyz_point.h"

#include "ecc/curve/ellpoint.h"
#include "ecc/curve/modular.h"

xyz_point::xyz_point(const ellpoint& p) : X(p.x), Y(p.y), Z(4), neutral(p.neutral)
{
    Z.setint(1);
}

void xyz_point::copy_point(const xyz_point& other)
{
    if (this == &other)
        return;
    X.assign(other.X, 0);
    Y.assign(other.Y, 0);
    Z.assign(other.Z, 0);
    neutral = other.neutral;
}

void xyz_point::from_affine(const ellpoint& p)
{
    X.assign(p.x, 0);
    Y.assign(p.y, 0);
    Z.setint(1);
    neutral = p.neutral;
}

void xyz_point::neutral_form()
{
    X.setint(0);
    Y.setint(1);
    Z.setint(0);
    neutral = 1;
}

bool xyz_point::same_as_stored(const xyz_point& other) const
{
    if (neutral && other.neutral)
        return true;
    return X.compare(other.X) == 0 && Y.compare(other.Y) == 0 && Z.compare(other.Z) == 0;
}

void xyz_point::reduce_all(const longnumber& p)
{
    ecc_mod::reduce_in_place(X, p);
    ecc_mod::reduce_in_place(Y, p);
    ecc_mod::reduce_in_place(Z, p);
}

void xyz_point::store(const longnumber& x, const longnumber& y, const longnumber& z)
{
    // The neutral flag is not touched, so the point must already be finite; projpoint's formulas
    // return early for neutral operands.
    X.assign(x, 0);
    Y.assign(y, 0);
    Z.assign(z, 0);
}

void xyz_point::negate_y(const longnumber& p)
{
    const longnumber y = ecc_mod::reduced(Y, p);
    if (ecc_mod::is_zero(y)) {
        Y.assign(p, 0);
        return;
    }
    // Counting down from zero modulo p gives p - y: Y = 6 with p = 97 becomes 91.
    Y.clear();
    Y.subtrmodul(y, p);
}

bool xyz_point::zero_value(const longnumber& v)
{
    return ecc_mod::is_zero(v);
}
