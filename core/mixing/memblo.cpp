/*
 * Allocates a pointer table and then its blocks, undoing everything at the first failure, so that
 * a set ends up complete or empty and valid tells which.
 */
#include "core/mixing/memblo.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"

#include <cstdlib>

memblo::memblo(uint32_t block_size, int n)
    : size(block_size), count(n > 0 ? n : 0)
{
    // At least one slot is requested, because calloc of zero bytes may return null, which would
    // look like a failure.
    blocks = static_cast<unsigned char**>(std::calloc(count > 0 ? count : 1, sizeof(unsigned char*)));
    if (!blocks) {
        newsbox(translated("memblo assignement failed(1)"));
        count = 0;
        return;
    }
    for (int i = 0; i < count; ++i) {
        blocks[i] = static_cast<unsigned char*>(secure_alloc(size));
        if (!blocks[i]) {
            newsbox(translated("memblo assignement failed(2)"));
            release();
            return;
        }
    }
    valid = 1;
}

void memblo::release()
{
    if (blocks) {
        for (int i = 0; i < count; ++i)
            secure_free(blocks[i], size);
        std::free(blocks);
    }
    blocks = nullptr;
    count = 0;
    valid = 0;
}

memblo::~memblo()
{
    release();
}
