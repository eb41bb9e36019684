#include "filecipher/keystream_blocks.h"
#include "filecipher/cntmode.h"

#include <cstring>

bool cntmode_blocks::make(size_t blocks, unsigned char* out)
{
    for (size_t b = 0; b < blocks; ++b) {
        if (!cntmode_keystream(counter_, h_, key_, keylen_, r_, number_, out + b * size_t(h_)))
            return false;
        counter_.increment();
    }
    return true;
}

bool threefish_blocks::make(size_t blocks, unsigned char* out)
{
    // The counter values first, then all of them enciphered in place in one
    // call, which runs several blocks side by side: the bytes of
    // threefish_keystream block by block.
    const size_t tb = size_t(threefish_block);
    for (size_t b = 0; b < blocks; ++b) {
        std::memcpy(out + b * tb, counter_.bytes(), tb);
        counter_.increment();
    }
    threefish_encrypt_1024_blocks(&key_, out, out, blocks);
    return true;
}

bool chimera_blocks::make(size_t blocks, unsigned char* out)
{
    for (size_t b = 0; b < blocks; ++b)
        if (!chimera_keystream(*keys_.k1.get(), keys_.k2.data(), c1_, c2_, out + b * size_t(chimera_block)))
            return false;
    return true;
}
