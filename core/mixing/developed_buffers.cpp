// The buffer makers (bytmixmalloc*, develop_l_malloc): a source repeated to
// the wanted size, developed, handed back in a new std::malloc buffer.
#include "core/mixing/develop.h"
#include "core/messages.h"
#include "core/mixing/mixers.h"
#include "core/mixing/mixing_scratch.h"
#include "core/translate.h"

#include <cstdlib>
#include <cstring>

namespace {

// The source repeated cyclically to max(srclen, size) bytes, developed in
// place by develop, cut to size in a new std::malloc buffer; null after the message.
template <class Develop>
unsigned char* make_buffer(int srclen, const unsigned char* src, int size, const char* message,
                           Develop develop)
{
    // An empty source or a size below 1 counts as an error, not as a request for an empty buffer.
    // The test comes before any allocation, so nothing has to be released here.
    if (srclen < 1 || !src || size < 1) {
        newsbox(translated(message));
        return nullptr;
    }
    // The longer length wins, so no source byte is dropped before mixing. With srclen 5 and size
    // 16, 16 bytes are mixed (the source three times plus its first byte). With srclen 40 and size
    // 16, all 40 are mixed and the first 16 returned.
    const int total = srclen > size ? srclen : size;
    work_area work(static_cast<size_t>(total));
    unsigned char* result = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!work.ok() || !result) {
        // Either allocation may have failed; std::free accepts null, so one branch serves both.
        std::free(result);
        newsbox(translated(message));
        return nullptr;
    }
    fill_cyclic(work.get(), static_cast<size_t>(total), src, static_cast<size_t>(srclen));
    // The develop gets total, not size, since the cut must come after mixing. A refusal inside it,
    // such as a bad path count, also ends here, and the result buffer is freed.
    if (!develop(work.get(), total)) {
        std::free(result);
        newsbox(translated(message));
        return nullptr;
    }
    std::memcpy(result, work.get(), static_cast<size_t>(size));
    return result;
}

} // namespace

unsigned char* bytmixmalloc(int srclen, const unsigned char* src, int rounds, int size)
{
    return make_buffer(srclen, src, size, "error in bytmixmalloc",
                       [rounds](unsigned char* w, int n) { return bytmix_rounds(w, n, rounds); });
}

unsigned char* bytmixmalloc_b(int srclen, const unsigned char* src, int rounds, int size)
{
    // develop_b refuses blocks below 2 bytes, so srclen 1 with size 1 gives null.
    return make_buffer(srclen, src, size, "error in bytmixmalloc",
                       [rounds](unsigned char* w, int n) { return develop_b(w, n, rounds); });
}

unsigned char* bytmixmalloc_x(int srclen, const unsigned char* src, int rounds, int paths, int size)
{
    return make_buffer(srclen, src, size, "error in bytmixmalloc",
                       [rounds, paths](unsigned char* w, int n) { return develop_x(w, n, rounds, paths); });
}

unsigned char* bytmixmalloc_o(int srclen, const unsigned char* src, int rounds, int paths, int size,
                              int mode)
{
    // develop_o checks paths and mode itself, so bad values surface as null.
    return make_buffer(srclen, src, size, "error in bytmixmalloc", [rounds, paths, mode](unsigned char* w, int n) {
        return develop_o(w, n, rounds, paths, mode);
    });
}

unsigned char* develop_l_malloc(int srclen, const unsigned char* src, int rounds, int size)
{
    return make_buffer(srclen, src, size, "error in develop_l_malloc",
                       [rounds](unsigned char* w, int n) { return develop_l_simple(w, n, rounds); });
}
