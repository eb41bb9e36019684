#include "core/mixing/develop.h"
#include "core/messages.h"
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

// The common first step of every copy: byte 0 raised by first, then the
// running sums forward and backward with the addend.
void prepare_copy(unsigned char* c, int n, int first, int addend)
{
    c[0] = static_cast<unsigned char>(c[0] + first);
    run_sums_forward(c, n, addend);
    run_sums_backward(c, n, addend);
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
    prepare_copy(block, n, 127, 1);
    if (!bytadd_a(block, n, 1, rounds, 1))
        return fail("error 3 in develop_b!");
    if (!permrot(block, n))
        return fail("error 4 in develop_b!");
    // Copy B: +63, sums with 7, the multiplicative mixer, addrot.
    prepare_copy(o, n, 63, 7);
    if (!bytmult_a(o, n, 7, rounds, 1))
        return fail("error 5 in develop_b!");
    if (!addrot(o, n))
        return fail("error 6 in develop_b!");
    xor_into(block, o, bytes(n));
    // One rotating round over the sum of the copies.
    if (!bytrot_a(block, n, 1, 1))
        return fail("error 7 in develop_b!");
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
    // Three copies: additive, multiplicative and rotating, summed, then permrot and addrot.
    prepare_copy(block, n, 3, 1);
    if (!bytadd_a(block, n, 3, rounds, 2))
        return fail("error 3 in develop_c!");
    prepare_copy(w, n, 5, 2);
    if (!bytmult_a(w, n, 5, rounds, 3))
        return fail("error 4 in develop_c!");
    xor_into(block, w, bytes(n));
    prepare_copy(o, n, 7, 3);
    if (!bytrot_a(o, n, 7, rounds))
        return fail("error 5 in develop_c!");
    xor_into(block, o, bytes(n));
    if (!permrot(block, n))
        return fail("error 6 in develop_c!");
    if (!addrot(block, n))
        return fail("error 7 in develop_c!");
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
    // Two copies: multiplicative then rotating, and rotating then additive.
    // The mixers cannot fail on a block of 2 or more bytes.
    prepare_copy(block, n, 5, 2);
    bytmult_a(block, n, 2, rounds, 5);
    bytrot_a(block, n, 2, 1);
    prepare_copy(o, n, 9, 4);
    bytrot_a(o, n, 4, rounds);
    bytadd_a(o, n, 4, 1, 5);
    xor_into(block, o, bytes(n));
    return true;
}

// ---- path develops

namespace {

// The mixer chain of one path; false names the failing step (1 or 2).
using path_chain = int (*)(unsigned char* c, int n, int rounds, int path, int mode);

int x_path(unsigned char* c, int n, int rounds, int p, int)
{
    prepare_copy(c, n, p + 1, 2 * p + 1);
    if (!bytadd_a(c, n, p + 1, rounds, p))
        return 1;
    if (!bytmult_a(c, n, 2 * p + 1, rounds, p))
        return 2;
    return 0;
}

int x2_path(unsigned char* c, int n, int rounds, int p, int)
{
    prepare_copy(c, n, p + 2, p + 3);
    if (!bytrot_a(c, n, p + 3, rounds))
        return 1;
    if (!bytmult_a(c, n, p + 5, rounds, p + 1))
        return 2;
    return 0;
}

int o_path(unsigned char* c, int n, int rounds, int p, int mode)
{
    prepare_copy(c, n, p + 3, p + 1);
    if (mode != 1 && !bytadd_a(c, n, p + 1, rounds, 3))
        return 1;
    if (mode != 0 && !bytmult_a(c, n, p + 1, rounds, 3))
        return 2;
    if (!bytrot_a(c, n, p + 1, rounds))
        return 3;
    return 0;
}

// Runs paths copies of the block through chain and XORs them into the block.
// Returns 0, -1 when memory runs out, or the failing step of chain.
int run_paths(unsigned char* block, int n, int rounds, int paths, int mode, path_chain chain)
{
    work_area area(2 * bytes(n));
    if (!area.ok())
        return -1;
    unsigned char* o = area.get();
    unsigned char* w = o + n;
    std::memcpy(o, block, bytes(n));
    if (int e = chain(block, n, rounds, 0, mode))
        return e;
    for (int p = 1; p < paths; ++p) {
        std::memcpy(w, o, bytes(n));
        if (int e = chain(w, n, rounds, p, mode))
            return e;
        xor_into(block, w, bytes(n));
    }
    return 0;
}

} // namespace

namespace {

// develop_x and develop_x2 differ in their path chain and in the message for a short block.
bool x_develop(unsigned char* block, int length, int rounds, int paths, path_chain chain, const char* too_short)
{
    if (!paths_make_sense(paths))
        return false;
    if (!block || length < 2)
        return fail(too_short);
    switch (run_paths(block, length, rounds, paths, 0, chain)) {
    case 0: return true;
    case -1: return fail("error 2 in develop_x!");
    case 1: return fail("error 3 in develop_x!");
    default: return fail("error 4 in develop_x!");
    }
}

} // namespace

bool develop_x(unsigned char* block, int length, int rounds, int paths)
{
    return x_develop(block, length, rounds, paths, x_path, "error 1 in develop_x!");
}

bool develop_x2(unsigned char* block, int length, int rounds, int paths)
{
    return x_develop(block, length, rounds, paths, x2_path, "error1 in develop_x!");
}

bool develop_o(unsigned char* block, int length, int rounds, int paths, int mode)
{
    if (!block || length < 2 || mode < 0 || mode > 2)
        return fail("error1 in develop_o!");
    if (!paths_make_sense(paths))
        return false;
    switch (run_paths(block, length, rounds, paths, mode, o_path)) {
    case 0: return true;
    case -1: return fail("error 1 in develop_o!");
    case 1: return fail("error 2 in develop_o!");
    case 2: return fail("error 3 in develop_o!");
    default: return fail("error 4 in develop_o!");
    }
}

// ---- the develop_l kind

namespace {

// Pair k of develop_l over the prepared copy a (a second copy goes to b when
// given): a additively mixed, b multiplicatively, both XORed into dst
// (a itself is the result when dst is a).
bool l_pair(unsigned char* dst, unsigned char* a, unsigned char* b, int n, int rounds, int k)
{
    if (b)
        std::memcpy(b, a, bytes(n));
    if (!bytadd_a(a, n, 1 + 2 * k, rounds, 2))
        return fail("error add in develop_l!");
    if (dst != a)
        xor_into(dst, a, bytes(n));
    if (b) {
        if (!bytmult_a(b, n, 7 + 2 * k, rounds, 2))
            return fail("error mult in develop_l!");
        xor_into(dst, b, bytes(n));
    }
    return true;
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
    if (!l_pair(block, block, paths >= 2 ? w : nullptr, n, rounds, 0))
        return false;
    for (int k = 1; k < pairs; ++k) {
        std::memcpy(w, o, bytes(n));
        prepare_copy(w, n, offset + 2 * k, addend + 2 * k);
        if (!l_pair(block, w, 2 * k + 1 < paths ? w2 : nullptr, n, rounds, k))
            return false;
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
    return l_pair(block, block, scratch->block(1), length, rounds, 0);
}

bool develop_ln(unsigned char* block, int length, int rounds, int paths, int offset, int addend)
{
    if (!block || length < 2 || paths < 2 || paths > 128)
        return fail("error1 in develop_ln!");
    const int n = length;
    work_area area((paths > 2 ? 2 : 1) * bytes(n));
    if (!area.ok())
        return fail("error1 in develop_ln!");
    unsigned char* w = area.get();
    unsigned char* o = w + n;
    if (paths > 2)
        std::memcpy(o, block, bytes(n));
    prepare_copy(block, n, offset, addend);
    if (!l_pair(block, block, w, n, rounds, 0))
        return false;
    // Each further path: its own offset and addend, multiplicative then rotating.
    for (int p = 2; p < paths; ++p) {
        std::memcpy(w, o, bytes(n));
        prepare_copy(w, n, offset + p, addend + p);
        if (!bytmult_a(w, n, 7 + p, rounds, 3))
            return fail("error mult in develop_l!");
        if (!bytrot_a(w, n, addend + p, rounds))
            return fail("error1 in develop_ln!");
        xor_into(block, w, bytes(n));
    }
    return true;
}
