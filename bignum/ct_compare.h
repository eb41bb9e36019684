#pragma once
// Comparisons of secret numbers whose time and memory reads follow the two
// buffers' sizes only, never their contents (the value's length included).
#include "bignum/longnumber.h"

// True when a and b hold the same value (compare() == 0), whatever their
// capacities: MACs, tags and check values are compared with this.
bool ct_equal(const longnumber& a, const longnumber& b);
// True when a < b.
bool ct_below(const longnumber& a, const longnumber& b);
