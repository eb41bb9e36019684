// JH of a file from an offset, and JHMAC, its keyed form.
#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "core/files/file_reader.h"
#include "core/mixing/keyed_develop.h"
#include "core/mixing/mixers.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "hashing/file_digests.h"
#include "primitives/jh.h"

#include <cstdlib>
#include <vector>

namespace {

void say(const char* text)
{
    newsbox(translated(text));
}

// Opens, skips the offset and checks the bit length, in the order the results
// are defined; 0 when the body can be read.
int open_body(file_stream& in, const char* name, long long offset, int bits)
{
    if (!in.open(name)) {
        say("could not open file");
        return 1;
    }
    if (offset > 0 && !in.skip(static_cast<uint64_t>(offset))) {
        say("could not read enough bytes from file!");
        return 2;
    }
    if (bits != 256 && bits != 512) {
        say("wrong rh-hashlength!");
        return 2;
    }
    return 0;
}

// Absorbs the rest of the file in read_size steps; the last step may be empty.
int absorb_body(file_stream& in, jh_state& state, unsigned read_size)
{
    std::vector<unsigned char> buf(read_size);
    for (;;) {
        size_t n = 0;
        const unsigned char* chunk = in.view(read_size, buf.data(), n);
        if (in.failed()) {
            say("error reading file to hash");
            return 2;
        }
        jh_update(&state, chunk, static_cast<uint64_t>(n) * 8);
        if (n < read_size)
            return 0;
    }
}

} // namespace

int jh_hash_file(int bits, const char* name, unsigned char* out, long long offset, unsigned read_size)
{
    file_stream in;
    int rc = open_body(in, name, offset, bits);
    if (rc != 0)
        return rc;
    if (read_size == 0)
        return 2;
    jh_state state;
    jh_init(&state, bits);
    rc = absorb_body(in, state, read_size);
    if (rc == 0)
        jh_final(&state, out);
    return rc;
}

int JHMAC(longnumber& key, int bits, const char* name, unsigned char* out, long long offset,
          unsigned read_size)
{
    key.setsize(true);
    const int L = bits / 8;
    // A zero key or a block length the develop transforms refuse leaves no key block.
    if (key.len < 1 || L < 2) {
        say(key.len < 1 ? "Error:cannot allocate outblo in JHMAC" : "wrong rh-hashlength!");
        return key.len < 1 ? 3 : 2;
    }
    unsigned char* outblo = develop_l_malloc(static_cast<int>(key.len), key.digits, 3, L);
    if (!outblo) {
        say("Error:cannot allocate outblo in JHMAC");
        return 3;
    }
    unsigned char* inblo = develop_l_malloc(L, outblo, 3, L);
    auto release = [&] {
        secure_wipe(outblo, L);
        std::free(outblo);
        if (inblo) {
            secure_wipe(inblo, L);
            std::free(inblo);
        }
    };
    if (!inblo) {
        say("Error:cannot allocate inblo in JHMAC");
        release();
        return 3;
    }
    file_stream in;
    int rc = open_body(in, name, offset, bits);
    if (rc == 0 && read_size == 0)
        rc = 2;
    if (rc != 0) {
        release();
        return rc;
    }
    jh_state state;
    jh_init(&state, bits);
    jh_update(&state, inblo, static_cast<uint64_t>(L) * 8);
    rc = absorb_body(in, state, read_size);
    if (rc == 0) {
        jh_final(&state, out);
        if (!co_develop_ln2(out, L, outblo, L, 3, 3, 1)) {
            say("Error in codevelop_ln2_at JHMAC");
            rc = 4;
        }
    }
    secure_wipe(&state, sizeof state);
    release();
    return rc;
}
