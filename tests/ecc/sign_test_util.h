#pragma once
// A fresh key pair for the signing tests: d uniform in [1, q - 1], Q = d G.
#include "bignum/longnumber.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"

struct sign_key {
    longnumber d{8};
    ellpoint q;
};

sign_key make_sign_key(const ellipdomain& dom);
