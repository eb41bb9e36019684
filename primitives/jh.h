#pragma once
// JH hash function (final SHA-3 round version, 42-round E8) for 224, 256, 384
// and 512-bit digests. Streaming in the SHA-3 competition's manner: lengths in
// bits, message bit 0 is the most significant bit of the first byte.
// No allocation, no messages; the record belongs to the caller.
#include <cstdint>

struct alignas(16) jh_state {
    int32_t hashbitlen;           // digest size in bits: 224, 256, 384 or 512
    uint64_t databitlen;          // message bits absorbed so far
    uint64_t datasize_in_buffer;  // message bits waiting in buffer (< 512 between calls)
    alignas(16) unsigned char x[128]; // chaining value H, bit 0 = MSB of byte 0
    unsigned char buffer[64];     // message block being filled, from the MSB of byte 0 on
};

// Loads the initial chaining value for hashbitlen (nothing for other sizes); returns 0.
int jh_init(jh_state* state, int hashbitlen);
// Absorbs databitlen bits (reads ceil(databitlen / 8) bytes). Only the last update
// of a message may have a bit count that is not a multiple of 8; its unused low
// bits must be zero. Returns 0; returns 1 and changes nothing when bits follow
// such a partial last byte.
int jh_update(jh_state* state, const unsigned char* data, uint64_t databitlen);
// Pads, compresses and writes hashbitlen / 8 bytes (nothing for other sizes); returns 0.
int jh_final(jh_state* state, unsigned char* hashval);
// One-shot form; returns 2 and writes nothing unless hashbitlen is 224, 256, 384 or 512.
int jh_hash(int hashbitlen, const unsigned char* data, uint64_t databitlen, unsigned char* hashval);
// Compression F8 of x with buffer.
void jh_f8(jh_state* state);
// Bijective function E8 on x, in place.
void jh_e8(jh_state* state);

// The forms of E8 a build may hold; all give the same bytes. The fastest one the
// build and the processor have runs unless jh_use_form picks another (for the
// tests); false, and nothing changes, when this build or processor lacks it.
enum class jh_form { portable, sse2, avx512, avx512_gfni, avx512_vbmi };
bool jh_use_form(jh_form form);
// Back to the fastest form this build and processor have.
void jh_use_fastest_form();
