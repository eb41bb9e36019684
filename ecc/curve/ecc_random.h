#pragma once
// Random scalars for the curve code.
#include "bignum/longnumber.h"

// k := a uniform value in [1, bound - 1] from random_pool, by rejection
// sampling on the bit length of bound (k is kept in locked memory). 0 when
// bound < 2 or the pool gave no bytes.
int random_scalar(longnumber& k, const longnumber& bound);
