#include "filecipher/keystream_blocks.h"
#include "filecipher/cntmode.h"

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
    for (size_t b = 0; b < blocks; ++b)
        threefish_keystream(key_, counter_, out + b * size_t(threefish_block));
    return true;
}

bool chimera_blocks::make(size_t blocks, unsigned char* out)
{
    for (size_t b = 0; b < blocks; ++b)
        if (!chimera_keystream(*keys_.k1.get(), keys_.k2.data(), c1_, c2_, out + b * size_t(chimera_block)))
            return false;
    return true;
}
