/*
 * Computes the IV block and the keystream blocks of counter mode. The IV goes through a Feistel
 * network in either direction, while a keystream block is developed in place from a copy of the
 * counter together with the key. make fills a run of adjacent h-byte blocks from one shared
 * counter, which moves on after each.
 */
#include "filecipher/modes/cntmode_block.h"
#include "core/mixing/feistel.h"
#include "core/mixing/keyed_develop.h"

#include <cstring>

bool cntmode_iv_block(iv_direction direction, int h, const unsigned char* key, int keylen, int e,
                      unsigned number, const unsigned char* source, unsigned char* destination)
{
    if (h < 1)
        return false;
    if (e < 1) {
        for (int i = 0; i < h; ++i)
            destination[i] = source[i];
        return true;
    }
    // The sign of the round count picks the direction.
    const int rounds = direction == iv_direction::forward ? 4 : -4;
    return dofeistel(h, keylen, source, destination, key, rounds, e, 0, nullptr, number);
}

bool cntmode_keystream(const stream_counter& counter, int h, const unsigned char* key, int keylen, int r,
                       unsigned number, unsigned char* destination)
{
    if (h < 1 || counter.size() < size_t(h))
        return false;
    std::memcpy(destination, counter.bytes(), size_t(h));
    // 10 and 13 give the same bytes; 13 starts no threads for every block.
    const unsigned algo = number == 10 ? 13 : number;
    return k_develop_f4(h, destination, 0, nullptr, keylen, key, r, algo);
}

bool cntmode_blocks::make(size_t blocks, unsigned char* out)
{
    for (size_t b = 0; b < blocks; ++b) {
        if (!cntmode_keystream(counter_, h_, key_, keylen_, r_, number_, out + b * size_t(h_)))
            return false;
        // Reached only on success, so after a failure the counter still holds the failed block's
        // value.
        counter_.increment();
    }
    return true;
}
