/*
 * Runs a balanced Feistel network in the output buffer, in either direction. Each round feeds a
 * copy of one half to roundfun, XORs the result into the other half, then swaps two pointers. The
 * name-based entry point resolves the algorithm number first and passes everything else on.
 */
#include "core/mixing/feistel.h"
#include "core/mixing/algo_number.h"
#include "core/messages.h"
#include "core/mixing/mixing_scratch.h"
#include "core/translate.h"

#include <cstdint>
#include <cstring>
#include <utility>

bool dofeistel(int blocklen, int keylen, const unsigned char* in, unsigned char* out,
               const unsigned char* key, int rounds, int r, int extralen, const unsigned char* extra,
               unsigned algo)
{
    if (blocklen < 2 || !in || !out) {
        newsbox(translated("block too small"));
        return false;
    }
    if (blocklen % 2) {
        newsbox(translated("ERROR\nblocklen must be even!!!\n truncating!!"));
        --blocklen;
    }
    // The sign picks the direction: 200 is 0xC8, read as -56, so it deciphers with 56 rounds.
    const int count = static_cast<int8_t>(static_cast<uint8_t>(rounds & 0xff));
    if (count == 0)
        return true;
    const size_t half = static_cast<size_t>(blocklen / 2);
    work_area f(half);
    if (!f.ok()) {
        newsbox(translated("roundfun ERROR!"));
        return false;
    }
    std::memmove(out, in, 2 * half);
    // left and right name the current halves; a round swaps the names, not the bytes.
    unsigned char* left = out;
    unsigned char* right = out + half;
    const bool forward = count > 0;
    for (int i = 0; i < (forward ? count : -count); ++i) {
        // Forward (L, R) -> (R, L ^ F(R)); backward (A, B) -> (B ^ F(A), A).
        unsigned char* source = forward ? right : left;
        unsigned char* target = forward ? left : right;
        // roundfun overwrites its input, but this half must survive the round: the backward round
        // recomputes the same F from it, so F needs no inverse.
        std::memcpy(f.get(), source, half);
        if (!roundfun(static_cast<int>(half), f.get(), keylen, key, r, extralen, extra, algo)) {
            newsbox(translated("roundfun ERROR!"));
            return false;
        }
        xor_into(target, f.get(), half);
        std::swap(left, right);
    }
    // After an odd count, left points at out + half. Three rounds need this exchange, four do not;
    // without it, deciphering would start with the halves reversed.
    if (left != out) {
        // Bring the halves back into (left, right) order in the output.
        std::memcpy(f.get(), out, half);
        std::memmove(out, out + half, half);
        std::memcpy(out + half, f.get(), half);
    }
    return true;
}

bool dofeistel_named(int blocklen, int keylen, const unsigned char* in, unsigned char* out,
                     const unsigned char* key, int rounds, int r, int extralen,
                     const unsigned char* extra, const wxString& name)
{
    const unsigned algo = algo_number(name);
    // Stops before dofeistel, so out stays untouched.
    if (algo == unknown_algorithm)
        return false;
    return dofeistel(blocklen, keylen, in, out, key, rounds, r, extralen, extra, algo);
}
