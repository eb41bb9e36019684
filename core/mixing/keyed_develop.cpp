#include "core/mixing/keyed_develop.h"
#include "core/mixing/develop.h"
#include "core/mixing/feistel.h"
#include "core/messages.h"
#include "core/mixing/mixers.h"
#include "core/mixing/mixing_scratch.h"
#include "core/translate.h"

#include <climits>
#include <cstring>

namespace {

bool power_of_two(long long x)
{
    return x > 0 && (x & (x - 1)) == 0;
}

// The work buffer of the keyed functions: W = data XOR key (cyclic; the data
// alone without a key) ‖ extra, developed by develop(W, datalen, extralen),
// then data := W[extralen/2 .. extralen/2 + datalen) whether or not the
// develop succeeded. W is scratch block 0 when one is given and large enough.
// Returns -1 when W cannot be had (data unchanged), else the develop's result.
template <class Develop>
int through_window(int datalen, unsigned char* data, int keylen, const unsigned char* key, int extralen,
                   const unsigned char* extra, memblo* scratch, Develop develop)
{
    if (!extra || extralen < 1)
        extralen = 0;
    const long long total = static_cast<long long>(datalen) + extralen;
    if (!data || datalen < 1 || total > INT_MAX)
        return -1;
    const size_t n = static_cast<size_t>(datalen);
    const bool use_scratch = scratch && scratch->valid && scratch->count >= 1 &&
                             scratch->size >= static_cast<uint64_t>(total);
    work_area own(use_scratch ? 0 : static_cast<size_t>(total));
    unsigned char* w = use_scratch ? scratch->block(0) : own.get();
    if (!w)
        return -1;
    if (key && keylen >= 1) {
        fill_cyclic(w, n, key, static_cast<size_t>(keylen));
        xor_into(w, data, n);
    } else {
        std::memcpy(w, data, n);
    }
    if (extralen)
        std::memcpy(w + n, extra, static_cast<size_t>(extralen));
    const bool ok = develop(w, datalen, extralen);
    std::memcpy(data, w + extralen / 2, n);
    return ok ? 1 : 0;
}

// W developed by algorithm number; scratch serves number 6.
bool develop_by_number(unsigned char* w, int datalen, int extralen, int rounds, unsigned algo,
                       memblo* scratch)
{
    const int total = datalen + extralen;
    // Numbers 4 to 6 develop two windows when the total is not a power of two
    // while the data length is one and the extra bytes are fewer than the data.
    auto windows = [&](auto develop) {
        if (!power_of_two(total) && power_of_two(datalen) && extralen < datalen)
            return develop(w, datalen) && develop(w + extralen, datalen);
        return develop(w, total);
    };
    switch (algo) {
    case 0: return develop_e(w, datalen, rounds);
    case 1: return develop_x2(w, datalen, rounds, 5);
    case 2: return develop_x(w, datalen, rounds, 2);
    case 3: return develop_x(w, datalen, rounds, 5);
    case 4: return windows([&](unsigned char* b, int n) { return develop_o(b, n, rounds, 2, 0); });
    case 5: return windows([&](unsigned char* b, int n) { return develop_o(b, n, rounds, 5, 2); });
    case 6: return windows([&](unsigned char* b, int n) { return develop_l_memblo(b, n, rounds, scratch); });
    case 7: return develop_l(w, total, rounds, 2, 1, 1);
    case 8: return develop_l(w, total, rounds, 3, 1, 1);
    case 9:
    case 12: return develop_ln(w, total, rounds, 3, 1, 1);
    case 10: return develop_ln2_mt(w, total, rounds, 4, 1, 1);
    case 11: return develop_ln2(w, total, rounds, 2, 1, 1);
    case 13: return develop_ln2(w, total, rounds, 4, 1, 1);
    case 14: return develop_ln2_mt(w, total, rounds, 2, 1, 1);
    case 15: return dev_flight(w, total);
    case 16: return dev_flightx(w, total, 1, 1.5); // the addend of number 16 is 1
    default: return false;
    }
}

bool k_develop(int datalen, unsigned char* data, int keylen, const unsigned char* key, int extralen,
               const unsigned char* extra, int rounds, unsigned algo, memblo* scratch)
{
    if (algo > 16) {
        newsbox(translated("unknown algorithm in k_develop_f4"));
        return false;
    }
    // Block 0 holds W; number 6 needs block 1 as well, which develop_l_memblo checks.
    const int r = through_window(datalen, data, keylen, key, extralen, extra, scratch,
                                 [&](unsigned char* w, int n, int e) {
                                     return develop_by_number(w, n, e, rounds, algo, scratch);
                                 });
    if (r != 1)
        newsbox(translated("error in applying oneway-fn in k_develop_f4"));
    return r == 1;
}

} // namespace

bool k_develop_f4(int datalen, unsigned char* data, int keylen, const unsigned char* key, int extralen,
                  const unsigned char* extra, int rounds, unsigned algo)
{
    return k_develop(datalen, data, keylen, key, extralen, extra, rounds, algo, nullptr);
}

bool k_develop_f4_memblo(int datalen, unsigned char* data, int keylen, const unsigned char* key,
                         int extralen, const unsigned char* extra, int rounds, unsigned algo,
                         memblo* scratch)
{
    return k_develop(datalen, data, keylen, key, extralen, extra, rounds, algo, scratch);
}

wxThread::ExitCode kdev_thr::Entry()
{
    const bool ok = k_develop_f4(datalen, data, keylen, key, extralen, extra, param, algo);
    if (result)
        *result = ok;
    return static_cast<ExitCode>(nullptr);
}

// ---- the Feistel round function

bool roundfun(int half, unsigned char* x, int keylen, const unsigned char* key, int r, int extralen,
              const unsigned char* extra, unsigned algo)
{
    // The Feistel extra block is the XOR key of the one-way function, the
    // Feistel key its appended bytes.
    switch (algo) {
    case 0: case 1: case 2: case 3:
        // These develop the data bytes alone and would hand back appended key
        // bytes unchanged: the Feistel key is XORed into x instead.
        if (key && keylen >= 1)
            for (int i = 0; i < half; ++i)
                x[i] ^= key[i % keylen];
        return k_develop_f4(half, x, extralen, extra, 0, nullptr, r, algo);
    case 4: case 5: case 6: case 7: case 8: case 9:
    case 11: case 12: case 14: case 15: case 16:
        return k_develop_f4(half, x, extralen, extra, keylen, key, r, algo);
    case 10:
    case 13:
        // Number 13 gives the bytes of 10 on this thread: a round is far too
        // short to pay for the four threads that 10 starts.
        return k_develop_f4(half, x, extralen, extra, keylen, key, r, 13);
    case 17: return k_develop_f4(half, x, extralen, extra, keylen, key, r, 14); // "threefish" rounds as 14
    case 20: return k_develop_f4(half, x, extralen, extra, keylen, key, r, 9);
    case 18: // "Csqdjv_3_7": bytmix rounds over the same window
        return through_window(half, x, extralen, extra, keylen, key, nullptr,
                              [r](unsigned char* w, int n, int e) { return bytmix_rounds(w, n + e, r); }) == 1;
    case 19: // "Tolvas_3": develop_b over the same window
        return through_window(half, x, extralen, extra, keylen, key, nullptr,
                              [r](unsigned char* w, int n, int e) { return develop_b(w, n + e, r); }) == 1;
    default: return false;
    }
}
