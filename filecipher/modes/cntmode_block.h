#pragma once
// One block of the counter-mode ciphers: the IV block and the keystream
// blocks, below the whole-file ciphers and their worker threads.
#include "filecipher/modes/stream_common.h"
#include "filecipher/modes/stream_engine.h"

#include <cstddef>

// The IV block: forward, destination = dofeistel of the h source bytes with
// the key, 4 rounds, round parameter e, the number; backward the same with 4
// rounds back. With e below 1 a plain copy either way. False when the Feistel
// step fails (the destination is then not to be used).
bool cntmode_iv_block(iv_direction direction, int h, const unsigned char* key, int keylen, int e,
                      unsigned number, const unsigned char* source, unsigned char* destination);

// One keystream block: the counter's low h bytes followed by the key bytes,
// developed by k_develop_f4 with parameter r and the number; destination gets
// the h bytes from keylen / 2 on. Number 10 is computed as 13 (the same bytes
// without threads of its own). False when the development fails.
bool cntmode_keystream(const stream_counter& counter, int h, const unsigned char* key, int keylen,
                       int r, unsigned number, unsigned char* destination);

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
