// The flight develops (dev_flight, dev_flightx, dev_flight_w) and
// dev_longblock, on words of a block padded to a multiple of 4.
#include "core/mixing/develop.h"
#include "core/messages.h"
#include "core/mixing/mixing_chain.h"
#include "core/mixing/mixing_scratch.h"
#include "core/translate.h"

#include <cmath>
#include <cstring>

namespace {

const char* const flight_error = "error in dev_flight!\naborting! ";

bool fail(const char* text)
{
    newsbox(translated(text));
    return false;
}

// The real factor enters as a 16.16 fixed-point number, so that the words do
// not depend on floating-point rounding. False for a factor outside (0, 65536).
bool fixed_factor(double factor, uint64_t& q)
{
    if (!(factor > 0.0 && factor < 65536.0))
        return false;
    q = static_cast<uint64_t>(std::llround(factor * 65536.0));
    return true;
}

// The flight word mixer: one adding round, byte addend in every word, the
// factor moving the seed and the rotation.
void flight_add(unsigned char* b, size_t n, int addend, uint64_t q)
{
    const chain_key k{0x3C6EF372FE94F82BULL + q * 0x2545F4914F6CDD1DULL, 0, byte_repeat(addend),
                      0xFF51AFD7ED558CCDULL, 0xD6E8FEB86659FD93ULL, 19 + static_cast<unsigned>(q % 37),
                      false};
    chain_pass<absorb_kind::add>(b, n, k);
}

// The flight multiplier mixer: one multiplicative round, the factor picking the multiplier.
void flight_mul(unsigned char* b, size_t n, int addend, uint64_t q, int round)
{
    const chain_key k{0xA54FF53A5F1D36F1ULL + static_cast<uint64_t>(round) * 0x9E3779B97F4A7C15ULL,
                      0x9FB21C651E98DF25ULL + 2 * q, byte_repeat(addend), 0xC4CEB9FE1A85EC53ULL,
                      0xBF58476D1CE4E5B9ULL, 0, true};
    chain_pass<absorb_kind::mul>(b, n, k);
}

size_t padded_to_4(int length)
{
    return (static_cast<size_t>(length) + 3) & ~static_cast<size_t>(3);
}

} // namespace

bool dev_flight(unsigned char* block, int length)
{
    if (!block || length < 2)
        return fail(flight_error);
    const size_t n = static_cast<size_t>(length);
    work_area copy(n);
    if (!copy.ok())
        return fail(flight_error);
    std::memcpy(copy.get(), block, n);
    // Two multiplier rounds on a copy, fed forward onto the block.
    uint64_t q = 0;
    fixed_factor(1.5, q);
    flight_mul(copy.get(), n, 1, q, 0);
    flight_mul(copy.get(), n, 1, q, 1);
    xor_into(block, copy.get(), n);
    return true;
}

bool dev_flightx(unsigned char* block, int length, int addend, double factor)
{
    uint64_t q = 0;
    if (!block || length < 2 || !fixed_factor(factor, q))
        return fail(flight_error);
    const size_t n4 = padded_to_4(length);
    work_area copy(n4); // zero bytes above the block
    if (!copy.ok())
        return fail(flight_error);
    std::memcpy(copy.get(), block, static_cast<size_t>(length));
    // The word mixers on a copy padded to whole 4-byte words: adding with the
    // addend, multiplying with addend + 1; fed forward onto the block.
    flight_add(copy.get(), n4, addend, q);
    flight_mul(copy.get(), n4, addend + 1, q, 0);
    xor_into(block, copy.get(), static_cast<size_t>(length));
    return true;
}

bool dev_flight_w(unsigned char* block, int length, int addend)
{
    if (!block || length < 1)
        return fail(flight_error);
    const size_t n4 = padded_to_4(length);
    work_area copy(n4);
    if (!copy.ok())
        return fail(flight_error);
    std::memcpy(copy.get(), block, static_cast<size_t>(length));
    uint64_t q = 0;
    fixed_factor(1.5, q);
    flight_add(copy.get(), n4, addend, q);
    xor_into(block, copy.get(), static_cast<size_t>(length));
    return true;
}

bool dev_longblock(unsigned char* block, int length, int addend)
{
    const char* const error = "error in dev_longblock!\nmemory shortage?\naborting! ";
    if (!block || length < 1)
        return fail(error);
    const size_t n = static_cast<size_t>(length);
    work_area copy(n);
    if (!copy.ok())
        return fail(error);
    std::memcpy(copy.get(), block, n);
    uint64_t q = 0;
    fixed_factor(1.5, q);
    flight_add(copy.get(), n, addend, q);
    flight_add(block, n, addend + 1, q);
    xor_into(block, copy.get(), n);
    return true;
}
