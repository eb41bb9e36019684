#include "core/mixing/develop.h"
#include "core/messages.h"
#include "core/mixing/mixer_lanes.h"
#include "core/mixing/mixers.h"
#include "core/mixing/mixing_scratch.h"
#include "core/translate.h"

#include <cstring>

namespace {

bool fail(const char* text)
{
    newsbox(translated(text));
    return false;
}

size_t bytes(int n)
{
    return static_cast<size_t>(n);
}

bool paths_make_sense(int paths)
{
    if (paths >= 2 && paths <= 128)
        return true;
    newsbox(translated("path parameter in develop_x\ndoes not make sense"));
    return false;
}

} // namespace

// ---- develop_b, develop_c, develop_e: fixed copy counts

bool develop_b(unsigned char* block, int n, int rounds)
{
    if (!block || n < 2)
        return fail("error1 in develop_b!");
    work_area orig(bytes(n));
    if (!orig.ok())
        return fail("error 2 in develop_b!");
    unsigned char* o = orig.get();
    std::memcpy(o, block, bytes(n));
    // Copy A in the block: +127, sums with 1, the additive mixer, permrot.
    // Copy B: +63, sums with 7, the multiplicative mixer, addrot. The two
    // mixers run side by side.
    prepare_copy(block, n, 127, 1);
    prepare_copy(o, n, 63, 7);
    mix_together(n, rounds, bytadd_lane(block, 1, 1), bytmult_lane(o, 7, 1));
    permrot(block, n);
    addrot(o, n);
    xor_into(block, o, bytes(n));
    // One rotating round over the sum of the copies.
    bytrot_a(block, n, 1, 1);
    return true;
}

bool k_develop_b(unsigned char* block, int n, const unsigned char* key, int keylen, int rounds)
{
    bool ok = block && n >= 2;
    if (ok) {
        work_area k(bytes(n));
        ok = k.ok() && keyed_material(n, keylen, key, k.get());
        if (ok) {
            xor_into(k.get(), block, bytes(n));
            ok = develop_b(k.get(), n, rounds);
            if (ok)
                std::memcpy(block, k.get(), bytes(n));
        }
    }
    if (!ok)
        newsbox(translated("error in k_develop_b"));
    return ok;
}

bool develop_c(unsigned char* block, int length, int rounds)
{
    if (!block || length < 2)
        return fail("error1 in develop_c!");
    const int n = length;
    work_area area(2 * bytes(n));
    if (!area.ok())
        return fail("error 2 in develop_c!");
    unsigned char* o = area.get();
    unsigned char* w = o + n;
    std::memcpy(o, block, bytes(n));
    std::memcpy(w, block, bytes(n));
    // Three copies: additive, multiplicative and rotating, mixed side by
    // side and summed, then permrot and addrot.
    prepare_copy(block, n, 3, 1);
    prepare_copy(w, n, 5, 2);
    prepare_copy(o, n, 7, 3);
    mix_together(n, rounds, bytadd_lane(block, 3, 2), bytmult_lane(w, 5, 3), bytrot_lane(o, 7));
    xor_into(block, w, bytes(n));
    xor_into(block, o, bytes(n));
    permrot(block, n);
    addrot(block, n);
    return true;
}

bool develop_e(unsigned char* block, int length, int rounds)
{
    if (!block || length < 2)
        return fail("error1 in develop_e!");
    const int n = length;
    work_area orig(bytes(n));
    if (!orig.ok())
        return fail("error 2 in develop_e!");
    unsigned char* o = orig.get();
    std::memcpy(o, block, bytes(n));
    // Two copies: multiplicative then rotating, and rotating then additive,
    // side by side.
    prepare_copy(block, n, 5, 2);
    prepare_copy(o, n, 9, 4);
    mix_together(n, rounds, bytmult_lane(block, 2, 5), bytrot_lane(o, 4));
    mix_together(n, 1, bytrot_lane(block, 2), bytadd_lane(o, 4, 5));
    xor_into(block, o, bytes(n));
    return true;
}

// ---- path develops

namespace {

// One path's copy: the bytes it mixes and its number.
struct path_copy {
    unsigned char* c;
    int p;
};

// The path chains: how copy p is prepared and which mixers follow. A group of
// copies runs each mixer side by side.
struct x_chain {
    static void prepare(const path_copy& x, int n) { prepare_copy(x.c, n, x.p + 1, 2 * x.p + 1); }
    template <class... C>
    static void mix(int n, int rounds, int, const C&... x)
    {
        mix_together(n, rounds, bytadd_lane(x.c, x.p + 1, x.p)...);
        mix_together(n, rounds, bytmult_lane(x.c, 2 * x.p + 1, x.p)...);
    }
};

struct x2_chain {
    static void prepare(const path_copy& x, int n) { prepare_copy(x.c, n, x.p + 2, x.p + 3); }
    template <class... C>
    static void mix(int n, int rounds, int, const C&... x)
    {
        mix_together(n, rounds, bytrot_lane(x.c, x.p + 3)...);
        mix_together(n, rounds, bytmult_lane(x.c, x.p + 5, x.p + 1)...);
    }
};

// Mode 0 leaves out the multiplicative mixer, mode 1 the additive one.
struct o_chain {
    static void prepare(const path_copy& x, int n) { prepare_copy(x.c, n, x.p + 3, x.p + 1); }
    template <class... C>
    static void mix(int n, int rounds, int mode, const C&... x)
    {
        if (mode != 1)
            mix_together(n, rounds, bytadd_lane(x.c, x.p + 1, 3)...);
        if (mode != 0)
            mix_together(n, rounds, bytmult_lane(x.c, x.p + 1, 3)...);
        mix_together(n, rounds, bytrot_lane(x.c, x.p + 1)...);
    }
};

// Runs paths copies of the block through the chain, up to three side by
// side, and XORs them into the block; path 0 is mixed in the block itself.
// False when memory runs out.
template <class Chain>
bool run_paths(unsigned char* block, int n, int rounds, int paths, int mode)
{
    work_area area(4 * bytes(n));
    if (!area.ok())
        return false;
    unsigned char* o = area.get();
    unsigned char* const slots[3] = {o + n, o + 2 * bytes(n), o + 3 * bytes(n)};
    std::memcpy(o, block, bytes(n));
    const auto copy = [&](int p, int slot) {
        const path_copy x{p == 0 ? block : slots[slot], p};
        if (p != 0)
            std::memcpy(x.c, o, bytes(n));
        Chain::prepare(x, n);
        return x;
    };
    const auto sum_into_block = [&](const path_copy& x) {
        if (x.c != block)
            xor_into(block, x.c, bytes(n));
    };
    const auto group = [&](const auto&... x) {
        Chain::mix(n, rounds, mode, x...);
        (sum_into_block(x), ...);
    };
    int p = 0;
    for (; paths - p >= 3; p += 3)
        group(copy(p, 0), copy(p + 1, 1), copy(p + 2, 2));
    if (paths - p == 2)
        group(copy(p, 0), copy(p + 1, 1));
    else if (paths - p == 1)
        group(copy(p, 0));
    return true;
}

// develop_x and develop_x2 differ in their path chain and in the message for a short block.
template <class Chain>
bool x_develop(unsigned char* block, int length, int rounds, int paths, const char* too_short)
{
    if (!paths_make_sense(paths))
        return false;
    if (!block || length < 2)
        return fail(too_short);
    if (!run_paths<Chain>(block, length, rounds, paths, 0))
        return fail("error 2 in develop_x!");
    return true;
}

} // namespace

bool develop_x(unsigned char* block, int length, int rounds, int paths)
{
    return x_develop<x_chain>(block, length, rounds, paths, "error 1 in develop_x!");
}

bool develop_x2(unsigned char* block, int length, int rounds, int paths)
{
    return x_develop<x2_chain>(block, length, rounds, paths, "error1 in develop_x!");
}

bool develop_o(unsigned char* block, int length, int rounds, int paths, int mode)
{
    if (!block || length < 2 || mode < 0 || mode > 2)
        return fail("error1 in develop_o!");
    if (!paths_make_sense(paths))
        return false;
    if (!run_paths<o_chain>(block, length, rounds, paths, mode))
        return fail("error 1 in develop_o!");
    return true;
}

// ---- the develop_l kind

namespace {

// Pair k of develop_l over the prepared copy a (a second copy goes to b when
// given): a additively mixed, b multiplicatively, side by side, both XORed
// into dst (a itself is the result when dst is a).
void l_pair(unsigned char* dst, unsigned char* a, unsigned char* b, int n, int rounds, int k)
{
    if (b) {
        std::memcpy(b, a, bytes(n));
        mix_together(n, rounds, bytadd_lane(a, 1 + 2 * k, 2), bytmult_lane(b, 7 + 2 * k, 2));
    } else {
        mix_together(n, rounds, bytadd_lane(a, 1 + 2 * k, 2));
    }
    if (dst != a)
        xor_into(dst, a, bytes(n));
    if (b)
        xor_into(dst, b, bytes(n));
}

} // namespace

bool develop_l(unsigned char* block, int length, int rounds, int paths, int offset, int addend)
{
    if (!block || length < 2 || paths < 1 || paths > 128)
        return fail("error1 in develop_l!");
    const int n = length;
    const int pairs = (paths + 1) / 2;
    work_area area((pairs > 1 ? 3 : 1) * bytes(n));
    if (!area.ok())
        return fail("error1 in develop_l!");
    unsigned char* w = area.get();
    unsigned char* o = w + n;
    unsigned char* w2 = o + n;
    if (pairs > 1)
        std::memcpy(o, block, bytes(n));
    prepare_copy(block, n, offset, addend);
    l_pair(block, block, paths >= 2 ? w : nullptr, n, rounds, 0);
    for (int k = 1; k < pairs; ++k) {
        std::memcpy(w, o, bytes(n));
        prepare_copy(w, n, offset + 2 * k, addend + 2 * k);
        l_pair(block, w, 2 * k + 1 < paths ? w2 : nullptr, n, rounds, k);
    }
    return true;
}

bool develop_l_simple(unsigned char* block, int length, int rounds)
{
    // byte 0 raised by 3, sums with 1, the pair of mixers with addends 1 and 7.
    return develop_l(block, length, rounds, 2, 3, 1);
}

bool develop_l_memblo(unsigned char* block, int length, int rounds, memblo* scratch)
{
    if (!scratch || !scratch->valid || scratch->count < 2 || !block || length < 2 ||
        scratch->size < static_cast<uint32_t>(length))
        return develop_l_simple(block, length, rounds);
    // The block is the first working copy, scratch block 1 the second.
    prepare_copy(block, length, 3, 1);
    l_pair(block, block, scratch->block(1), length, rounds, 0);
    return true;
}

bool develop_ln(unsigned char* block, int length, int rounds, int paths, int offset, int addend)
{
    if (!block || length < 2 || paths < 2 || paths > 128)
        return fail("error1 in develop_ln!");
    const int n = length;
    work_area area((paths > 2 ? 4 : 1) * bytes(n));
    if (!area.ok())
        return fail("error1 in develop_ln!");
    unsigned char* w = area.get();
    unsigned char* o = w + n;
    unsigned char* const further[2] = {o + n, o + 2 * bytes(n)};
    if (paths > 2)
        std::memcpy(o, block, bytes(n));
    // Each further path: its own offset and addend, multiplicative then
    // rotating, on a fresh copy of the block.
    const auto further_copy = [&](unsigned char* c, int p) {
        std::memcpy(c, o, bytes(n));
        prepare_copy(c, n, offset + p, addend + p);
        return c;
    };
    prepare_copy(block, n, offset, addend);
    std::memcpy(w, block, bytes(n));
    int p = 2;
    if (paths % 2) {
        // The odd further path joins the first pair's mixers.
        unsigned char* c = further_copy(further[0], p++);
        mix_together(n, rounds, bytadd_lane(block, 1, 2), bytmult_lane(w, 7, 2), bytmult_lane(c, 7 + 2, 3));
        mix_together(n, rounds, bytrot_lane(c, addend + 2));
        xor_into(block, c, bytes(n));
    } else {
        mix_together(n, rounds, bytadd_lane(block, 1, 2), bytmult_lane(w, 7, 2));
    }
    xor_into(block, w, bytes(n));
    for (; p < paths; p += 2) {
        unsigned char* c = further_copy(further[0], p);
        unsigned char* d = further_copy(further[1], p + 1);
        mix_together(n, rounds, bytmult_lane(c, 7 + p, 3), bytmult_lane(d, 7 + p + 1, 3));
        mix_together(n, rounds, bytrot_lane(c, addend + p), bytrot_lane(d, addend + p + 1));
        xor_into(block, c, bytes(n));
        xor_into(block, d, bytes(n));
    }
    return true;
}
