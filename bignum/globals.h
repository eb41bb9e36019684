#pragma once
// Process-wide values of the big-number library. The pool is defined in
// bignum/randpool.cpp, beside the static state its construction reads.
#include "bignum/randpool.h"

extern randpool random_pool;
