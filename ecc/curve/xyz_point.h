#pragma once
// The coordinates the Jacobian and the homogeneous point types share, with
// the operations that do not depend on the kind of coordinates.
#include "bignum/longnumber.h"
#include "ecc/domains/ellipdomain.h"

class ellpoint;

struct xyz_point {
    longnumber X;
    longnumber Y;
    longnumber Z;
    unsigned char neutral; // the flag alone marks the neutral point

    explicit xyz_point(const ellpoint& p); // X = x, Y = y, Z = 1, the flag copied
    xyz_point(const xyz_point& other) = default;
    xyz_point& operator=(const xyz_point& other) = default;

    void copy_point(const xyz_point& other);
    void from_affine(const ellpoint& p);
    void neutral_form(); // X = 0, Y = 1, Z = 0, flag 1
    bool same_as_stored(const xyz_point& other) const; // both neutral, or X, Y, Z equal
    void reduce_all(const longnumber& p);
    // Sets the coordinates from a formula's results (they are below p).
    void store(const longnumber& x, const longnumber& y, const longnumber& z);
    static bool zero_value(const longnumber& v);
    // The copy's Y := p - Y, unreduced (p itself for Y = 0): the products accept it.
    void negate_y(const longnumber& p);
};

// The record operations each point type offers, written once; Self is
// jacpoint or projpoint.
template <class Self>
struct xyz_ops : xyz_point {
    explicit xyz_ops(const ellpoint& p) : xyz_point(p) {}

    int set(const ellpoint& p) // as the constructor; returns 1
    {
        from_affine(p);
        return 1;
    }
    int assign(const Self& other) // returns 1
    {
        copy_point(other);
        return 1;
    }
    // The neutral form X = 0, Y = 1, Z = 0, flag 1; returns 0.
    int set_neutral()
    {
        neutral_form();
        return 0;
    }
    // 1 when both neutral or X, Y, Z equal as stored.
    int identical(const Self& other) const { return same_as_stored(other); }
    // this := this - other by adding the negated copy; 0 when other is neutral.
    int subtract(const Self& other, const ellipdomain& dom)
    {
        if (other.neutral)
            return 0;
        Self negated(other);
        negated.negate_y(dom.modul);
        return static_cast<Self*>(this)->add(negated, dom);
    }

    // Double-and-add from the bit below k's top bit t down; returns 1 plus
    // the number of additions.
    int double_and_add(const longnumber& k, int t, const ellipdomain& dom)
    {
        Self& self = *static_cast<Self*>(this);
        const Self start(self);
        Self r(self);
        int count = 1;
        for (int i = t - 1; i >= 0; --i) {
            r.doubling(dom);
            if (k.testbit(i)) {
                r.add(start, dom);
                ++count;
            }
        }
        self.assign(r);
        return count;
    }

protected:
    // The additions' first cases: a neutral other leaves this point, a
    // neutral this point becomes a copy of other. True when one applied.
    bool neutral_operand(const Self& other)
    {
        if (other.neutral)
            return true;
        if (!neutral)
            return false;
        copy_point(other);
        return true;
    }

    // Reduces both points' coordinates; 1 or 0 when that decides the
    // comparison (both neutral, or the exact one), -1 when the
    // cross-multiplied comparison must follow.
    int equal_start(Self& other, const longnumber& p, unsigned char projective)
    {
        reduce_all(p);
        other.reduce_all(p);
        if (neutral && other.neutral)
            return 1;
        if (!projective)
            return same_as_stored(other);
        return -1;
    }

    // Stores a sum computed by formula, or the neutral form when Z3 = 0.
    int store_sum(const longnumber& x3, const longnumber& y3, const longnumber& z3)
    {
        if (zero_value(z3)) {
            neutral_form();
            return 0;
        }
        store(x3, y3, z3);
        return 1;
    }
};
