#pragma once
// The keystream sources of the stream ciphers on the calling thread, block by
// block; the whole-file and the appended ciphers run the same ones.
#include "filecipher/chimera.h"
#include "filecipher/stream_engine.h"
#include "filecipher/threefish_file.h"

#include <cstddef>

// Counter-mode blocks (cntmode_keystream), the counter advanced after each.
class cntmode_blocks : public keystream_sync {
public:
    cntmode_blocks(stream_counter& counter, int h, const unsigned char* key, int keylen, int r,
                   unsigned number)
        : counter_(counter), h_(h), key_(key), keylen_(keylen), r_(r), number_(number)
    {
    }

protected:
    bool make(size_t blocks, unsigned char* out) override;

private:
    stream_counter& counter_;
    int h_;
    const unsigned char* key_;
    int keylen_;
    int r_;
    unsigned number_;
};

class threefish_blocks : public keystream_sync {
public:
    threefish_blocks(const threefish_key& key, stream_counter& counter) : key_(key), counter_(counter) {}

protected:
    bool make(size_t blocks, unsigned char* out) override;

private:
    const threefish_key& key_;
    stream_counter& counter_;
};

class chimera_blocks : public keystream_sync {
public:
    chimera_blocks(const chimera_keyset& keys, stream_counter& c1, stream_counter& c2)
        : keys_(keys), c1_(c1), c2_(c2)
    {
    }

protected:
    bool make(size_t blocks, unsigned char* out) override;

private:
    const chimera_keyset& keys_;
    stream_counter& c1_;
    stream_counter& c2_;
};
