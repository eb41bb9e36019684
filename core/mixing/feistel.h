#pragma once
// The balanced Feistel construction over the keyed one-way function.
#include <wx/string.h>

// The round function F of an algorithm number, over half bytes of x in place:
//   4 ... 9, 11, 12, 14, 15, 16: k_develop_f4(half, x, extralen, extra, keylen,
//        key, r, the same number) (the extra block is the XOR key, the key the
//        appended bytes);
//   0 ... 3: k_develop_f4(half, x XOR key, extralen, extra, 0, none, r, the same
//        number) (these develop the data bytes alone, so the key is XORed in;
//        F then depends on key XOR extra only, and the same bytes passed as
//        both cancel: a caller keys these through one of the two);
//   10, 13: the same with number 13 (the bytes of 10, on the calling thread);
//        20: the same with number 9;
//   17: the same with number 14;
//   18: bytmix rounds over (x XOR extra) ‖ key;  19: develop_b over (x XOR extra) ‖ key
//        (both keep the half bytes from keylen/2 on, as k_develop_f4 does).
// False for any other number or a failing develop (silently: dofeistel reports).
bool roundfun(int half, unsigned char* x, int keylen, const unsigned char* key, int r, int extralen,
              const unsigned char* extra, unsigned algo);

// Balanced Feistel network over blocklen bytes (halves of blocklen / 2 bytes)
// from in to out; in is not changed. Only the low byte of rounds counts, as a
// signed 8-bit value: above 0 enciphers with that many rounds, below 0
// deciphers with its magnitude, 0 leaves out untouched and gives true.
// Forward round (L, R) -> (R, L XOR F(R)), backward (A, B) -> (B XOR F(A), A),
// no final swap. blocklen < 2: "block too small", false. Odd blocklen:
// "ERROR\nblocklen must be even!!!\n truncating!!" and the last byte is left
// out (out's last byte is not written). A failing round: "roundfun ERROR!", false.
bool dofeistel(int blocklen, int keylen, const unsigned char* in, unsigned char* out,
               const unsigned char* key, int rounds, int r, int extralen, const unsigned char* extra,
               unsigned algo);

// dofeistel with the algorithm given by its cipher name (algo_number); a name
// whose number is above 1000 gives false at once and leaves out untouched.
bool dofeistel_named(int blocklen, int keylen, const unsigned char* in, unsigned char* out,
                     const unsigned char* key, int rounds, int r, int extralen,
                     const unsigned char* extra, const wxString& name);
