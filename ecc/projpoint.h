#pragma once
// Homogeneous projective points (x = X/Z, y = Y/Z): the older point type,
// kept for the older signer and the older private-key constructor.
#include "bignum/longnumber.h"

class ellipdomain;
class ellpoint;

class projpoint {
public:
    explicit projpoint(const ellpoint& p); // X = x, Y = y, Z = 1
    projpoint(const projpoint& other);
    projpoint& operator=(const projpoint& other);
    ~projpoint();

    longnumber X;
    longnumber Y;
    longnumber Z;
    unsigned char neutral;

    int set(const ellpoint& p);
    int assign(const projpoint& other);
    int set_neutral(); // X = 0, Y = 1, Z = 0, flag 1; returns 0
    int doubling(const ellipdomain& dom);
    int add(const projpoint& other, const ellipdomain& dom);
    int subtract(const projpoint& other, const ellipdomain& dom);
    int multiply_small(longnumber& k, const ellipdomain& dom);
    // Signed-binary multiplication with a single accumulator.
    int multiply(longnumber& k, const ellipdomain& dom);
    int to_affine(ellpoint& out, const ellipdomain& dom) const;
    int identical(const projpoint& other) const;
    int equal(projpoint& other, const longnumber& p, unsigned char projective);
};

// point := k point through projpoint; k reduced modulo q in place; returns 0.
int proj_kmult(ellpoint& point, longnumber& k, const ellipdomain& dom);
