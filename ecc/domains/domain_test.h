#pragma once
// Judging a curve domain before anyone relies on it: soundness, the MOV
// condition, and the search for a point on the curve from a given x.
// Each reports its findings as it goes and returns 1 (passed) or 0.
#include "ecc/domains/ellipdomain.h"

// Base point on the curve, p and q prime, the curve not singular, q the
// order of the base point.
int domain_test(const ellipdomain& domain);

// p has no multiplicative order modulo q that divides i! for i < 50,000.
// Shows the "MOV condition test" progress dialog on the GUI thread.
int mov_test(const ellipdomain& domain);

// Steps of mov_test (49,999) and the progress interval (500).
constexpr int mov_test_steps = 49999;
constexpr int mov_test_update_every = 500;

// 1 when the point is on the curve, or has been moved onto it: the first x at
// or above the given one (at most 1000 tries) for which x^3 + Ax + B is a
// square mod p (p = 3 mod 4 only). 0 otherwise, the point unchanged.
int get_point(ellpoint& point, const ellipdomain& domain);
