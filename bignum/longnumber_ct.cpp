#include "bignum/ct_compare.h"

#include "core/secure_memory.h"

namespace {

// Byte i of v, zero above its buffer (i < capacity is no secret).
unsigned byte_at(const longnumber& v, uint32_t i)
{
    return i < v.capacity ? v.digits[i] : 0u;
}

} // namespace

bool ct_equal(const longnumber& a, const longnumber& b)
{
    const uint32_t common = a.capacity < b.capacity ? a.capacity : b.capacity;
    const uint32_t n = a.capacity < b.capacity ? b.capacity : a.capacity;
    unsigned acc = ct_diff_bytes(a.digits, b.digits, common);
    const longnumber& wider = a.capacity < b.capacity ? b : a;
    for (uint32_t i = common; i < n; ++i)
        acc |= static_cast<const volatile unsigned char*>(wider.digits)[i];
    return ((acc - 1u) >> 8) & 1u;
}

bool ct_below(const longnumber& a, const longnumber& b)
{
    const uint32_t n = a.capacity < b.capacity ? b.capacity : a.capacity;
    unsigned borrow = 0; // a - b over n bytes: a < b leaves a borrow
    for (uint32_t i = 0; i < n; ++i)
        borrow = ((byte_at(a, i) - byte_at(b, i) - borrow) >> 8) & 1u;
    return borrow != 0;
}
