// The RSA block padding and the two block transforms.
#include "ecc/rsa/rsakey.h"
#include "ecc/rsa/rsa_random.h"

#include "core/messages.h"
#include "core/translate.h"

#include <cstring>
#include <vector>

namespace {

// Byte offset of payload stream position i in blocks of L bytes with P payload bytes.
size_t stream_offset(size_t i, uint32_t block_len, uint32_t payload)
{
    // With block_len 10 and payload 8, i = 9 gives 1 * 10 + 1 = 11: the second byte of the second
    // block, past the padding at offsets 8 and 9.
    return (i / payload) * block_len + i % payload;
}

// Raises one block (len bytes) to the private or public exponent and writes
// the result as out_len bytes, least significant first.
void raise_block(const unsigned char* in, uint32_t len, const rsakey& key, bool private_exp,
                 unsigned char* out, uint32_t out_len)
{
    longnumber block;
    block.set_secret(private_exp);
    block.from_bytes(in, (int)len);
    const longnumber& exponent = private_exp ? key.d : key.e;
    // State 3 is granted after the test number has made the round trip through p and q, so the
    // Chinese-remainder form is kept for such keys; other states go through n.
    if (key.state == 3)
        block.powmodul_chinrem(exponent, key.p, key.q);
    else
        block.powmodul(exponent, key.n);
    block.setsize(1);
    // The power may have fewer significant bytes than out_len; the cleared high bytes keep every
    // block at its fixed width, which the block offsets of the callers depend on.
    std::memset(out, 0, out_len);
    std::memcpy(out, block.digits, block.len < out_len ? block.len : out_len);
}

} // namespace

int prep_rsa(longnumber& m, uint32_t block_len, uint32_t pad_len)
{
    // Signed on purpose: a block of fewer than five bytes would leave no room
    // for the length word and, with pad_len = block_len, no payload at all.
    if ((int64_t)block_len - 5 < (int64_t)pad_len) {
        newsbox(translated("too much padding error! \n nothing left for codin!"));
        return -1;
    }
    const uint32_t payload = block_len - pad_len;
    // The length word counts the significant bytes, so leading zero bytes of m are not part of the
    // message that comes back.
    const uint32_t k = m.setsize(1);
    const size_t stream_len = (size_t)k + 4;
    // Rounded up to whole blocks: block_len 10, pad_len 2 and k = 20 give payload 8, a stream of
    // 24 bytes, 3 blocks and 30 output bytes.
    const size_t blocks = (stream_len + payload - 1) / payload;
    std::vector<unsigned char> out(blocks * block_len);

    std::vector<unsigned char> stream(stream_len);
    for (int i = 0; i < 4; ++i)
        stream[i] = (unsigned char)(k >> (8 * i));
    if (k)
        std::memcpy(stream.data() + 4, m.digits, k);

    int stretches = 0;
    size_t pos = 0; // output position
    for (size_t i = 0; i < stream_len; ++i) {
        out[pos++] = stream[i];
        // Padding goes in when a block's payload is full, except after the last stream byte, where
        // the fill below takes over. With pad_len 0 the remainder never equals payload, so no
        // stretch is written.
        if (pos % block_len == payload && i + 1 < stream_len) {
            if (!rsa_random_bytes(out.data() + pos, pad_len))
                return -1;
            pos += pad_len;
            ++stretches;
        }
    }
    // One draw covers the unused payload of the last block and its padding together. In the
    // 30-byte example the loop ends at 28 after two stretches, and these last two bytes make the
    // third.
    if (pos < out.size()) {
        if (!rsa_random_bytes(out.data() + pos, out.size() - pos))
            return -1;
        ++stretches;
    }
    // m takes the new bytes only after the random draws have succeeded, so a failed draw does not
    // cost the caller the message.
    m.from_bytes(out.data(), (int)out.size());
    return stretches;
}

// -1 when refused, else the message length (and m holds the message).
static int64_t clean_rsa_checked(longnumber& m, uint32_t block_len, uint32_t pad_len)
{
    if (block_len == 0 || m.capacity % block_len != 0) {
        newsbox(translated("Inconsisten Blocklength \n -> aborting clean_rsa()"));
        return -1;
    }
    // Keeps payload at 1 or more, since stream_offset divides by it.
    if (pad_len >= block_len) {
        newsbox(translated("too much padding error! \n nothing left for codin!"));
        return -1;
    }
    const uint32_t payload = block_len - pad_len;
    const size_t capacity_stream = (size_t)(m.capacity / block_len) * payload;
    // Without room for the length word, the unsigned capacity_stream - 4 below would wrap to a
    // huge limit and let any k through.
    if (capacity_stream < 4) {
        newsbox(translated("Inconsisten Blocklength \n -> aborting clean_rsa()"));
        return -1;
    }
    uint32_t k = 0;
    for (int i = 0; i < 4; ++i)
        k |= (uint32_t)m.digits[stream_offset(i, block_len, payload)] << (8 * i);
    // k comes from the data itself and must be bounded before it sizes a buffer or an offset:
    // three blocks with 8 payload bytes hold 24 stream bytes, so k may be at most 20.
    if ((size_t)k > capacity_stream - 4) {
        newsbox(translated("length word exceeds the padded blocks \n -> aborting clean_rsa()"));
        return -1;
    }
    std::vector<unsigned char> msg(k);
    for (uint32_t i = 0; i < k; ++i)
        msg[i] = m.digits[stream_offset(4 + (size_t)i, block_len, payload)];
    m.from_bytes(msg.data(), (int)k);
    return k;
}

uint32_t clean_rsa(longnumber& m, uint32_t block_len, uint32_t pad_len)
{
    const int64_t k = clean_rsa_checked(m, block_len, pad_len);
    // A refusal and an empty message both come out as 0 here; deciph_e_rsa calls the checked form
    // instead, where -1 keeps them apart.
    return k < 0 ? 0 : (uint32_t)k;
}

int enciph_rsa(longnumber& m, const rsakey& key)
{
    const uint32_t nbytes = key.modulus_bytes();
    // One byte shorter than the modulus, so that every block is a number below n and the opposite
    // exponent can restore it. A modulus of 0 bytes gives block_len 0, which prep_rsa refuses
    // because -5 < 2; the remainder taken below therefore never divides by zero.
    const uint32_t block_len = nbytes ? nbytes - 1 : 0;
    if (prep_rsa(m, block_len, 2) < 0)
        return 0;
    if (m.capacity % block_len != 0) {
        newsbox(translated("inconsistent length in enciph\n out of prep_rsa!"));
        return 0;
    }
    if (key.state != 2 && key.state != 3) {
        newsbox(translated("signature needs private key!!?!"));
        return 0;
    }
    // The result grows by one byte per block, as a power mod n can need all nbytes: 3 blocks of 63
    // bytes become 3 of 64.
    const uint32_t blocks = m.capacity / block_len;
    std::vector<unsigned char> out((size_t)blocks * nbytes);
    for (uint32_t b = 0; b < blocks; ++b)
        raise_block(m.digits + (size_t)b * block_len, block_len, key, true,
                    out.data() + (size_t)b * nbytes, nbytes);
    m.from_bytes(out.data(), (int)out.size());
    return 1;
}

int deciph_e_rsa(longnumber& m, const rsakey& key)
{
    const uint32_t nbytes = key.modulus_bytes();
    // One spare byte after the whole blocks is accepted and ignored: with nbytes 64, a capacity of
    // 129 is read as two blocks. The test on nbytes comes first to keep the remainder from
    // dividing by zero.
    if (nbytes < 2 || m.capacity % nbytes >= 2) {
        newsbox(translated("inconsistent length in deciph\n out Blockmodulus!"));
        return 0;
    }
    const uint32_t blocks = m.capacity / nbytes;
    std::vector<unsigned char> joined((size_t)blocks * (nbytes - 1));
    std::vector<unsigned char> result(nbytes);
    for (uint32_t b = 0; b < blocks; ++b) {
        raise_block(m.digits + (size_t)b * nbytes, nbytes, key, false, result.data(), nbytes);
        // enciph_rsa raised blocks of nbytes - 1 bytes, so a block restored with the matching key
        // has a zero top byte. Anything else means another key or changed data.
        if (result[nbytes - 1] != 0) {
            newsbox(translated("error in deciph_e_rsa \n hibyte not zero"));
            return 0;
        }
        std::memcpy(joined.data() + (size_t)b * (nbytes - 1), result.data(), nbytes - 1);
    }
    longnumber padded;
    padded.from_bytes(joined.data(), (int)joined.size());
    // The block length and the 2 padding bytes must match what enciph_rsa passes to prep_rsa.
    if (clean_rsa_checked(padded, nbytes - 1, 2) < 0)
        return 0;
    // Unpadding ran on a separate number, so m still holds the cipher blocks on each refusal
    // above.
    m.assign(padded, 0);
    m.resize(padded.capacity, 0);
    return 1;
}
