#pragma once
// Threefish rounds shared by the cipher and the Skein compression. Every index
// is a compile-time constant: the word permutation is done by renaming, so a
// round is only its MIX steps, and the code unrolls into straight lines.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace threefish_core {

constexpr uint64_t parity_constant = 0x1BD11BDAA9FC1A22ull;

template <int N>
struct params;

template <>
struct params<4> {
    static constexpr int rounds = 72;
    static constexpr int rot[8][2] = {{14, 16}, {52, 57}, {23, 40}, {5, 37},
                                      {25, 33}, {46, 12}, {58, 22}, {32, 32}};
    static constexpr int perm[4] = {0, 3, 2, 1};
};

template <>
struct params<8> {
    static constexpr int rounds = 72;
    static constexpr int rot[8][4] = {{46, 36, 19, 37}, {33, 27, 14, 42}, {17, 49, 36, 39}, {44, 9, 54, 56},
                                      {39, 30, 34, 24}, {13, 50, 10, 17}, {25, 29, 39, 43}, {8, 35, 56, 22}};
    static constexpr int perm[8] = {2, 1, 4, 7, 6, 5, 0, 3};
};

template <>
struct params<16> {
    static constexpr int rounds = 80;
    static constexpr int rot[8][8] = {
        {24, 13, 8, 47, 8, 17, 22, 37}, {38, 19, 10, 55, 49, 18, 23, 52}, {33, 4, 51, 13, 34, 41, 59, 17},
        {5, 20, 48, 41, 47, 28, 16, 25}, {41, 9, 37, 31, 12, 47, 44, 30}, {16, 34, 56, 51, 4, 53, 42, 41},
        {31, 44, 47, 46, 19, 42, 44, 25}, {9, 48, 35, 52, 23, 31, 37, 20}};
    static constexpr int perm[16] = {0, 9, 2, 13, 6, 11, 4, 15, 10, 7, 12, 3, 14, 5, 8, 1};
};

// Where logical word i stands after d rounds: the permutation applied d times.
template <int N>
constexpr int word_at(int d, int i)
{
    for (int k = 0; k < d; ++k) i = params<N>::perm[i];
    return i;
}

// Four rounds bring every size back to the stored order, so subkeys are
// always added to the words in place.
template <int N>
constexpr bool cycle_of_four()
{
    for (int i = 0; i < N; ++i)
        if (word_at<N>(4, i) != i) return false;
    return true;
}
static_assert(cycle_of_four<4>() && cycle_of_four<8>() && cycle_of_four<16>(), "permutation order");

inline uint64_t rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
inline uint64_t rotr(uint64_t v, int r) { return (v >> r) | (v << (64 - r)); }

inline uint64_t load_le64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline void store_le64(uint8_t* p, uint64_t v)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    std::memcpy(p, &v, 8);
}

// Clears a block on the stack once per block, where a call per byte would cost
// more than the cipher; the barrier keeps the optimiser from dropping the stores.
inline void wipe_block(void* p, size_t n)
{
    std::memset(p, 0, n);
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

// One round (number D mod 8 picks the rotations); J runs over the word pairs.
template <int N, int D, int... J>
inline void mix(uint64_t* x, std::integer_sequence<int, J...>)
{
    ((x[word_at<N>(D % 4, 2 * J)] += x[word_at<N>(D % 4, 2 * J + 1)],
      x[word_at<N>(D % 4, 2 * J + 1)] =
          rotl(x[word_at<N>(D % 4, 2 * J + 1)], params<N>::rot[D][J]) ^ x[word_at<N>(D % 4, 2 * J)]),
     ...);
}

template <int N, int D, int... J>
inline void unmix(uint64_t* x, std::integer_sequence<int, J...>)
{
    ((x[word_at<N>(D % 4, 2 * J + 1)] =
          rotr(x[word_at<N>(D % 4, 2 * J + 1)] ^ x[word_at<N>(D % 4, 2 * J)], params<N>::rot[D][J]),
      x[word_at<N>(D % 4, 2 * J)] -= x[word_at<N>(D % 4, 2 * J + 1)]),
     ...);
}

// Four rounds starting at rotation row D0 (0 or 4).
template <int N, int D0>
inline void four_rounds(uint64_t* x)
{
    using pairs = std::make_integer_sequence<int, N / 2>;
    mix<N, D0>(x, pairs{});
    mix<N, D0 + 1>(x, pairs{});
    mix<N, D0 + 2>(x, pairs{});
    mix<N, D0 + 3>(x, pairs{});
}

template <int N, int D0>
inline void four_rounds_inverse(uint64_t* x)
{
    using pairs = std::make_integer_sequence<int, N / 2>;
    unmix<N, D0 + 3>(x, pairs{});
    unmix<N, D0 + 2>(x, pairs{});
    unmix<N, D0 + 1>(x, pairs{});
    unmix<N, D0>(x, pairs{});
}

// Subkey S: key word (S + i) mod (N + 1), tweak words on N-3 and N-2, S on N-1.
template <int N, int S, int... I>
inline void add_subkey(uint64_t* x, const uint64_t* k, const uint64_t* t, std::integer_sequence<int, I...>)
{
    ((x[I] += k[(S + I) % (N + 1)]), ...);
    x[N - 3] += t[S % 3];
    x[N - 2] += t[(S + 1) % 3];
    x[N - 1] += static_cast<uint64_t>(S);
}

template <int N, int S, int... I>
inline void sub_subkey(uint64_t* x, const uint64_t* k, const uint64_t* t, std::integer_sequence<int, I...>)
{
    ((x[I] -= k[(S + I) % (N + 1)]), ...);
    x[N - 3] -= t[S % 3];
    x[N - 2] -= t[(S + 1) % 3];
    x[N - 1] -= static_cast<uint64_t>(S);
}

template <int N, int... S>
inline void encrypt_rounds(uint64_t* x, const uint64_t* k, const uint64_t* t, std::integer_sequence<int, S...>)
{
    using words = std::make_integer_sequence<int, N>;
    ((add_subkey<N, S>(x, k, t, words{}), four_rounds<N, (S % 2) * 4>(x)), ...);
    add_subkey<N, sizeof...(S)>(x, k, t, words{});
}

template <int N, int... S>
inline void decrypt_rounds(uint64_t* x, const uint64_t* k, const uint64_t* t, std::integer_sequence<int, S...>)
{
    using words = std::make_integer_sequence<int, N>;
    constexpr int last = sizeof...(S);
    sub_subkey<N, last>(x, k, t, words{});
    ((four_rounds_inverse<N, ((last - 1 - S) % 2) * 4>(x), sub_subkey<N, last - 1 - S>(x, k, t, words{})), ...);
}

// Whole cipher on x in place, key k (N + 1 words with parity), tweak t (3 words).
template <int N>
inline void encrypt(uint64_t* x, const uint64_t* k, const uint64_t* t)
{
    encrypt_rounds<N>(x, k, t, std::make_integer_sequence<int, params<N>::rounds / 4>{});
}

template <int N>
inline void decrypt(uint64_t* x, const uint64_t* k, const uint64_t* t)
{
    decrypt_rounds<N>(x, k, t, std::make_integer_sequence<int, params<N>::rounds / 4>{});
}

} // namespace threefish_core
