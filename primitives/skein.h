#pragma once
// Skein hash function, version 1.3: 256, 512 and 1024-bit state, any output
// length, plain and keyed (MAC) hashing, message lengths in bits. Every
// compression is UBI chaining over Threefish of the same size.
// No allocation, no messages; the record belongs to the caller.
#include <cstddef>
#include <cstdint>

// Per-size contexts: the same fields in the same order, so the fields before x
// sit at the same offsets in all three.
struct skein_256_ctx {
    uint32_t hash_bit_len; // output length in bits
    uint32_t b_cnt;        // bytes waiting in b
    uint64_t tweak[2];     // T0 (position) and T1 (flags, type)
    uint64_t x[4];         // chaining value
    uint8_t b[32];         // block buffer
};

struct skein_512_ctx {
    uint32_t hash_bit_len;
    uint32_t b_cnt;
    uint64_t tweak[2];
    uint64_t x[8];
    uint8_t b[64];
};

struct skein_1024_ctx {
    uint32_t hash_bit_len;
    uint32_t b_cnt;
    uint64_t tweak[2];
    uint64_t x[16];
    uint8_t b[128];
};

struct skein_ctx {
    uint64_t state_size;  // 256, 512 or 1024
    uint64_t x_save[16];  // chaining value right after the last init (restored by skein_reset)
    union {
        skein_256_ctx s256;
        skein_512_ctx s512;
        skein_1024_ctx s1024;
    } m;
};

// Size-independent interface. Results: 0 success, 1 when state_size is none of
// 256, 512 and 1024 (then nothing is changed).
int skein_ctx_prepare(skein_ctx* ctx, unsigned state_size); // clears the record; always 0
int skein_init(skein_ctx* ctx, size_t hash_bit_len);
int skein_mac_init(skein_ctx* ctx, const uint8_t* key, size_t key_len, size_t hash_bit_len);
void skein_reset(skein_ctx* ctx); // back to right after the last init, same key and output length
int skein_update(skein_ctx* ctx, const uint8_t* msg, size_t msg_byte_cnt);
// A bit count that is not a multiple of 8 may only end the message: the message
// bits are the high bits of the last byte. Updates after such a partial byte
// are refused with 1 and change nothing.
int skein_update_bits(skein_ctx* ctx, const uint8_t* msg, size_t msg_bit_cnt);
int skein_final(skein_ctx* ctx, uint8_t* hash); // writes (hash_bit_len + 7) / 8 bytes

// Per-size operations (all return 0; they check nothing).
int skein_256_init(skein_256_ctx* ctx, size_t hash_bit_len);
int skein_512_init(skein_512_ctx* ctx, size_t hash_bit_len);
int skein_1024_init(skein_1024_ctx* ctx, size_t hash_bit_len);

int skein_256_init_ext(skein_256_ctx* ctx, size_t hash_bit_len, uint64_t tree_info, const uint8_t* key,
                       size_t key_bytes);
int skein_512_init_ext(skein_512_ctx* ctx, size_t hash_bit_len, uint64_t tree_info, const uint8_t* key,
                       size_t key_bytes);
int skein_1024_init_ext(skein_1024_ctx* ctx, size_t hash_bit_len, uint64_t tree_info, const uint8_t* key,
                        size_t key_bytes);

int skein_256_update(skein_256_ctx* ctx, const uint8_t* msg, size_t msg_byte_cnt);
int skein_512_update(skein_512_ctx* ctx, const uint8_t* msg, size_t msg_byte_cnt);
int skein_1024_update(skein_1024_ctx* ctx, const uint8_t* msg, size_t msg_byte_cnt);

int skein_256_final(skein_256_ctx* ctx, uint8_t* hash);
int skein_512_final(skein_512_ctx* ctx, uint8_t* hash);
int skein_1024_final(skein_1024_ctx* ctx, uint8_t* hash);

// Final block only, then the N state words as B bytes (no output stage).
int skein_256_final_pad(skein_256_ctx* ctx, uint8_t* hash);
int skein_512_final_pad(skein_512_ctx* ctx, uint8_t* hash);
int skein_1024_final_pad(skein_1024_ctx* ctx, uint8_t* hash);

// Output stage only, from the current chaining value.
int skein_256_output(skein_256_ctx* ctx, uint8_t* hash);
int skein_512_output(skein_512_ctx* ctx, uint8_t* hash);
int skein_1024_output(skein_1024_ctx* ctx, uint8_t* hash);

// Compression of block_cnt >= 1 blocks; byte_cnt_add is added to the position per block.
int skein_256_process_block(skein_256_ctx* ctx, const uint8_t* blk, size_t block_cnt, size_t byte_cnt_add);
int skein_512_process_block(skein_512_ctx* ctx, const uint8_t* blk, size_t block_cnt, size_t byte_cnt_add);
int skein_1024_process_block(skein_1024_ctx* ctx, const uint8_t* blk, size_t block_cnt, size_t byte_cnt_add);
