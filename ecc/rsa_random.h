#pragma once
// Padding and filler bytes of the RSA layer, drawn from the random pool.
#include <cstddef>

void rsa_random_bytes(unsigned char* out, size_t count);
