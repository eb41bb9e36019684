#pragma once
// A set of equal-size scratch blocks for the one-way functions. The blocks can
// hold key-derived bytes, so they live in locked memory and are wiped on release.
#include <cstdint>

class memblo {
public:
    memblo(uint32_t block_size, int count);
    ~memblo();
    memblo(const memblo&) = delete;
    memblo& operator=(const memblo&) = delete;

    unsigned char* block(int i) const { return blocks[i]; }

    uint32_t size = 0;   // bytes per block
    int count = 0;       // number of blocks
    int valid = 0;       // 1 when every block was allocated
    unsigned char** blocks = nullptr;

private:
    void release();
};
