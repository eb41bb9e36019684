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
#include <optional>

namespace {

struct member_texts {
    const char* round_one;   // a first-block round fails, the file being one block
    const char* round_many;  // the same, first of several blocks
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

bool value_in_chain(int t)
{
    return t >= 12;
}

bool salted(int t)
{
    return t >= 7;
}

// x ^= rev(y) over n bytes.
void xor_reversed(unsigned char* x, const unsigned char* y, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] ^= y[n - 1 - i];
}

class family_run {
public:
    family_run(file_stream& in, int b, int t, bool show, const family_keys* keys, memblo& scratch)
        : in_(in), b_(b), t_(t), show_(show), keys_(keys), scratch_(scratch),
          blk_(static_cast<size_t>(b)), chn_(static_cast<size_t>(b)), spr_(static_cast<size_t>(b))
    {
    }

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
    bool salt_with(const longnumber& salt)
    {
        return co_develop_ln2(blk_.data(), b_, salt.digits, static_cast<int>(salt.capacity), 2, 3, 1);
    }
    bool first_round(bool one_block);
    bool chain_step(int rounds);

    file_stream& in_;
    const int b_;
    const int t_;
    const bool show_;
    const family_keys* keys_;
    memblo& scratch_;
    secure_bytes blk_, chn_, spr_;
    unsigned char p4_[4] = {};
};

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

bool family_run::chain_step(int r)
{
    unsigned char* blk = blk_.data();
    unsigned char* chn = chn_.data();
    const int n = b_;
    const bool keyed = keys_ != nullptr;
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
            say(k_texts[t_ - 7]);
            return false;
        }
        xor_reversed(blk, chn, n);
        const bool ok = t_ == 11 ? develop_ln2_mt(blk, n, 2, 1, 1, 1) : develop_l_simple(blk, n, t_ == 7 ? 1 : 2);
        if (!ok) {
            say(d_texts[t_ - 7]);
            return false;
        }
    } else {
        const int copies = t_ == 12 ? 3 : t_ == 13 ? 4 : 2;
        const char* mt_text = t_ == 14 ? "Unknown Error 3c in Hashing Tolvas_b"
                              : keyed  ? "Unknown Error 3a in Hashing Tolvas_c"
                                       : "Unknown Error 3a in Hashing Tolvas_c//d";
        const char* k_text = t_ == 14 ? "Unknown Error 3d in Hashing Tolvas_b"
                             : keyed  ? "Unknown Error 3b in Hashing Tolvas_d"
                                      : "Unknown Error 3b in Hashing Tolvas_c//d";
        std::copy_n(blk, n, spr_.data());
        if (!develop_ln2_mt(blk, n, r, copies, 1, 1)) {
            say(mt_text);
            return false;
        }
        xor_reversed(blk, spr_.data(), n);
        if (!k_develop_f4(n, chn, 0, nullptr, n, blk, r, unsigned(t_))) {
            say(k_text);
            return false;
        }
        return true;
    }
    std::copy_n(blk, n, chn);
    return true;
}

bool family_run::run(uint64_t remaining, bool unknown_name, longnumber& out)
{
    const block_split split = split_blocks(remaining, uint32_t(b_));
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
            std::copy_n(blk_.data(), b_, chn_.data());
            int shown = 0;
            for (uint64_t k = 2; k <= split.blocks; ++k) {
                if (progress) {
                    const int value = static_cast<int>(100 * (k - 1) / (split.blocks - 1));
                    if (value > shown)
                        progress->update(shown = value);
                }
                if (!read_block(uint32_t(b_)) || !chain_step(k == split.blocks ? 3 : 2))
                    return false;
            }
        }
    }
    in_.close();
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
