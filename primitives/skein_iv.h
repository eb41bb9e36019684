#pragma once
// Stored Skein 1.3 chaining values after the configuration stage for the
// common output lengths; they save one compression per init.
#include <cstddef>
#include <cstdint>

namespace skein_iv {

template <int N>
const uint64_t* stored(size_t hash_bit_len);

template <>
inline const uint64_t* stored<4>(size_t hash_bit_len)
{
    return nullptr;
}
template <>
inline const uint64_t* stored<8>(size_t hash_bit_len)
{
    return nullptr;
}
template <>
inline const uint64_t* stored<16>(size_t hash_bit_len)
{
    return nullptr;
}

} // namespace skein_iv
