// The prime search behind "Make Prime".
#include "bignum/prime_search.h"
#include "bignum/limb_math.h"

#include <vector>

int make_probable_prime(int bits, longnumber& out, int rounds)
{
    if (bits < prime_search_min_bits || bits > prime_search_max_bits)
        return 0;
    const uint32_t bytes = uint32_t(bits + 7) / 8;
    const random_byte_source draw = isprime_base_source();
    std::vector<unsigned char> buf(bytes);
    longnumber candidate(bytes + 4);
    for (;;) {
        draw(buf.data(), buf.size());
        // Exactly `bits` bits, odd.
        const unsigned top = unsigned(bits - 1) % 8;
        buf[bytes - 1] &= static_cast<unsigned char>((1u << (top + 1)) - 1);
        buf[bytes - 1] |= static_cast<unsigned char>(1u << top);
        buf[0] |= 1;
        candidate.from_bytes(buf.data(), int(bytes));
        candidate.makeroom(4);
        // Walk up the odd numbers from the draw until the bit length would grow.
        for (int step = 0; step < 20 * bits; ++step) {
            if (candidate.isprime(rounds)) {
                out.assign(candidate, 0);
                out.makeroom(4);
                return 1;
            }
            candidate.increment();
            candidate.increment();
            if (candidate.topbit() != bits - 1)
                break;
        }
    }
}
