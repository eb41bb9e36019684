#pragma once
// Padding and filler bytes of the RSA layer, drawn from the random pool.
#include <cstddef>

// False when the pool could not be primed (the bytes are then unusable).
bool rsa_random_bytes(unsigned char* out, size_t count);
