/*
 * Prepares a file's bytes for the block hashes and loads their result into a longnumber. open_body
 * moves the stream past the offset and reports how much follows; body_ready turns that state into
 * a message, a dummy value or a go-ahead. split_blocks sizes a short first block, and index_pad
 * fills it up.
 */
#include "hashing/hash_common.h"

#include "bignum/longnumber.h"
#include "core/files/file_reader.h"
#include "core/messages.h"
#include "core/translate.h"

void index_pad(unsigned char* block, uint32_t m, uint32_t n)
{
    if (m == 0)
        return;
    // i % m stays below m, so the padding draws on the original bytes and not on padding just
    // written. With m = 3, byte 7 becomes 7 XOR block[1].
    for (uint32_t i = m; i < n; ++i)
        block[i] = static_cast<unsigned char>((i & 0xff) ^ block[i % m]);
}

block_split split_blocks(uint64_t remaining, uint32_t block_len)
{
    block_split s;
    if (remaining == 0 || block_len == 0)
        return s;
    // Rounds up, and the shortfall lands in the first block: 300 bytes in blocks of 128 give 3
    // blocks, first_len 300 - 256 = 44 and pad_count 84.
    s.blocks = (remaining + block_len - 1) / block_len;
    s.first_len = static_cast<uint32_t>(remaining - (s.blocks - 1) * block_len);
    s.pad_count = block_len - s.first_len;
    return s;
}

void set_empty_file_dummy(longnumber& out)
{
    out.from_text(translated("Empty File. Inserting dummy value for empty file. This is a very short "
                             "value compared to the regular value!"));
}

bool set_hash_value(longnumber& out, const unsigned char* bytes, uint32_t n)
{
    if (!out.from_bytes(bytes, static_cast<int>(n)))
        return false;
    out.setsize(true);
    return out.makeroom(4);
}

bool hash_file_name_acceptable(const wxString& name, bool show)
{
    if (name.length() <= max_hash_file_name)
        return true;
    if (show)
        newsbox(translated("Alert! Filename excessively long\n refusing it!\nmust check for malicious attack!"));
    return false;
}

body_state open_body(file_stream& in, const wxString& name, uint32_t offset, uint64_t& remaining)
{
    uint64_t length = 0;
    remaining = 0;
    if (!in.open(name) || !in.length(length))
        return body_state::not_opened;
    // Must come before the subtraction below, which would wrap around in unsigned arithmetic.
    if (length < offset)
        return body_state::too_short;
    if (!in.skip(offset))
        return body_state::skip_failed;
    remaining = length - offset;
    return remaining == 0 ? body_state::empty : body_state::ready;
}

bool body_ready(body_state state, longnumber& out, bool verbose, bool open_always)
{
    switch (state) {
    case body_state::ready:
        return true;
    case body_state::not_opened:
        if (verbose || open_always)
            newsbox(translated("plainfile \n not opened error"));
        return false;
    case body_state::too_short:
        newsbox(translated("error!\nplainfile too short."));
        return false;
    case body_state::skip_failed:
        newsbox(translated("cipher file read error\ncannot continue"));
        return false;
    case body_state::empty:
        if (verbose)
            throwmsg(translated("Warning:\nCannot determine hash of empty (or near empty) file\nreturning dummy!"), 10);
        // The dummy goes into out, yet the result is false: the caller has no blocks to read.
        set_empty_file_dummy(out);
        return false;
    }
    return false;
}
