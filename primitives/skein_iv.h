/*
 * Supplies precomputed starting states, chosen first by state size (the template argument, in
 * 64-bit words) and then by output length in bits. Callers go through stored, which hands back a
 * pointer into one of the constant tables. The tables have static storage, so the pointer stays
 * valid for the whole run, but a caller must copy the words before updating a state in place. A
 * null result means that no table exists for that pair of sizes.
 */
#pragma once
// Stored Skein 1.3 chaining values after the configuration stage for the
// common output lengths (the published initial values); they save the
// configuration compression on init.
#include <cstddef>
#include <cstdint>

namespace skein_iv {

// Names give state bits, then output bits: iv_256_128 is 4 words of 64 bits for a 128-bit output.
// Skein's configuration block contains the output length, so each length has unrelated words and
// no table can stand in for another.
inline constexpr uint64_t iv_256_128[4] = {
    0xE1111906964D7260ull, 0x883DAAA77C8D811Cull, 0x10080DF491960F7Aull, 0xCCF7DDE5B45BC1C2ull,
};
inline constexpr uint64_t iv_256_160[4] = {
    0x1420231472825E98ull, 0x2AC4E9A25A77E590ull, 0xD47A58568838D63Eull, 0x2DD2E4968586AB7Dull,
};
inline constexpr uint64_t iv_256_224[4] = {
    0xC6098A8C9AE5EA0Bull, 0x876D568608C5191Cull, 0x99CB88D7D7F53884ull, 0x384BDDB1AEDDB5DEull,
};
inline constexpr uint64_t iv_256_256[4] = {
    0xFC9DA860D048B449ull, 0x2FCA66479FA7D833ull, 0xB33BC3896656840Full, 0x6A54E920FDE8DA69ull,
};

// Lengths 224 and 256 appear for the 256-bit state too, with other values, because the state size
// selects a different cipher.
inline constexpr uint64_t iv_512_224[8] = {
    0xCCD0616248677224ull, 0xCBA65CF3A92339EFull, 0x8CCD69D652FF4B64ull, 0x398AED7B3AB890B4ull,
    0x0F59D1B1457D2BD0ull, 0x6776FE6575D4EB3Dull, 0x99FBC70E997413E9ull, 0x9E2CFCCFE1C41EF7ull,
};
inline constexpr uint64_t iv_512_256[8] = {
    0xCCD044A12FDB3E13ull, 0xE83590301A79A9EBull, 0x55AEA0614F816E6Full, 0x2A2767A4AE9B94DBull,
    0xEC06025E74DD7683ull, 0xE7A436CDC4746251ull, 0xC36FBAF9393AD185ull, 0x3EEDBA1833EDFC13ull,
};
inline constexpr uint64_t iv_512_384[8] = {
    0xA3F6C6BF3A75EF5Full, 0xB0FEF9CCFD84FAA4ull, 0x9D77DD663D770CFEull, 0xD798CBF3B468FDDAull,
    0x1BC4A6668A0E4465ull, 0x7ED7D434E5807407ull, 0x548FC1ACD4EC44D6ull, 0x266E17546AA18FF8ull,
};
inline constexpr uint64_t iv_512_512[8] = {
    0x4903ADFF749C51CEull, 0x0D95DE399746DF03ull, 0x8FD1934127C79BCEull, 0x9A255629FF352CB1ull,
    0x5DB62599DF6CA7B0ull, 0xEABE394CA9D5C3F4ull, 0x991112C71A75B523ull, 0xAE18A40B660FCC33ull,
};

inline constexpr uint64_t iv_1024_384[16] = {
    0x5102B6B8C1894A35ull, 0xFEEBC9E3FE8AF11Aull, 0x0C807F06E32BED71ull, 0x60C13A52B41A91F6ull,
    0x9716D35DD4917C38ull, 0xE780DF126FD31D3Aull, 0x797846B6C898303Aull, 0xB172C2A8B3572A3Bull,
    0xC9BC8203A6104A6Cull, 0x65909338D75624F4ull, 0x94BCC5684B3F81A0ull, 0x3EBBF51E10ECFD46ull,
    0x2DF50F0BEEB08542ull, 0x3B5A65300DBC6516ull, 0x484B9CD2167BBCE1ull, 0x2D136947D4CBAFEAull,
};
inline constexpr uint64_t iv_1024_512[16] = {
    0xCAEC0E5D7C1B1B18ull, 0xA01B0E045F03E802ull, 0x33840451ED912885ull, 0x374AFB04EAEC2E1Cull,
    0xDF25A0E2813581F7ull, 0xE40040938B12F9D2ull, 0xA662D539C2ED39B6ull, 0xFA8B85CF45D8C75Aull,
    0x8316ED8E29EDE796ull, 0x053289C02E9F91B8ull, 0xC3F8EF1D6D518B73ull, 0xBDCEC3C4D5EF332Eull,
    0x549A7E5222974487ull, 0x670708725B749816ull, 0xB9CD28FBF0581BD1ull, 0x0E2940B815804974ull,
};
inline constexpr uint64_t iv_1024_1024[16] = {
    0xD593DA0741E72355ull, 0x15B5E511AC73E00Cull, 0x5180E5AEBAF2C4F0ull, 0x03BD41D3FCBCAFAFull,
    0x1CAEC6FD1983A898ull, 0x6E510B8BCDD0589Full, 0x77E2BDFDC6394ADAull, 0xC11E1DB524DCB0A3ull,
    0xD6D14AF9C6329AB5ull, 0x6A9B0BFC6EB67E0Dull, 0x9243C60DCCFF1332ull, 0x1A1F1DDE743F02D4ull,
    0x0996753C10ED0BB8ull, 0x6572DD22F2B4969Aull, 0x61FD3062D00A579Aull, 0x1DE0536E8682E539ull,
};

// N counts words while the argument counts bits: stored<8>(256) yields iv_512_256. There is no
// general definition, so a size other than 4, 8 or 16 fails at link time.
template <int N>
const uint64_t* stored(size_t hash_bit_len);

template <>
inline const uint64_t* stored<4>(size_t hash_bit_len)
{
    // Only exact lengths match; 255 gives null and is not rounded up to 256.
    switch (hash_bit_len) {
    case 128: return iv_256_128;
    case 160: return iv_256_160;
    case 224: return iv_256_224;
    case 256: return iv_256_256;
    default: return nullptr;
    }
}

template <>
inline const uint64_t* stored<8>(size_t hash_bit_len)
{
    switch (hash_bit_len) {
    case 224: return iv_512_224;
    case 256: return iv_512_256;
    case 384: return iv_512_384;
    case 512: return iv_512_512;
    default: return nullptr;
    }
}

// A length known to one state size may be missing in another: stored<16>(256) is null, though the
// 4-word and 8-word forms both have a 256-bit table.
template <>
inline const uint64_t* stored<16>(size_t hash_bit_len)
{
    switch (hash_bit_len) {
    case 384: return iv_1024_384;
    case 512: return iv_1024_512;
    case 1024: return iv_1024_1024;
    default: return nullptr;
    }
}

} // namespace skein_iv
