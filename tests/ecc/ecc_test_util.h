#pragma once
// Helpers of the curve tests: numbers from and to hex, the toy domain, the
// openssl reference and the Wycheproof vectors.
#include "bignum/longnumber.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"

#include <string>
#include <vector>

longnumber hexnum(const std::string& hex);
std::string hexof(const longnumber& v); // lower case, "0" for zero
// Fixed width, zero-padded, most significant first.
std::string hexof(const longnumber& v, size_t bytes);

// The toy domain of tests/data/ecc/toy_domain.els (p = 3011, q = 1511).
ellipdomain toy_domain();
// Its point of order 2.
ellpoint toy_order2_point();

ellipdomain builtin_domain(const std::string& name);
const std::vector<std::string>& builtin_names();

// A random scalar below 2^bits (deterministic per seed).
longnumber seeded_scalar(unsigned seed, int bits);

// d G as openssl computes it from an ECPrivateKey holding only d; the named
// curve brainpoolP256r1 when dom is "p256r1", explicit parameters otherwise.
// Returns false when openssl is missing or fails.
bool openssl_public_point(const ellipdomain& dom, const longnumber& d, std::string& x,
                          std::string& y);

// The hex digits of the indented colon-separated lines below a label line
// of openssl's text output.
std::string openssl_hex_block(const std::string& text, const std::string& label);

struct ecdh_vector {
    int id = 0;
    std::string comment, pub, priv, shared, result;
    std::vector<std::string> flags;
};
std::vector<ecdh_vector> load_ecdh_vectors(const std::string& path);
bool has_flag(const ecdh_vector& v, const std::string& flag);
