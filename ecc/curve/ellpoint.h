#pragma once
// Affine points of y^2 = x^3 + A x + B over the prime field of p: the form in
// which points are stored and exchanged. The affine operations cost one
// inversion each; scalar multiplication goes through jacpoint (jacpoint.h).
#include "bignum/longnumber.h"

class ellipdomain;

class ellpoint {
public:
    // The neutral point: x = 0, y = 0, neutral = 1.
    ellpoint();
    // A non-neutral point holding copies of x and y.
    ellpoint(const longnumber& x, const longnumber& y);
    ellpoint(const ellpoint& other);
    ellpoint& operator=(const ellpoint& other);
    ~ellpoint();

    longnumber x;
    longnumber y;
    unsigned char neutral; // 1 for the point at infinity (then x = y = 0)

    // Copies x, y and the flag; returns 1.
    int assign(const ellpoint& other);
    // this := 2 this. 1 when computed; 0 for a neutral point (unchanged) or
    // y = 0 (the point becomes neutral). Expects coordinates below p.
    int doubling(const ellipdomain& dom);
    // this := this + other, the special cases in this order: equal points
    // (doubling), other neutral, this neutral, opposite points. Reduces both
    // points' coordinates modulo p in place. 1 when a sum was computed by formula.
    int add(ellpoint& other, const ellipdomain& dom);
    // this := this - other; 0 when other is neutral; other is not changed.
    int subtract(const ellpoint& other, const ellipdomain& dom);
    // Reduces both points modulo p in place; 1 when x and y agree (flags not read).
    int equal(ellpoint& other, const longnumber& p);
    // 1 when x and y are equal as stored.
    int identical(const ellpoint& other) const;
    // x := 0, y := 0, neutral := 1; returns 0.
    int set_neutral();
    // Affine double-and-add: this := k this, k reduced modulo q in place;
    // returns the number of additions plus 1.
    int multiply(longnumber& k, const ellipdomain& dom);
    // 1 when on the curve or neutral. Reduces x (and the domain's B when it
    // is not below p) in place.
    int on_curve(ellipdomain& dom);
    // y from x for p = 3 mod 4; a non-zero root choice takes the root at most
    // (p-1)/2, zero the one above. 1 on success (and for a neutral point), 0
    // when no root exists or p is not 3 mod 4 (y unchanged).
    int solve_y(ellipdomain& dom, unsigned char root_choice);

    // point := k point through Jacobian coordinates; k reduced modulo q in
    // place. k may be a key or a nonce: on the fast form every k below q runs
    // the same field operations and table reads (ecc/curve/ct_mult.h),
    // multiples of the domain's G from G's table (made once per domain).
    // threaded runs the doublings of the big-integer formulas on a worker
    // thread; the fast form runs unthreaded. The same point either way.
    // Always returns 0.
    static int kmult(ellpoint& point, longnumber& k, const ellipdomain& dom, unsigned char threaded);
    static int kmult_thr(ellpoint& point, longnumber& k, const ellipdomain& dom);
};
