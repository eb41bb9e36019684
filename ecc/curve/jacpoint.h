#pragma once
// Jacobian points (x = X/Z^2, y = Y/Z^3) with inversion-free doubling and
// addition, and the signed-binary scalar multiplication. Its steps follow the
// scalar's bits: it serves public scalars (verification) and domains without
// a fast form; ellpoint::kmult, which keys and nonces go through, takes the
// constant-time form of ecc/curve/ct_mult.h wherever the domain has one.
//
// The multiplication computes on a fixed-size Montgomery form of the domain's
// field (ecc/curve/fast_field.h) whenever p is odd and fits 2048 bits; it runs the
// same formulas in the same order, so every coordinate is the same residue the
// big-integer formulas below give, and every affine result is identical.
#include "bignum/longnumber.h"
#include "ecc/curve/xyz_point.h"

class ellipdomain;
class ellpoint;

class jacpoint : public xyz_ops<jacpoint> {
public:
    // X = x, Y = y, Z = 1, the flag copied (coordinates copied unreduced).
    // Copies are deep; set, assign, set_neutral, identical and subtract come from xyz_ops.
    explicit jacpoint(const ellpoint& p) : xyz_ops(p) {}

    // this := 2 this; the a = -3 formulas when the domain's mark is set.
    // 1 when computed, 0 for a neutral point or Y = 0 (then neutral).
    int doubling(const ellipdomain& dom);
    int doubling_a3(const ellipdomain& dom);
    // this := this + other; 1 when a sum was computed; 0 for a neutral
    // operand, opposite points or Z3 = 0; equal points go to doubling.
    int add(const jacpoint& other, const ellipdomain& dom);
    int add_a3(const jacpoint& other, const ellipdomain& dom);

    // Double-and-add; k reduced modulo q in place; returns 1 + additions.
    int multiply_small(longnumber& k, const ellipdomain& dom);
    // this := k this; k reduced modulo q in place. Scalars below 1024 go
    // through multiply_small, larger ones through the signed-binary split
    // accumulated right to left. Returns the round count (0 for k = 0 or 1).
    int multiply(longnumber& k, const ellipdomain& dom, unsigned char threaded);
    // The same product and round count with the doublings on a worker
    // thread while this thread adds. The worker is a persistent one taken
    // from a pool; when none can be started, "Can't create the thread!" is
    // reported and the doublings run here.
    int multiply_doppthread(longnumber& k, const ellipdomain& dom);

    // x = X/Z^2, y = Y/Z^3 and the flag into out; 0 when Z has no inverse.
    int to_affine(ellpoint& out, const ellipdomain& dom) const;
    // Reduces all six coordinates modulo p; 1 when both neutral; projective
    // compares the affine values (cross-multiplied), else X, Y, Z directly.
    int equal(jacpoint& other, const longnumber& p, unsigned char projective);

private:
    // The Y = 0 test of both doublings; false when the point is (now) neutral.
    bool doubling_start(const ellipdomain& dom, longnumber& x, longnumber& y, longnumber& z);
    int add_formulas(const jacpoint& other, const ellipdomain& dom, bool a3_form);
};

// out := k^-1 mod q, reduced; k unchanged. On q's fast form the operations do
// not depend on k (Fermat's exponent q - 2), otherwise longnumber::modinverse.
// False when k has no inverse (out as modinverse leaves it).
bool scalar_inverse(longnumber& out, const longnumber& k, const ellipdomain& dom);

// out := x of (k^-1 mod q) P, threaded; k unchanged; x is 0 for k = 0. Returns 1.
int kinv_mult_x(const longnumber& k, const ellpoint& P, longnumber& out, const ellipdomain& dom);
