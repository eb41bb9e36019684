/*
 * Hashes a stream in blocks of b bytes, with t from 2 to 14 choosing the mixing functions.
 * hash_develop_family checks the arguments and the memory, then family_run::run pads the first
 * block, salts it if there are keys, develops it and chains the later blocks onto it. Up to t = 11
 * the value is the last developed block in blk_; from t = 12 it is the chain in chn_, and long
 * inputs then share the work with a worker thread. The stream is read in order and by the calling
 * thread alone, and a finished run closes it.
 */
#include "hashing/develop_family.h"

#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "core/files/file_reader.h"
#include "core/mixing/keyed_develop.h"
#include "core/mixing/mixers.h"
#include "core/mixing/memblo.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "hashing/hash_common.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct member_texts {
    const char* round_one;   // a first-block round fails, the file being one block
    const char* round_many;  // the same, first of several blocks
    // Counts only for the first of several blocks; run passes false for a file of one block.
    bool many_always;        // shown whatever show says
};

// Indexed by t - 2.
const member_texts plain_texts[13] = {
    {"Err1 in get_lonu_hash_.._x(2)", "Err1 in get_lonu_hash_.._x(2)", false},
    {"Err2 in get_lonu_hash_.._x(5)", "Err2 in get_lonu_hash_.._x(5)", false},
    {"Err2 in get_lonu_hash_.._o(2)", "Err2 in get_lonu_hash_.._o(2)", false},
    {"Err2 in get_lonu_hash_.._o(5)", "Err2 in get_lonu_hash_.._o(5)", false},
    {"Err2 in get_lonu_hash_.._lean", "Err2 in get_lonu_hash_.._lean", false},
    {"Err2 in get_lonu_hash_.._lean_x", "Err2 in get_lonu_hash_.._lean_x", true},
    {"Err2 in get_lonu_hash_.._lean_x3", "Err2 in get_lonu_hash_.._lean_x3", false},
    {"Err2 in get_lonu_hash_.._c//lc", "Err2 in get_lonu_hash_.._c//lc", false},
    {"Err2 in get_lonu_hash_.._d//ld", "Err2 in get_lonu_hash_.._d//ld", false},
    {"Err2 in get_lonu_hash_.._lean_b", "Err2 in get_lonu_hash_.._lean_lb", false},
    {"Err2 in get_lonu_hash_.._c//lc", "Err2 in get_lonu_hash_.._c//lc", false},
    {"Err2 in get_lonu_hash_.._d//ld", "Err2 in get_lonu_hash_.._d//ld", false},
    {"Err2 in get_lonu_hash_.._lean_b", "Err2 in get_lonu_hash_.._lean_lb", false},
};

// The members whose value is the chain develop the blocks' own copies a
// batch ahead on a worker from this many bytes on (below, starting the
// workers costs more than they save), in batches of this many bytes.
constexpr uint64_t threaded_floor = uint64_t(256) << 10;
constexpr uint64_t batch_bytes = uint64_t(128) << 10;

// For these members blocks act as keys on chn_, and run returns chn_. For the others chn_ is the
// key and the block carries the result.
bool value_in_chain(int t)
{
    return t >= 12;
}

// From t = 7 on, the first rounds also mix in the padding count and a copy of the first block,
// which run must put into chn_ beforehand.
bool salted(int t)
{
    return t >= 7;
}

// x ^= rev(y) over n bytes.
void xor_reversed(unsigned char* x, const unsigned char* y, int n)
{
    // x and y must be different buffers, or bytes already changed would be read again. With x =
    // {1, 2} and y = {4, 8} the result is {1 ^ 8, 2 ^ 4} = {9, 6}.
    for (int i = 0; i < n; ++i)
        x[i] ^= y[n - 1 - i];
}

// Serves one hash: run consumes and closes the stream. The stream, the scratch blocks and the keys
// are held by reference or pointer and must outlive the object.
class family_run {
public:
    family_run(file_stream& in, int b, int t, bool show, const family_keys* keys, memblo& scratch)
        : in_(in), b_(b), t_(t), show_(show), keys_(keys), scratch_(scratch),
          blk_(static_cast<size_t>(b)), chn_(static_cast<size_t>(b)), spr_(static_cast<size_t>(b))
    {
    }

    // To be asked before run, which uses all three buffers without looking at their sizes again.
    bool allocated() const { return blk_.size() == size_t(b_) && chn_.size() == size_t(b_) && spr_.size() == size_t(b_); }

    bool run(uint64_t remaining, bool unknown_name, longnumber& out);

private:
    void say(const char* text, bool always = false)
    {
        if (show_ || always)
            newsbox(translated(text));
    }
    bool read_block(uint32_t n)
    {
        if (in_.read(blk_.data(), n) == n)
            return true;
        // A short block means the file changed under us or could not be read.
        newsbox(translated("Error reading File 8-O"));
        return false;
    }
    // Changes all b_ bytes of blk_ in place, so the block must be padded before the first call.
    bool salt_with(const longnumber& salt)
    {
        return co_develop_ln2(blk_.data(), b_, salt.digits, static_cast<int>(salt.capacity), 2, 3, 1);
    }
    bool first_round(bool one_block);
    bool chain_step(int rounds);
    // The members whose value is the chain (t >= 12) develop each block by
    // its own copies first, then key the chain with it: the first step needs
    // no chain, so blocks can have it ahead of the chain on another thread.
    bool own_copies(unsigned char* block, int rounds, unsigned char* spare) const
    {
        // The untouched block is kept because developing overwrites it, and its reverse is XORed
        // in afterwards. The method reads just b_ and t_ from the object, so two threads may run
        // it together as long as each has its own block and its own spare.
        std::copy_n(block, b_, spare);
        if (!develop_ln2_mt(block, b_, rounds, t_ == 12 ? 3 : t_ == 13 ? 4 : 2, 1, 1))
            return false;
        xor_reversed(block, spare, b_);
        return true;
    }
    const char* own_copies_text() const
    {
        return t_ == 14 ? "Unknown Error 3c in Hashing Tolvas_b"
               : keys_  ? "Unknown Error 3a in Hashing Tolvas_c"
                        : "Unknown Error 3a in Hashing Tolvas_c//d";
    }
    // Must be called in block order, since each call changes the chain that the next one starts
    // from.
    bool chain_own(const unsigned char* developed, int rounds)
    {
        if (k_develop_f4(b_, chn_.data(), 0, nullptr, b_, developed, rounds, unsigned(t_)))
            return true;
        say(t_ == 14 ? "Unknown Error 3d in Hashing Tolvas_b"
            : keys_  ? "Unknown Error 3b in Hashing Tolvas_d"
                     : "Unknown Error 3b in Hashing Tolvas_c//d");
        return false;
    }
    bool chain_blocks(const block_split& split, std::optional<progress_box>& progress);
    bool chain_blocks_threaded(const block_split& split, std::optional<progress_box>& progress);
    void show_progress(std::optional<progress_box>& progress, uint64_t k, uint64_t blocks, int& shown)
    {
        if (!progress)
            return;
        // Block 3 of 5 gives 100 * 2 / 4 = 50. Callers have at least two blocks, so the divisor is
        // not zero, and the box is updated only when the whole percentage grows.
        const int value = static_cast<int>(100 * (k - 1) / (blocks - 1));
        if (value > shown)
            progress->update(shown = value);
    }

    file_stream& in_;
    const int b_;
    const int t_;
    const bool show_;
    const family_keys* keys_;
    memblo& scratch_;
    // The block at work, the chain, and the calling thread's spare for own_copies.
    secure_bytes blk_, chn_, spr_;
    // The padding count, lowest byte first; run fills it before any first round.
    unsigned char p4_[4] = {};
};

// One of the three rounds over the first block. Members up to 6 are done after a single call. The
// others mix in p4_, XOR the reversed copy from chn_ and develop once more; chn_ stays unchanged,
// so each round brings in the same original block.
bool family_run::first_round(bool one_block)
{
    unsigned char* b = blk_.data();
    const int n = b_;
    switch (t_) {
    case 2: return develop_x(b, n, 2, 2);
    case 3: return develop_x(b, n, 2, 5);
    case 4: return develop_o(b, n, 2, 2, 0);
    case 5: return develop_o(b, n, 2, 5, 2);
    case 6: return develop_l_simple(b, n, 2);
    default: break;
    }
    bool ok;
    switch (t_) {
    case 7: ok = co_develop_l_simple(b, n, p4_, 4, 2); break;
    case 8: ok = co_develop_l(b, n, p4_, 4, 3, 3, 1); break;
    case 9:
    case 12:
        ok = one_block ? co_develop_ln2(b, n, p4_, 4, 3, 3, 1) : co_develop_l(b, n, p4_, 4, 3, 3, 1);
        break;
    case 10:
    case 13: ok = co_develop_ln2(b, n, p4_, 4, 3, 4, 1); break;
    default: ok = co_develop_ln2(b, n, p4_, 4, 3, 2, 1); break;
    }
    if (!ok)
        return false;
    xor_reversed(b, chn_.data(), n);
    if (t_ == 11 || t_ == 14)
        return develop_ln2_mt(b, n, 1, 2, 1, 1);
    return develop_l_simple(b, n, one_block ? 1 : 2);
}

// Takes the block in blk_ into the chain. Up to t = 11 the chain keys the block, and the result is
// then copied to chn_, so both buffers agree after each step. From t = 12 the developed block keys
// the chain, and blk_ is only a working copy.
bool family_run::chain_step(int r)
{
    unsigned char* blk = blk_.data();
    unsigned char* chn = chn_.data();
    const int n = b_;
    if (t_ <= 5) {
        if (!k_develop_f4(n, blk, n, chn, n, chn, r, unsigned(t_))) {
            say("Unknown Error 3 in Hashing Tolvas_(x/o)5");
            return false;
        }
    } else if (t_ == 6) {
        if (!k_develop_f4_memblo(n, blk, n, chn, 0, nullptr, r, 6, &scratch_)) {
            say("Unknown Error 3 in Hashing Tolvas_l", true);
            return false;
        }
    } else if (t_ <= 11) {
        static const char* const k_texts[] = {"Unknown Error 3 in Hashing Tolvas_lx",
                                              "Unknown Error 3 in Hashing Tolvas_(lx3/lc/ld)",
                                              "Unknown Error 3 in Hashing Tolvas_(lx3/lc/ld)",
                                              "Unknown Error 3 in Hashing Tolvas_(lx3/lc/ld)",
                                              "Unknown Error 3 in Hashing Tolvas_(lb)"};
        static const char* const d_texts[] = {"Unknown Error 3 in Hashing Tolvas_lx",
                                              "Unknown Error 3 in Hashing Tolvas_(lx/lc/ld)",
                                              "Unknown Error 3 in Hashing Tolvas_(lx/lc/ld)",
                                              "Unknown Error 3 in Hashing Tolvas_(lx/lc/ld)",
                                              "Unknown Error 3 in Hashing Tolvas_(lb)"};
        if (!k_develop_f4(n, blk, 0, nullptr, n, chn, r, unsigned(t_))) {
            // t runs from 7 to 11 here, so the index runs from 0 to 4.
            say(k_texts[t_ - 7]);
            return false;
        }
        // This needs the chain of the previous block, which is why chn_ is replaced only at the
        // end of the step.
        xor_reversed(blk, chn, n);
        const bool ok = t_ == 11 ? develop_ln2_mt(blk, n, 2, 1, 1, 1) : develop_l_simple(blk, n, t_ == 7 ? 1 : 2);
        if (!ok) {
            say(d_texts[t_ - 7]);
            return false;
        }
    } else {
        if (!own_copies(blk, r, spr_.data())) {
            say(own_copies_text());
            return false;
        }
        return chain_own(blk, r);
    }
    std::copy_n(blk, n, chn);
    return true;
}

// Blocks 2 ... n into the chain.
bool family_run::chain_blocks(const block_split& split, std::optional<progress_box>& progress)
{
    // The first block does not count, as it is already done. With b_ = 4096, 64 later blocks make
    // 262144 bytes and reach the floor, so a file of 65 blocks is the smallest to use the worker.
    if (value_in_chain(t_) && (split.blocks - 1) * uint64_t(b_) >= threaded_floor)
        return chain_blocks_threaded(split, progress);
    int shown = 0;
    for (uint64_t k = 2; k <= split.blocks; ++k) {
        show_progress(progress, k, split.blocks, shown);
        if (!read_block(uint32_t(b_)) || !chain_step(k == split.blocks ? 3 : 2))
            return false;
    }
    return true;
}

// The same bytes with the blocks' own copies one batch ahead on a worker:
// while the calling thread keys the chain with the blocks of one batch, the
// worker develops the next, which the calling thread has read before; a
// batch the worker has not finished when the chain needs it, the calling
// thread finishes beside it, block by block. Every worker is joined before
// the chain touches the batch it works on, and before return.
bool family_run::chain_blocks_threaded(const block_split& split, std::optional<progress_box>& progress)
{
    // With b_ = 4096 a batch has 131072 / 4096 = 32 blocks. A block larger than batch_bytes would
    // give 0, so at least one is taken.
    const uint64_t per_batch = std::max<uint64_t>(1, batch_bytes / uint64_t(b_));
    const size_t batch_size = size_t(per_batch) * size_t(b_);
    secure_bytes batches[2] = {secure_bytes(batch_size), secure_bytes(batch_size)};
    // The worker's spare; the calling thread uses spr_, because a shared one would mix up their
    // blocks.
    secure_bytes spare{size_t(b_)};
    if (batches[0].size() != batch_size || batches[1].size() != batch_size || spare.size() != size_t(b_)) {
        newsbox(translated("Error: no memory for hashing"));
        return false;
    }
    // Blocks first ... first + count - 1 of a batch, the next one for a
    // thread to develop, and those whose development failed.
    struct batch {
        uint64_t first = 0, count = 0;
        std::atomic<uint64_t> next{0};
        // Bytes rather than vector<bool>, whose packed bits two threads could not set side by side
        // without a data race.
        std::vector<unsigned char> failed;
    } at[2];
    const auto rounds = [&](uint64_t k) { return k == split.blocks ? 3 : 2; };
    const auto develop = [&](int i, unsigned char* scratch) {
        batch& x = at[i];
        // fetch_add gives each index to exactly one thread, so both can work on a batch without a
        // lock. next may end above count; read_batch sets it back to 0.
        for (uint64_t j; (j = x.next.fetch_add(1)) < x.count;)
            if (!own_copies(batches[i].data() + size_t(j) * size_t(b_), rounds(x.first + j), scratch))
                x.failed[size_t(j)] = 1;
    };
    const auto read_batch = [&](int i, uint64_t first) {
        batch& x = at[i];
        x.first = first;
        // With 70 blocks and 32 to a batch, the batches start at 2, 34 and 66, and the last takes
        // min(32, 71 - 66) = 5.
        x.count = std::min(per_batch, split.blocks + 1 - first);
        x.next = 0;
        x.failed.assign(size_t(x.count), 0);
        for (uint64_t j = 0; j < x.count; ++j)
            if (in_.read(batches[i].data() + size_t(j) * size_t(b_), uint32_t(b_)) != uint32_t(b_)) {
                newsbox(translated("Error reading File 8-O"));
                return false;
            }
        return true;
    };
    std::thread worker;
    const auto join = [&] {
        if (worker.joinable())
            worker.join();
    };
    // A worker on batch i; without one, this thread develops it all below.
    const auto start = [&](int i) {
        // If no thread can be started, worker stays unjoinable, join does nothing, and the calling
        // thread's own develop call handles the whole batch.
        try {
            worker = std::thread(develop, i, spare.data());
        } catch (const std::system_error&) {
        }
    };
    int shown = 0;
    bool ok;
    try {
        ok = read_batch(0, 2);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok)
        start(0);
    // i is the batch the chain needs now, i ^ 1 the one being prepared. Each pass reads the next
    // batch, completes this one, sends the worker to the next and then keys the chain. A count of
    // 0 ends the loop.
    for (int i = 0; ok && at[i].count > 0; i ^= 1) {
        const uint64_t next = at[i].first + at[i].count;
        const bool more = next <= split.blocks;
        // The worker may still be busy with batch i. An exception leaving the function now would
        // destroy a joinable std::thread and end the program, so running out of memory becomes a
        // plain failure.
        try {
            ok = !more || read_batch(i ^ 1, next);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (ok)
            develop(i, spr_.data());
        // develop returns once no index is left, but the worker may still hold its last block.
        // Only after the join are the batch and its failed marks complete. It also comes before
        // the break, as the worker uses local variables.
        join();
        if (!ok)
            break;
        if (more)
            start(i ^ 1);
        else
            at[i ^ 1].count = 0;
        // The chain takes the blocks strictly in file order, whichever thread developed them.
        // Failures are reported here too, so the worker itself shows no message.
        for (uint64_t j = 0; ok && j < at[i].count; ++j) {
            const uint64_t k = at[i].first + j;
            show_progress(progress, k, split.blocks, shown);
            if (at[i].failed[size_t(j)]) {
                say(own_copies_text());
                ok = false;
            } else {
                ok = chain_own(batches[i].data() + size_t(j) * size_t(b_), rounds(k));
            }
        }
    }
    // When chain_own fails, the worker may already be on the next batch, and the buffers must not
    // go away under it.
    join();
    return ok;
}

bool family_run::run(uint64_t remaining, bool unknown_name, longnumber& out)
{
    const block_split split = split_blocks(remaining, uint32_t(b_));
    // A count of 300 becomes the bytes 44, 1, 0, 0, since 300 = 1 * 256 + 44. The order is fixed
    // by the shifts and so is the same on every machine.
    for (int i = 0; i < 4; ++i)
        p4_[i] = static_cast<unsigned char>(split.pad_count >> (8 * i));

    std::optional<progress_box> progress;
    if (show_)
        progress.emplace(translated("Hashing Progress"), translated("Hashing time may be the bottleneck :-)"));
    if (unknown_name && show_)
        throwmsg(translated("Error, unknown hash\ndefaulting to Tolvas_lc"), 3);

    const bool one_block = split.blocks == 1;
    if (one_block)
        say("warning!!\n File is very small!!\npadding necessary");
    if (!read_block(split.first_len))
        return false;
    index_pad(blk_.data(), split.first_len, uint32_t(b_));
    if (keys_ && !salt_with(*keys_->key))
        return false;

    if (one_block && value_in_chain(t_)) {
        // The padded (and key-salted) block itself is the value.
        std::copy_n(blk_.data(), b_, chn_.data());
    } else {
        // Must come before the rounds, which change blk_ but need the block as it was.
        if (salted(t_))
            std::copy_n(blk_.data(), b_, chn_.data());
        for (int i = 0; i < 3; ++i) {
            if (!first_round(one_block)) {
                const member_texts& texts = plain_texts[t_ - 2];
                const bool keyed_x3 = keys_ && (t_ == 9 || t_ == 10 || t_ == 12 || t_ == 13);
                const char* text = keyed_x3 ? "Err2 in get_lonu_hash_.._lean_x3"
                                   : one_block ? texts.round_one
                                               : texts.round_many;
                say(text, !one_block && texts.many_always);
                return false;
            }
        }
        if (!one_block) {
            // The first chain is the developed block; it replaces the copy that the first rounds
            // used.
            std::copy_n(blk_.data(), b_, chn_.data());
            if (!chain_blocks(split, progress))
                return false;
        }
    }
    in_.close();
    // These members end with the chain and do not use the final key, which below is applied to
    // blk_ only.
    if (value_in_chain(t_))
        return set_hash_value(out, chn_.data(), uint32_t(b_));
    if (keys_ && !salt_with(*keys_->final))
        return false;
    return set_hash_value(out, blk_.data(), uint32_t(b_));
}

} // namespace

bool hash_develop_family(longnumber& out, file_stream& in, uint64_t remaining, int b, int t,
                         bool show, bool unknown_name, const family_keys* keys)
{
    // The limits on t keep the index t - 2 into plain_texts between 0 and 12.
    if (b < 2 || t < 2 || t > 14 || remaining == 0)
        return false;
    // The scratch blocks report their own failure; without them there is no hash.
    memblo scratch(uint32_t(b), 4);
    if (!scratch.valid)
        return false;
    family_run run(in, b, t, show, keys, scratch);
    if (!run.allocated()) {
        newsbox(translated("Error: no memory for hashing"));
        return false;
    }
    return run.run(remaining, unknown_name, out);
}
