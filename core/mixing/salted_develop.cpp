// The salted develops (co_develop_*): block and salt developed together in a
// scratch buffer, the block's own bytes copied back.
#include "core/mixing/develop.h"
#include "core/messages.h"
#include "core/mixing/mixing_scratch.h"
#include "core/translate.h"

#include <cstring>

namespace {

// Block and salt together hold at most this many bytes; the salt is cut.
constexpr long long joined_limit = 32000;

// block ‖ salt developed by develop in a new buffer of spare extra bytes, the
// first length bytes copied back when the develop succeeded.
template <class Develop>
bool salted(unsigned char* block, int length, const unsigned char* salt, int saltlen, int spare,
            Develop develop)
{
    long long s = saltlen;
    if (static_cast<long long>(length) + s > joined_limit)
        s = joined_limit - length;
    if (s <= 0 || !salt || !block || length < 1)
        return develop(block, length);
    const size_t total = static_cast<size_t>(length) + static_cast<size_t>(s);
    work_area joined(total + static_cast<size_t>(spare));
    if (!joined.ok()) {
        newsbox(translated("allocation error in co_develop"));
        return false;
    }
    std::memcpy(joined.get(), block, static_cast<size_t>(length));
    std::memcpy(joined.get() + length, salt, static_cast<size_t>(s));
    if (!develop(joined.get(), static_cast<int>(total)))
        return false;
    std::memcpy(block, joined.get(), static_cast<size_t>(length));
    return true;
}

} // namespace

bool co_develop_l_simple(unsigned char* block, int length, const unsigned char* salt, int saltlen,
                         int rounds)
{
    return salted(block, length, salt, saltlen, 0,
                  [rounds](unsigned char* b, int n) { return develop_l_simple(b, n, rounds); });
}

bool co_develop_l(unsigned char* block, int length, const unsigned char* salt, int saltlen, int rounds,
                  int paths, int offset)
{
    return salted(block, length, salt, saltlen, 0, [=](unsigned char* b, int n) {
        return develop_l(b, n, rounds, paths, offset, 1);
    });
}

bool co_develop_ln2(unsigned char* block, int length, const unsigned char* salt, int saltlen,
                    int rounds, int copies, int offset)
{
    return salted(block, length, salt, saltlen, 2, [=](unsigned char* b, int n) {
        return develop_ln2_mt(b, n, rounds, copies, offset, 1);
    });
}

bool co_develop_ln2_chk(unsigned char* block, int length, const unsigned char* salt, int saltlen,
                        int rounds, int copies, int offset)
{
    if (length <= 0 || saltlen < 0)
        return false;
    return co_develop_ln2(block, length, salt, saltlen, rounds, copies, offset);
}
