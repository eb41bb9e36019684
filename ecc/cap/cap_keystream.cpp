// The NADA-cap keystream: 512-byte blocks, each the counter developed with the key.
#include "ecc/cap/nada_cap.h"

#include "core/mixing/keyed_develop.h"
#include "core/messages.h"
#include "core/translate.h"

#include <algorithm>
#include <cstring>

// used_ starts at the block's end, meaning that no byte is ready, so the first request develops a
// block.
cap_keystream::cap_keystream(const longnumber& key, const longnumber& counter)
    : key_(cap_key_bytes), counter_(cap_primer_bytes), block_(cap_primer_bytes),
      used_(cap_primer_bytes)
{
    std::memcpy(key_.data(), key.digits, std::min<size_t>(key.capacity, cap_key_bytes));
    std::memcpy(counter_.data(), counter.digits, std::min<size_t>(counter.capacity, cap_primer_bytes));
}

// Block j = counter + 1 + j developed with the key (work buffer counter | key,
// the 512 bytes from offset 256 kept).
bool cap_keystream::next_block()
{
    // Adds one with carry, byte 0 being the lowest: FF 00 becomes 00 01, and all FF wraps to zero.
    // Stepping before developing makes block 0 use counter + 1.
    for (size_t i = 0; i < counter_.size(); ++i) {
        if (++counter_[i] != 0)
            break;
    }
    // The development overwrites its buffer, so it gets a copy and counter_ stays intact for the
    // next step.
    std::memcpy(block_.data(), counter_.data(), block_.size());
    if (!k_develop_f4_memblo((int)block_.size(), block_.data(), 0, nullptr, (int)key_.size(),
                             key_.data(), 2, 13, nullptr)) {
        // used_ stays at the block's end here, so bytes of a failed block are not handed out.
        throwmsg(translated("Alert, keydevelop failed for cap!"), 5);
        return false;
    }
    used_ = 0;
    return true;
}

bool cap_keystream::start()
{
    return used_ < block_.size() || next_block();
}

bool cap_keystream::next(unsigned char& byte)
{
    if (used_ == block_.size() && !next_block())
        return false;
    byte = block_[used_++];
    return true;
}

bool cap_keystream::apply(unsigned char* bytes, size_t n)
{
    size_t done = 0;
    while (done < n) {
        if (used_ == block_.size() && !next_block())
            return false;
        // Takes no more than the current block still holds. With used_ = 500 and n = 600 the
        // rounds take 12, 512 and 76 bytes.
        const size_t take = std::min(n - done, block_.size() - used_);
        for (size_t i = 0; i < take; ++i)
            bytes[done + i] ^= block_[used_ + i];
        used_ += take;
        done += take;
    }
    return true;
}
