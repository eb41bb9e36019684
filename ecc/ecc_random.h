#pragma once
// Random scalars for the curve code.
#include "bignum/longnumber.h"

// k := a uniform value in [1, bound - 1], by rejection sampling on the bit
// length of bound. 0 when bound < 2 or no random bytes could be had.
int random_scalar(longnumber& k, const longnumber& bound);
