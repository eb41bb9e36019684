#pragma once
// Homogeneous projective points (x = X/Z, y = Y/Z): the older point type,
// kept as it was; no secret scalar goes through it (keys and nonces take
// ellpoint::kmult, whose steps do not depend on the scalar).
#include "bignum/longnumber.h"
#include "ecc/curve/xyz_point.h"

class ellipdomain;
class ellpoint;

class projpoint : public xyz_ops<projpoint> {
public:
    // X = x, Y = y, Z = 1; set, assign, set_neutral, identical and subtract come from xyz_ops.
    explicit projpoint(const ellpoint& p) : xyz_ops(p) {}
    int doubling(const ellipdomain& dom);
    int add(const projpoint& other, const ellipdomain& dom);
    int multiply_small(longnumber& k, const ellipdomain& dom);
    // Signed-binary multiplication with a single accumulator.
    int multiply(longnumber& k, const ellipdomain& dom);
    int to_affine(ellpoint& out, const ellipdomain& dom) const;
    int equal(projpoint& other, const longnumber& p, unsigned char projective);
};

// point := k point through projpoint; k reduced modulo q in place; returns 0.
int proj_kmult(ellpoint& point, longnumber& k, const ellipdomain& dom);
