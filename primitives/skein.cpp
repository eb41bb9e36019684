// Skein 1.3: UBI chaining over Threefish, the size-independent interface and
// one set of operations per state size.
#include "primitives/skein.h"

#include <cstring>

#include "core/secure_memory.h"
#include "primitives/skein_iv.h"
#include "primitives/threefish_core.h"

namespace tc = threefish_core;

namespace {

// Tweak word T1 at the start of each stage: type in bits 56..61, First (62), Final (63).
constexpr uint64_t flag_bit_pad = 1ull << 55;
constexpr uint64_t flag_first = 1ull << 62;
constexpr uint64_t flag_final = 1ull << 63;
// Type numbers sit above bit 56, so T1 differs between stages even where position and data agree.
// The configuration and output constants carry both First and Final because each of those stages
// is a single block. The key and message constants leave Final out, since their length is not
// known until final_block adds it.
constexpr uint64_t stage_key = flag_first | (0ull << 56);
constexpr uint64_t stage_cfg = flag_first | flag_final | (4ull << 56);
constexpr uint64_t stage_msg = flag_first | (48ull << 56);
constexpr uint64_t stage_out = flag_first | flag_final | (63ull << 56);

constexpr size_t cfg_bytes = 32;

// Leaves x alone, which is how one stage's result becomes the next stage's starting value. Bytes
// still waiting in b are dropped by the zero count, so the previous stage must be closed first.
// Replacing T1 whole also clears a bit-pad flag left by the last message.
template <class C>
inline void start_stage(C* ctx, uint64_t t1)
{
    ctx->tweak[0] = 0;
    ctx->tweak[1] = t1;
    ctx->b_cnt = 0;
}

// Maps a word count to its context record, so the templates below take N alone. N cannot be
// deduced from ctx_of<N>::type, so callers have to name it.
template <int N>
struct ctx_of;
template <>
struct ctx_of<4> {
    using type = skein_256_ctx;
};
template <>
struct ctx_of<8> {
    using type = skein_512_ctx;
};
template <>
struct ctx_of<16> {
    using type = skein_1024_ctx;
};

// The chaining value and tweak go back into the record after a run of blocks;
// the key-derived copies on the stack are wiped once per call, not per block.
template <class C, size_t N>
inline void store_chain(C* ctx, const uint64_t (&x)[N], uint64_t t0, uint64_t t1)
{
    std::memcpy(ctx->x, x, sizeof x);
    ctx->tweak[0] = t0;
    ctx->tweak[1] = t1;
}

// The arrays are taken by reference so that sizeof gives the full array size; a pointer parameter
// would wipe just the first few bytes.
template <class... A>
inline void wipe_copies(A&... a)
{
    (secure_wipe(a, sizeof a), ...);
}

// Loads a block, keys Threefish with the chaining value and the tweak, and
// chains: x = E(x, tweak, block) ^ block.
template <int N, size_t... I>
inline void chain_block(uint64_t* x, uint64_t* ks, uint64_t* w, const uint8_t* blk, uint64_t t0, uint64_t t1,
                        std::index_sequence<I...>)
{
    const uint64_t ts[3] = {t0, t1, t0 ^ t1};
    ((ks[I] = x[I]), ...);
    // The extra key word is the parity constant XORed with all N key words. It has to be taken
    // here, before x is overwritten with the block.
    ks[N] = (tc::parity_constant ^ ... ^ x[I]);
    ((w[I] = tc::load_le64(blk + 8 * I)), ...);
    ((x[I] = w[I]), ...);
    // Encrypts in place, so w must keep the block words for the XOR that follows.
    tc::encrypt<N>(x, ks, ts);
    ((x[I] ^= w[I]), ...);
}

// 256 and 512: every round in one straight line.
template <int N>
int process_blocks(typename ctx_of<N>::type* ctx, const uint8_t* blk, size_t block_cnt, size_t byte_cnt_add)
{
    uint64_t x[N], ks[N + 1], w[N];
    std::memcpy(x, ctx->x, sizeof x);
    uint64_t t0 = ctx->tweak[0];
    uint64_t t1 = ctx->tweak[1];
    // The count is decremented before it is tested, so block_cnt must be at least 1; a 0 would
    // wrap round to a huge count.
    do {
        // The position is advanced before the block is compressed, so it counts the bytes up to
        // and including this block. A 70-byte message with 32-byte blocks uses positions 32, 64
        // and 70, the last from final_block adding just 6.
        t0 += byte_cnt_add;
        chain_block<N>(x, ks, w, blk, t0, t1, std::make_index_sequence<N>{});
        // First belongs to the opening block of a stage. Clearing it in t1, which store_chain
        // saves, also keeps it off the blocks of later calls in the same stage.
        t1 &= ~flag_first;
        blk += 8 * N;
    } while (--block_cnt);
    store_chain(ctx, x, t0, t1);
    wipe_copies(x, ks, w);
    return 0;
}

// 1024: ten passes of eight rounds; the key and tweak words are extended as
// the passes go, so that subkey s starts at ks[s] and ts[s].
template <size_t... I>
inline void add_subkey_1024(uint64_t* x, const uint64_t* k, const uint64_t* t, uint64_t s, std::index_sequence<I...>)
{
    ((x[I] += k[I]), ...);
    // The tweak goes into the third and second words from the end, and the subkey number into the
    // last, which makes the 21 subkeys differ even when key words repeat.
    x[13] += t[0];
    x[14] += t[1];
    x[15] += s;
}

int process_blocks_1024(skein_1024_ctx* ctx, const uint8_t* blk, size_t block_cnt, size_t byte_cnt_add)
{
    constexpr int n = 16;
    using words = std::make_index_sequence<n>;
    uint64_t x[n];
    std::memcpy(x, ctx->x, sizeof x);
    uint64_t t0 = ctx->tweak[0];
    uint64_t t1 = ctx->tweak[1];
    // Subkey 20 reads ks[20] to ks[35] and ts[20] to ts[21], while the last pass (s = 18) writes
    // up to ks[36] and ts[22]. Those are the last elements of both arrays, so changing the number
    // of passes means resizing them.
    uint64_t ks[n + 1 + 20];
    uint64_t ts[3 + 20];
    uint64_t w[n];
    do {
        t0 += byte_cnt_add;
        uint64_t parity = tc::parity_constant;
        for (int i = 0; i < n; ++i) {
            ks[i] = x[i];
            parity ^= x[i];
            w[i] = tc::load_le64(blk + 8 * i);
            x[i] = w[i];
        }
        ks[n] = parity;
        ts[0] = t0;
        ts[1] = t1;
        ts[2] = t0 ^ t1;
        for (int s = 0; s < 20; s += 2) {
            // The schedule repeats after 17 key words and 3 tweak words. Copying each used word
            // that far ahead replaces index arithmetic modulo 17 and 3. Pass 0 writes ks[17] and
            // ks[18], which pass 2 then reads as the ends of subkeys 2 and 3.
            ks[s + n + 1] = ks[s];
            ks[s + n + 2] = ks[s + 1];
            ts[s + 3] = ts[s];
            ts[s + 4] = ts[s + 1];
            add_subkey_1024(x, ks + s, ts + s, static_cast<uint64_t>(s), words{});
            tc::four_rounds<n, 0>(x);
            add_subkey_1024(x, ks + s + 1, ts + s + 1, static_cast<uint64_t>(s + 1), words{});
            tc::four_rounds<n, 4>(x);
        }
        // Ten passes give 80 rounds and use subkeys 0 to 19; this closing subkey follows the last
        // round, before the block is XORed back in.
        add_subkey_1024(x, ks + 20, ts + 20, 20, words{});
        for (int i = 0; i < n; ++i) x[i] ^= w[i];
        t1 &= ~flag_first;
        blk += 8 * n;
    } while (--block_cnt);
    store_chain(ctx, x, t0, t1);
    wipe_copies(x, ks, w);
    return 0;
}

template <int N>
inline int process(typename ctx_of<N>::type* ctx, const uint8_t* blk, size_t block_cnt, size_t byte_cnt_add)
{
    if constexpr (N == 16)
        return process_blocks_1024(ctx, blk, block_cnt, byte_cnt_add);
    else
        return process_blocks<N>(ctx, blk, block_cnt, byte_cnt_add);
}

// The last block of a message always waits in b, even when full: only the
// final step may compress it, with Final set.
template <int N>
int update(typename ctx_of<N>::type* ctx, const uint8_t* msg, size_t len)
{
    constexpr size_t bytes = 8 * N;
    // Compression starts only when the new bytes exceed the free space, which proves that more
    // data follows the buffered block. With 32-byte blocks, 32 bytes into an empty buffer are just
    // stored, and one further byte then triggers the compression.
    if (len > bytes - ctx->b_cnt) {
        if (ctx->b_cnt) {
            const size_t fill = bytes - ctx->b_cnt;
            std::memcpy(ctx->b + ctx->b_cnt, msg, fill);
            msg += fill;
            len -= fill;
            process<N>(ctx, ctx->b, 1, bytes);
            ctx->b_cnt = 0;
        }
        if (len > bytes) {
            // Subtracting 1 holds back the last block when the length is an exact multiple. For
            // 32-byte blocks, 64 bytes give 63 / 32 = 1 block and leave 32 waiting, while 65 bytes
            // give 2 blocks and leave 1.
            const size_t whole = (len - 1) / bytes;
            process<N>(ctx, msg, whole, bytes);
            msg += whole * bytes;
            len -= whole * bytes;
        }
    }
    // A zero length reaches here with nothing changed and skips the copy, so msg is not read in
    // that case.
    if (len) {
        std::memcpy(ctx->b + ctx->b_cnt, msg, len);
        ctx->b_cnt += static_cast<uint32_t>(len);
    }
    return 0;
}

// Closes the key or message stage. The tail of b is zeroed, but the position grows by b_cnt alone,
// so padding zeros are not counted as data. An empty message still compresses one block, all zeros
// at position 0.
template <int N>
void final_block(typename ctx_of<N>::type* ctx)
{
    constexpr size_t bytes = 8 * N;
    ctx->tweak[1] |= flag_final;
    std::memset(ctx->b + ctx->b_cnt, 0, bytes - ctx->b_cnt);
    process<N>(ctx, ctx->b, 1, ctx->b_cnt);
}

template <int N>
void store_words(uint8_t* out, const uint64_t* x, size_t byte_cnt)
{
    // Serialises the whole state first, because the last output piece may end in the middle of a
    // word.
    uint8_t tmp[8 * N];
    for (int i = 0; i < N; ++i) tc::store_le64(tmp + 8 * i, x[i]);
    std::memcpy(out, tmp, byte_cnt);
    secure_wipe(tmp, sizeof tmp);
}

// Output stage: counter blocks 0, 1, ... each chained from the same x.
template <int N>
int output(typename ctx_of<N>::type* ctx, uint8_t* hash)
{
    constexpr size_t bytes = 8 * N;
    const size_t byte_cnt = (static_cast<size_t>(ctx->hash_bit_len) + 7) / 8;
    uint64_t x_copy[N];
    std::memcpy(x_copy, ctx->x, sizeof x_copy);
    // With a 32-byte state and hash_bit_len 320, byte_cnt is 40: counter 0 yields 32 bytes and
    // counter 1 the other 8. A length of 0 writes nothing.
    for (uint64_t i = 0; i * bytes < byte_cnt; ++i) {
        std::memset(ctx->b, 0, bytes);
        tc::store_le64(ctx->b, i);
        start_stage(ctx, stage_out);
        // The position is 8 because the data of an output block is just the 8-byte counter; the
        // rest of b is padding.
        process<N>(ctx, ctx->b, 1, 8);
        const size_t left = byte_cnt - i * bytes;
        store_words<N>(hash + i * bytes, ctx->x, left < bytes ? left : bytes);
        // Restoring x gives the next counter the same starting value and leaves the chaining value
        // unchanged for the caller. The tweak and b are not restored.
        std::memcpy(ctx->x, x_copy, sizeof x_copy);
    }
    secure_wipe(x_copy, sizeof x_copy);
    return 0;
}

template <int N>
int final(typename ctx_of<N>::type* ctx, uint8_t* hash)
{
    final_block<N>(ctx);
    return output<N>(ctx, hash);
}

// Writes the full 8 * N bytes whatever hash_bit_len says. Since x is left as final_block made it,
// an output call afterwards gives the same bytes as final would have.
template <int N>
int final_pad(typename ctx_of<N>::type* ctx, uint8_t* hash)
{
    final_block<N>(ctx);
    store_words<N>(hash, ctx->x, 8 * N);
    return 0;
}

// Configuration stage on the current x (zero, or the key stage's result).
template <int N>
void config_stage(typename ctx_of<N>::type* ctx, size_t hash_bit_len, uint64_t tree_info)
{
    uint8_t cfg[8 * N] = {};
    ctx->hash_bit_len = static_cast<uint32_t>(hash_bit_len);
    start_stage(ctx, stage_cfg);
    cfg[0] = 0x53; // schema "SHA3"
    cfg[1] = 0x48;
    cfg[2] = 0x41;
    cfg[3] = 0x33;
    cfg[4] = 1; // version
    tc::store_le64(cfg + 8, static_cast<uint64_t>(hash_bit_len));
    tc::store_le64(cfg + 16, tree_info);
    // The position advances by the 32 configuration bytes for all state sizes, even where the
    // block is 64 or 128 bytes and the remainder is zero.
    process<N>(ctx, cfg, 1, cfg_bytes);
    // Opens the message stage here, so updates may follow an init directly.
    start_stage(ctx, stage_msg);
}

// A key is hashed as a stage of its own, and its result in x feeds the configuration stage. With
// key_bytes 0 that stage is skipped, key is never read, and x stays zero, which is plain hashing.
template <int N>
int init_ext(typename ctx_of<N>::type* ctx, size_t hash_bit_len, uint64_t tree_info, const uint8_t* key,
             size_t key_bytes)
{
    std::memset(ctx->x, 0, sizeof ctx->x);
    if (key_bytes) {
        ctx->hash_bit_len = 64 * N;
        start_stage(ctx, stage_key);
        update<N>(ctx, key, key_bytes);
        final_block<N>(ctx);
        std::memset(ctx->b, 0, sizeof ctx->b); // no key bytes left waiting in the record
    }
    config_stage<N>(ctx, hash_bit_len, tree_info);
    return 0;
}

template <int N>
int init(typename ctx_of<N>::type* ctx, size_t hash_bit_len)
{
    // A stored chaining value stands in for the configuration stage, so it must equal what
    // init_ext computes for the same length with no key and tree_info 0. b needs no clearing,
    // since final_block zeroes what lies past b_cnt.
    if (const uint64_t* iv = skein_iv::stored<N>(hash_bit_len)) {
        std::memcpy(ctx->x, iv, sizeof ctx->x);
        ctx->hash_bit_len = static_cast<uint32_t>(hash_bit_len);
        start_stage(ctx, stage_msg);
        return 0;
    }
    return init_ext<N>(ctx, hash_bit_len, 0, nullptr, 0);
}

bool known_size(uint64_t state_size)
{
    return state_size == 256 || state_size == 512 || state_size == 1024;
}

// T1 of the context's active stage.
uint64_t& stage_tweak(skein_ctx* ctx)
{
    // An unknown state_size would fall to the 1024 record, so callers check known_size first.
    switch (ctx->state_size) {
    case 256: return ctx->m.s256.tweak[1];
    case 512: return ctx->m.s512.tweak[1];
    default: return ctx->m.s1024.tweak[1];
    }
}

void save_x(skein_ctx* ctx)
{
    switch (ctx->state_size) {
    case 256: std::memcpy(ctx->x_save, ctx->m.s256.x, sizeof ctx->m.s256.x); break;
    case 512: std::memcpy(ctx->x_save, ctx->m.s512.x, sizeof ctx->m.s512.x); break;
    case 1024: std::memcpy(ctx->x_save, ctx->m.s1024.x, sizeof ctx->m.s1024.x); break;
    default: break;
    }
}

} // namespace

// Per-size operations.
int skein_256_init(skein_256_ctx* ctx, size_t hash_bit_len) { return init<4>(ctx, hash_bit_len); }
int skein_512_init(skein_512_ctx* ctx, size_t hash_bit_len) { return init<8>(ctx, hash_bit_len); }
int skein_1024_init(skein_1024_ctx* ctx, size_t hash_bit_len) { return init<16>(ctx, hash_bit_len); }

int skein_256_init_ext(skein_256_ctx* ctx, size_t hash_bit_len, uint64_t tree_info, const uint8_t* key,
                       size_t key_bytes)
{
    return init_ext<4>(ctx, hash_bit_len, tree_info, key, key_bytes);
}
int skein_512_init_ext(skein_512_ctx* ctx, size_t hash_bit_len, uint64_t tree_info, const uint8_t* key,
                       size_t key_bytes)
{
    return init_ext<8>(ctx, hash_bit_len, tree_info, key, key_bytes);
}
int skein_1024_init_ext(skein_1024_ctx* ctx, size_t hash_bit_len, uint64_t tree_info, const uint8_t* key,
                        size_t key_bytes)
{
    return init_ext<16>(ctx, hash_bit_len, tree_info, key, key_bytes);
}

int skein_256_update(skein_256_ctx* ctx, const uint8_t* msg, size_t n) { return update<4>(ctx, msg, n); }
int skein_512_update(skein_512_ctx* ctx, const uint8_t* msg, size_t n) { return update<8>(ctx, msg, n); }
int skein_1024_update(skein_1024_ctx* ctx, const uint8_t* msg, size_t n) { return update<16>(ctx, msg, n); }

int skein_256_final(skein_256_ctx* ctx, uint8_t* hash) { return final<4>(ctx, hash); }
int skein_512_final(skein_512_ctx* ctx, uint8_t* hash) { return final<8>(ctx, hash); }
int skein_1024_final(skein_1024_ctx* ctx, uint8_t* hash) { return final<16>(ctx, hash); }

int skein_256_final_pad(skein_256_ctx* ctx, uint8_t* hash) { return final_pad<4>(ctx, hash); }
int skein_512_final_pad(skein_512_ctx* ctx, uint8_t* hash) { return final_pad<8>(ctx, hash); }
int skein_1024_final_pad(skein_1024_ctx* ctx, uint8_t* hash) { return final_pad<16>(ctx, hash); }

int skein_256_output(skein_256_ctx* ctx, uint8_t* hash) { return output<4>(ctx, hash); }
int skein_512_output(skein_512_ctx* ctx, uint8_t* hash) { return output<8>(ctx, hash); }
int skein_1024_output(skein_1024_ctx* ctx, uint8_t* hash) { return output<16>(ctx, hash); }

int skein_256_process_block(skein_256_ctx* ctx, const uint8_t* blk, size_t block_cnt, size_t byte_cnt_add)
{
    return process<4>(ctx, blk, block_cnt, byte_cnt_add);
}
int skein_512_process_block(skein_512_ctx* ctx, const uint8_t* blk, size_t block_cnt, size_t byte_cnt_add)
{
    return process<8>(ctx, blk, block_cnt, byte_cnt_add);
}
int skein_1024_process_block(skein_1024_ctx* ctx, const uint8_t* blk, size_t block_cnt, size_t byte_cnt_add)
{
    return process<16>(ctx, blk, block_cnt, byte_cnt_add);
}

// Size-independent interface.
int skein_ctx_prepare(skein_ctx* ctx, unsigned state_size)
{
    std::memset(ctx, 0, sizeof *ctx);
    // The size is stored unchecked; init, update and final report an unsupported one. Prepare must
    // come before init, which reads state_size to choose the record.
    ctx->state_size = state_size;
    return 0;
}

int skein_init(skein_ctx* ctx, size_t hash_bit_len)
{
    // This path goes through init_ext, so it runs the configuration block each time and does not
    // consult the stored chaining values.
    return skein_mac_init(ctx, nullptr, 0, hash_bit_len);
}

int skein_mac_init(skein_ctx* ctx, const uint8_t* key, size_t key_len, size_t hash_bit_len)
{
    switch (ctx->state_size) {
    case 256: skein_256_init_ext(&ctx->m.s256, hash_bit_len, 0, key, key_len); break;
    case 512: skein_512_init_ext(&ctx->m.s512, hash_bit_len, 0, key, key_len); break;
    case 1024: skein_1024_init_ext(&ctx->m.s1024, hash_bit_len, 0, key, key_len); break;
    default: return 1;
    }
    // x now already includes the key and configuration, so skein_reset can start another message
    // without needing the key again.
    save_x(ctx);
    return 0;
}

// Restores x and reopens the message stage, which also lifts the refusal after a partial byte.
// hash_bit_len needs no restoring because update and final leave it alone.
void skein_reset(skein_ctx* ctx)
{
    switch (ctx->state_size) {
    case 256:
        std::memcpy(ctx->m.s256.x, ctx->x_save, sizeof ctx->m.s256.x);
        start_stage(&ctx->m.s256, stage_msg);
        break;
    case 512:
        std::memcpy(ctx->m.s512.x, ctx->x_save, sizeof ctx->m.s512.x);
        start_stage(&ctx->m.s512, stage_msg);
        break;
    case 1024:
        std::memcpy(ctx->m.s1024.x, ctx->x_save, sizeof ctx->m.s1024.x);
        start_stage(&ctx->m.s1024, stage_msg);
        break;
    default: break;
    }
}

int skein_update(skein_ctx* ctx, const uint8_t* msg, size_t msg_byte_cnt)
{
    if (!known_size(ctx->state_size)) return 1;
    // Bytes after a partial last byte would not hash the joined bits.
    if (stage_tweak(ctx) & flag_bit_pad) return 1;
    switch (ctx->state_size) {
    case 256: return skein_256_update(&ctx->m.s256, msg, msg_byte_cnt);
    case 512: return skein_512_update(&ctx->m.s512, msg, msg_byte_cnt);
    default: return skein_1024_update(&ctx->m.s1024, msg, msg_byte_cnt);
    }
}

int skein_update_bits(skein_ctx* ctx, const uint8_t* msg, size_t msg_bit_cnt)
{
    if ((msg_bit_cnt & 7) == 0) return skein_update(ctx, msg, msg_bit_cnt >> 3);
    if (!known_size(ctx->state_size) || (stage_tweak(ctx) & flag_bit_pad)) return 1;
    // The partial byte is passed on as a whole one. As update always holds back the last bytes,
    // that byte is still in b afterwards and b_cnt is at least 1.
    skein_update(ctx, msg, (msg_bit_cnt >> 3) + 1);
    // Set after the update, which would refuse its own bytes otherwise. Full blocks compressed
    // during that call also stay free of the flag, leaving it to the final block.
    stage_tweak(ctx) |= flag_bit_pad;
    uint8_t* b;
    uint32_t b_cnt;
    switch (ctx->state_size) {
    case 256: b = ctx->m.s256.b, b_cnt = ctx->m.s256.b_cnt; break;
    case 512: b = ctx->m.s512.b, b_cnt = ctx->m.s512.b_cnt; break;
    default: b = ctx->m.s1024.b, b_cnt = ctx->m.s1024.b_cnt; break;
    }
    // Keep the message bits of the last byte, then a 1 bit, then zeros.
    const uint8_t mask = static_cast<uint8_t>(1u << (7 - (msg_bit_cnt & 7)));
    // For 11 bits, two bytes were passed on and mask is 1 << 4 = 0x10. A last byte of 0xAB becomes
    // 0xA0 after the AND and 0xB0 after the OR: message bits 101, the marker 1, then zeros.
    b[b_cnt - 1] = static_cast<uint8_t>((b[b_cnt - 1] & (0u - mask)) | mask);
    return 0;
}

// Leaves the record in its closing state, so another message needs skein_reset or a new init
// first.
int skein_final(skein_ctx* ctx, uint8_t* hash)
{
    switch (ctx->state_size) {
    case 256: return skein_256_final(&ctx->m.s256, hash);
    case 512: return skein_512_final(&ctx->m.s512, hash);
    case 1024: return skein_1024_final(&ctx->m.s1024, hash);
    default: return 1;
    }
}
