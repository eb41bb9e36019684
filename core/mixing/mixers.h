#pragma once
// The byte mixers: the small in-place steps every develop transform is built
// from, and the bytmix round with its keyed and buffer-making forms.
//
// Every mixer is deterministic and length-preserving. Stored MACs, key lists,
// signatures and cipher files depend on each byte they produce: never change
// an output (the golden tests in tests/data/golden/ guard them).
//
// Lengths are int as everywhere in the mixing family; a length below 2 is
// refused (the mixers return false and leave the block as it is).

// Running sums with an addend, modulo 256: forward, each byte from the second
// on becomes the new previous byte plus itself plus addend; backward, each byte
// from the second-last down to the first becomes the new next byte plus itself
// plus addend.
void run_sums_forward(unsigned char* block, int n, int addend);
void run_sums_backward(unsigned char* block, int n, int addend);

// The named mixer steps. Each one is a chained pass over the block (64-bit
// words, the tail as a short word) forward and then backward, so that after a
// call every byte depends on every byte; they differ in how the running state
// absorbs a word and in their constants, so that copies mixed by different
// steps come out unrelated.
bool permrot(unsigned char* block, int n);                 // byte permutation and rotations
bool addrot(unsigned char* block, int n);                  // additions and rotations
bool bytadd_a(unsigned char* block, int n, int addend, int rounds, int factor);  // the additive mixer
bool bytmult_a(unsigned char* block, int n, int addend, int rounds, int factor); // the multiplicative mixer
bool bytrot_a(unsigned char* block, int n, int addend, int rounds);              // the rotating mixer

// One round of the bytmix mixing over n bytes from source into a distinct
// destination; the source is left unchanged. False when n < 2 (the destination
// then holds the unmixed copy) or when a mixer step fails.
bool bytmix_1(int n, const unsigned char* source, unsigned char* destination);

// bytmix_1 rounds times (at least once) over n bytes in place, through a
// second buffer. False when memory runs out or n < 2.
bool bytmix_rounds(unsigned char* block, int n, int rounds);

// The n source bytes repeated cyclically to max(n, m) bytes, bytmix_1 over all
// of them, the first m bytes kept: a new std::malloc buffer of m bytes that the
// caller frees (wiping it first when it holds key material); null after
// "error in bytmixmalloc" when the mix fails or memory runs out.
unsigned char* bytmixmalloc_1(int n, const unsigned char* source, int m);

// Keyed bytmix: key material K of n bytes (the key followed by
// (i mod 256) XOR key[i mod key length] when the key is shorter than n, else
// bytmixmalloc_1(key length, key, n)), then destination := bytmix_1(K XOR block).
// Block and key are left unchanged. On failure "warning, something wrong in
// kbytmixx" is shown.
bool k_bytmixx_1(int n, const unsigned char* block, unsigned char* destination, int keylen,
                 const unsigned char* key);

// Forms the n bytes of key material that k_bytmixx_1 and k_develop_b XOR into
// their block. False when memory runs out or the key is empty.
bool keyed_material(int n, int keylen, const unsigned char* key, unsigned char* out);
