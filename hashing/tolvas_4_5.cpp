// "Tolvas_4" and "Tolvas_5": D2 on the first block, then
// H_k = D_r(M_k XOR H_k-1)[B/2 .. B) || H_k-1[0 .. B/2) through k_develop_f4.
#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "core/files/file_reader.h"
#include "core/mixing/keyed_develop.h"
#include "core/mixing/mixers.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/translate.h"
#include "hashing/hash_common.h"
#include "hashing/own_hashes.h"

#include <optional>
#include <vector>

namespace {

// Passed by reference through the shared code, so that the two hashes differ only in the mixing
// function, the messages and the progress box.
struct tolvas_variant {
    unsigned algorithm;   // the k_develop_f4 number: 0 Tolvas_4, 1 Tolvas_5
    const char* name;     // for the error texts
};

// Used for the first block only; later blocks go through k_develop_f4, which gets the same
// algorithm number and must stay in step with this choice.
bool develop_d(const tolvas_variant& v, unsigned char* block, int n, int rounds)
{
    return v.algorithm == 1 ? develop_x2(block, n, rounds, 5) : develop_e(block, n, rounds);
}

void news(const wxString& text)
{
    newsbox(translated(text));
}

bool hash_tolvas(const tolvas_variant& v, longnumber& out, const wxString& file_name, uint32_t length,
                 bool verbose, uint32_t offset)
{
    // Two bytes is the smallest block that has a byte in each half for the chaining step.
    if (length < 2)
        return false;
    file_stream in;
    uint64_t remaining = 0;
    if (!body_ready(open_body(in, file_name, offset, remaining), out, verbose, true))
        return false;
    // Blocks after the first are read at full length, so an odd remainder has to sit in the first
    // block, whose size is first_len.
    const block_split split = split_blocks(remaining, length);
    const int n = static_cast<int>(length);
    std::vector<unsigned char> block(length), chain(length);
    std::optional<progress_box> progress;
    if (verbose && v.algorithm == 1)
        progress.emplace(translated("Hashing Progress"), translated("Hashing time is the bottleneck :-)"));
    // The number in the message names the step: 1 for a lone block, 2 for the first of several, 3
    // for a chained one. It returns false so that callers can return its result directly.
    auto fail_develop = [&](int which) {
        if (verbose)
            news(wxString::Format("Unknown Error %d in Hashing %s", which, v.name));
        return false;
    };
    auto read_fully = [&](uint32_t count) {
        if (in.read(block.data(), count) == count)
            return true;
        news("Error reading File 8-O");
        return false;
    };

    // A lone block has nothing to chain with, so it gets three passes of two rounds instead. The
    // warning appears whether or not verbose is set.
    if (split.blocks == 1) {
        const wxString warning = translated("warning!!\n File is too small!!\npadding necessary");
        if (v.algorithm == 1)
            newsbox(warning);
        else
            throwmsg(warning, 3);
        if (!read_fully(split.first_len))
            return false;
        // Padding must come before the mixing, which works on all n bytes and not just on the
        // first_len bytes read.
        index_pad(block.data(), split.first_len, length);
        for (int i = 0; i < 3; ++i)
            if (!develop_d(v, block.data(), n, 2))
                return fail_develop(1);
    } else {
        if (!read_fully(split.first_len))
            return false;
        index_pad(block.data(), split.first_len, length);
        if (!develop_d(v, block.data(), n, 2))
            return fail_develop(2);
        // chain holds H_k-1; its first value is the mixed first block.
        chain = block;
        int shown = 0;
        for (uint64_t k = 1; k < split.blocks; ++k) {
            if (progress) {
                // The loop body runs only with two or more blocks, so the divisor is at least 1.
                // Five blocks show 25, 50, 75 and 100.
                const int value = static_cast<int>(100 * k / (split.blocks - 1));
                if (value > shown)
                    progress->update(shown = value);
            }
            if (!read_fully(length))
                return false;
            // The last block gets a third round: with 4 blocks, k = 1 and 2 use 2 rounds and k = 3
            // uses 3. With 2 blocks the only chained one gets 3.
            const int rounds = k + 1 == split.blocks ? 3 : 2;
            // chain goes in twice because the formula uses H_k-1 both in the XOR and as the source
            // of the new upper half. The result comes back in block.
            if (!k_develop_f4(n, block.data(), n, chain.data(), n, chain.data(), rounds, v.algorithm))
                return fail_develop(3);
            // The next read overwrites block, so the result has to be kept here first.
            chain = block;
        }
    }
    in.close();
    return set_hash_value(out, block.data(), length);
}

} // namespace

bool hash_file_tolvas_5(longnumber& out, const wxString& file_name, uint32_t length, bool verbose,
                        uint32_t offset)
{
    return hash_tolvas({1, "Tolvas_5"}, out, file_name, length, verbose, offset);
}

bool hash_file_tolvas_4(longnumber& out, const wxString& file_name, uint32_t length, bool verbose,
                        uint32_t offset)
{
    return hash_tolvas({0, "Tolvas_4"}, out, file_name, length, verbose, offset);
}
