// "Csqdjv_3_7" and "Tolvas_3": one skeleton, two mixers.
#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "core/files/file_reader.h"
#include "core/mixing/keyed_develop.h"
#include "core/mixing/mixers.h"
#include "core/messages.h"
#include "core/translate.h"
#include "hashing/hash_common.h"
#include "hashing/own_hashes.h"

#include <utility>
#include <vector>

namespace {

// Csqdjv_3_7 writes each mix into a second buffer and swaps; Tolvas_3 mixes in place.
struct csqdjv_mixer {
    // Must be as long as the block, because the swap hands this buffer to the caller as its new
    // block.
    std::vector<unsigned char> other;
    explicit csqdjv_mixer(uint32_t n) : other(n) {}
    // Each swap brings the newest mix back into block, so the next pass reads it and the caller
    // finds the result there whether times is odd or even. The swap also moves the storage: a
    // pointer from block.data() taken before this call leads to the other buffer afterwards.
    bool unkeyed(std::vector<unsigned char>& block, int times)
    {
        bool ok = true;
        for (int i = 0; i < times && ok; ++i) {
            ok = bytmix_1(static_cast<int>(block.size()), block.data(), other.data());
            std::swap(block, other);
        }
        return ok;
    }
    // chain must be as long as block and stays the same through all rounds; only hash_blocks
    // replaces it, once the block is finished.
    bool keyed(std::vector<unsigned char>& block, const std::vector<unsigned char>& chain, int rounds)
    {
        bool ok = true;
        const int n = static_cast<int>(block.size());
        for (int i = 0; i < rounds && ok; ++i) {
            ok = k_bytmixx_1(n, block.data(), other.data(), n, chain.data());
            std::swap(block, other);
        }
        return ok;
    }
    // Passes over the first block when others follow; a file of one block gets 3 instead.
    static constexpr int first_block_times = 2;
    static void too_small() { newsbox(translated("warning!!\n File is too small!!\npadding necessary")); }
    static const char* error(int) { return "Unknown Error in Hashing"; }
};

struct tolvas_3_mixer {
    explicit tolvas_3_mixer(uint32_t) {}
    bool unkeyed(std::vector<unsigned char>& block, int times)
    {
        bool ok = true;
        for (int i = 0; i < times && ok; ++i)
            ok = develop_b(block.data(), static_cast<int>(block.size()), 2);
        return ok;
    }
    // The rounds are left to k_develop_b, where csqdjv_mixer loops itself.
    bool keyed(std::vector<unsigned char>& block, const std::vector<unsigned char>& chain, int rounds)
    {
        const int n = static_cast<int>(block.size());
        return k_develop_b(block.data(), n, chain.data(), n, rounds);
    }
    static constexpr int first_block_times = 1;
    static void too_small() { throwmsg(translated("warning!!\n File is too small!!\npadding necessary"), 3); }
    static const char* error(int which)
    {
        static const char* const texts[] = {"Unknown Error 1 in Hashing Tolvas_3",
                                            "Unknown Error 2 in Hashing Tolvas_3",
                                            "Unknown Error 3 in Hashing Tolvas_3"};
        // which runs from 1 to 3: 1 for the only block of a file, 2 for the first of several, 3
        // for a later one.
        return texts[which - 1];
    }
};

void news(const char* text)
{
    newsbox(translated(text));
}

// The first block is padded and mixed without a key, and its result becomes the chain; each later
// block is mixed with the chain as key and then replaces it, so the last chain depends on all
// blocks in their order. A Mixer supplies unkeyed, keyed, first_block_times, too_small and error,
// and must leave its result in block.
template <typename Mixer>
bool hash_blocks(longnumber& out, const wxString& file_name, uint32_t length, bool verbose,
                 uint32_t offset)
{
    if (length < 2)
        return false;
    file_stream in;
    uint64_t remaining = 0;
    if (!body_ready(open_body(in, file_name, offset, remaining), out, verbose, false))
        return false;
    const block_split split = split_blocks(remaining, length);
    std::vector<unsigned char> block(length), chain(length);
    Mixer mixer(length);
    auto fail_mix = [&](int which) {
        if (verbose)
            news(Mixer::error(which));
        return false;
    };
    // A block that arrives short means the file changed or could not be read.
    auto read_fully = [&](uint32_t n) {
        // The pointer is fetched anew at each read because the mixer may have swapped the storage.
        // The message appears even when verbose is off.
        if (in.read(block.data(), n) == n)
            return true;
        news("Error reading File 8-O");
        return false;
    };

    if (split.blocks == 1) {
        if (verbose)
            Mixer::too_small();
        if (!read_fully(split.first_len))
            return false;
        // Only the first block can be short, so padding happens here and later blocks are read at
        // full length.
        index_pad(block.data(), split.first_len, length);
        if (!mixer.unkeyed(block, 3))
            return fail_mix(1);
        chain = block;
    } else {
        if (!read_fully(split.first_len))
            return false;
        index_pad(block.data(), split.first_len, length);
        if (!mixer.unkeyed(block, Mixer::first_block_times))
            return fail_mix(2);
        chain = block;
        for (uint64_t k = 2; k <= split.blocks; ++k) {
            if (!read_fully(length))
                return false;
            // The last block gets a third round. With three blocks, block 2 has 2 rounds and block
            // 3 has 3.
            if (!mixer.keyed(block, chain, k == split.blocks ? 3 : 2))
                return fail_mix(3);
            chain = block;
        }
    }
    in.close();
    return set_hash_value(out, chain.data(), length);
}

} // namespace

bool hash_file_csqdjv_3_7(longnumber& out, const wxString& file_name, uint32_t length, bool verbose,
                          uint32_t offset)
{
    return hash_blocks<csqdjv_mixer>(out, file_name, length, verbose, offset);
}

bool hash_file_tolvas_3(longnumber& out, const wxString& file_name, uint32_t length, bool verbose,
                        uint32_t offset)
{
    return hash_blocks<tolvas_3_mixer>(out, file_name, length, verbose, offset);
}
