/*
 * Builds two lists of named calls to the mixing functions, for tests to run. A mixing_case works
 * in place on a buffer whose length the test picks; a shaped_case fixes its own input and lengths
 * and fills the vector it is given. Small adapters bring functions of different signatures into
 * these forms, and input, keys and salts come from pattern, so a case gives its functions the same
 * bytes on each run. The lists are made on first use and then kept, so the functions stored in
 * them must own what they capture.
 */
#include "tests/core/mixing/mixing_cases.h"

#include "core/mixing/develop.h"
#include "core/mixing/feistel.h"
#include "core/mixing/keyed_develop.h"
#include "core/mixing/memblo.h"
#include "core/mixing/mixers.h"

#include <cstdlib>
#include <cstring>
#include <openssl/evp.h>

// Repeatable filler bytes from a 32-bit xorshift generator started from the seed. For one seed a
// shorter result is the beginning of a longer one: pattern(5, 77) equals the first 5 bytes of
// pattern(64, 77). Changing a constant here changes the input of every case.
bytes pattern(size_t n, uint32_t seed)
{
    bytes b(n);
    // The arithmetic wraps at 32 bits, which is defined for unsigned values. The added constant
    // keeps seed 0 from starting at state 0, where xorshift would stay and give zeros only.
    uint32_t x = seed * 2654435761u + 0x9E3779B9u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Takes the top 8 of the 32 state bits.
        b[i] = static_cast<unsigned char>(x >> 24);
    }
    return b;
}

// Writes two lower-case digits for each byte, high half first, so 0x0a becomes "0a" and the result
// is twice as long as the input.
std::string to_hex(const bytes& b)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * b.size());
    // Unsigned on purpose: a negative char would give an index before the start of digits.
    for (unsigned char c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

std::string sha256_hex(const bytes& b)
{
    bytes d(32);
    // EVP_Digest returns 1 on success. Otherwise the caller gets a text that can never equal a
    // digest, so a comparison fails with a readable reason.
    if (EVP_Digest(b.data(), b.size(), d.data(), nullptr, EVP_sha256(), nullptr) != 1)
        return "sha256 failed";
    return to_hex(d);
}

namespace {

using run_fn = std::function<bool(unsigned char*, int)>;

// A buffer maker as an in-place function: source n bytes, result n bytes.
run_fn maker(std::function<unsigned char*(int, const unsigned char*)> make)
{
    // Captures make by value, because the returned function is used long after maker has ended.
    return [make](unsigned char* b, int n) {
        unsigned char* r = make(n, b);
        // On null the buffer keeps its old content and the case reports failure.
        if (!r)
            return false;
        // Reads n bytes of the result, so the wrapped maker must have been asked for at least n;
        // the lambdas below pass n as the output length.
        std::memcpy(b, r, static_cast<size_t>(n));
        // The maker hands over its buffer, which must come from malloc to be released this way.
        std::free(r);
        return true;
    };
}

// The keyed function with key and extra bytes of the given lengths (-1: as
// long as the data; 0: none), filled from fixed patterns.
run_fn keyed(int keylen, int extralen, int rounds, unsigned algo)
{
    return [=](unsigned char* b, int n) {
        // The lengths are settled at each call, when n is known: with keylen -1 and 64 bytes of
        // data the key has 64 bytes, with keylen 0 it has none.
        const int kl = keylen < 0 ? n : keylen;
        const int el = extralen < 0 ? n : extralen;
        const bytes key = pattern(static_cast<size_t>(kl), 1001);
        // A seed other than the key's, so that key and extra differ even when they are equally
        // long.
        const bytes extra = pattern(static_cast<size_t>(el), 1002);
        // An absent key or extra goes in as length 0 with a null pointer, not with the unspecified
        // pointer of an empty vector.
        return k_develop_f4(n, b, kl, kl ? key.data() : nullptr, el, el ? extra.data() : nullptr, rounds, algo);
    };
}

// The Feistel cipher as its callers run it: a key of 32 bytes, an extra block
// of half the block (the block-mode ciphers) or none (the IV blocks).
run_fn feistel(int rounds, int r, bool with_extra, unsigned algo)
{
    return [=](unsigned char* b, int n) {
        const bytes key = pattern(32, 2001);
        // Made for every call but passed on only if with_extra is set. For a block of 64 bytes it
        // has 32.
        const bytes extra = pattern(static_cast<size_t>(n / 2), 2002);
        // The cipher writes to a buffer of its own, so it never reads input it has already
        // overwritten.
        bytes out(static_cast<size_t>(n));
        const bool ok = dofeistel(n, 32, b, out.data(), key.data(), rounds, r, with_extra ? n / 2 : 0,
                                  with_extra ? extra.data() : nullptr, algo);
        // Copied back even when the call failed; the caller has to look at the result before using
        // the bytes.
        std::memcpy(b, out.data(), static_cast<size_t>(n));
        return ok;
    };
}

// Each case name carries its parameters, so a failing test tells which call to repeat. The loops
// run over parameter sets, and every set becomes a case of its own.
std::vector<mixing_case> build_cases()
{
    std::vector<mixing_case> c;
    // For cases with the default limits. A case that needs others is built as a mixing_case and
    // pushed directly.
    auto add = [&c](std::string name, run_fn f) { c.push_back({std::move(name), std::move(f)}); };

    // bytmix and its buffer makers.
    add("bytmix_1", [](unsigned char* b, int n) {
        // Separate output, since the function takes source and destination apart.
        bytes out(static_cast<size_t>(n));
        const bool ok = bytmix_1(n, b, out.data());
        std::memcpy(b, out.data(), out.size());
        return ok;
    });
    // -1 stands for a key as long as the data and 5 for a short key of fixed length. With 64 bytes
    // of data the keys have 64 and 5 bytes, the short one being the start of the long one.
    for (int kl : {-1, 5}) {
        add("k_bytmixx_1 key " + std::to_string(kl), [kl](unsigned char* b, int n) {
            const int len = kl < 0 ? n : kl;
            const bytes key = pattern(static_cast<size_t>(len), 77);
            bytes out(static_cast<size_t>(n));
            const bool ok = k_bytmixx_1(n, b, out.data(), len, key.data());
            std::memcpy(b, out.data(), out.size());
            return ok;
        });
    }
    // The lambda puts the arguments in the function's order and asks for as many bytes as went in,
    // as maker requires. Outputs of another length are covered by the shaped cases.
    add("bytmixmalloc_1", maker([](int n, const unsigned char* s) { return bytmixmalloc_1(n, s, n); }));
    add("bytmixmalloc r6", maker([](int n, const unsigned char* s) { return bytmixmalloc(n, s, 6, n); }));
    add("bytmixmalloc_b r4", maker([](int n, const unsigned char* s) { return bytmixmalloc_b(n, s, 4, n); }));
    for (int p : {2, 5})
        add("bytmixmalloc_x r4 p" + std::to_string(p),
            maker([p](int n, const unsigned char* s) { return bytmixmalloc_x(n, s, 4, p, n); }));
    // The first element names its type and the others follow it. The bindings are copied with r =
    // r, because a C++17 lambda cannot capture a structured binding by its plain name.
    for (auto [r, p, m] : {std::tuple{3, 2, 0}, {3, 5, 2}, {2, 5, 2}, {2, 2, 0}})
        add("bytmixmalloc_o r" + std::to_string(r) + " p" + std::to_string(p) + " m" + std::to_string(m),
            maker([r = r, p = p, m = m](int n, const unsigned char* s) { return bytmixmalloc_o(n, s, r, p, n, m); }));
    for (int r : {2, 3, 4})
        add("develop_l_malloc r" + std::to_string(r),
            maker([r](int n, const unsigned char* s) { return develop_l_malloc(n, s, r, n); }));

    // The develop transforms.
    for (int r : {2, 3}) {
        add("develop_b r" + std::to_string(r), [r](unsigned char* b, int n) { return develop_b(b, n, r); });
        add("k_develop_b r" + std::to_string(r), [r](unsigned char* b, int n) {
            // The key is made inside the lambda because its length follows the data.
            const bytes key = pattern(static_cast<size_t>(n), 88);
            return k_develop_b(b, n, key.data(), n, r);
        });
        add("develop_e r" + std::to_string(r), [r](unsigned char* b, int n) { return develop_e(b, n, r); });
    }
    add("develop_c r2", [](unsigned char* b, int n) { return develop_c(b, n, 2); });
    // The pair becomes the last two arguments: {2, 5} runs develop_x(b, n, 2, 5) under the name
    // "develop_x r2 p5".
    for (auto [r, p] : {std::pair{2, 2}, {3, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 5}, {2, 7}})
        add("develop_x r" + std::to_string(r) + " p" + std::to_string(p),
            [r = r, p = p](unsigned char* b, int n) { return develop_x(b, n, r, p); });
    for (auto [r, p] : {std::pair{2, 3}, {2, 5}, {3, 5}})
        add("develop_x2 r" + std::to_string(r) + " p" + std::to_string(p),
            [r = r, p = p](unsigned char* b, int n) { return develop_x2(b, n, r, p); });
    // The set {2, 3} appears with 0, 1 and 2 as the last argument, so these three cases differ in
    // nothing else.
    for (auto [r, p, m] : {std::tuple{2, 3, 2}, {2, 3, 0}, {2, 3, 1}, {2, 2, 0}, {3, 2, 0}, {2, 4, 1}, {2, 5, 2}, {3, 5, 2}})
        add("develop_o r" + std::to_string(r) + " p" + std::to_string(p) + " m" + std::to_string(m),
            [r = r, p = p, m = m](unsigned char* b, int n) { return develop_o(b, n, r, p, m); });
    for (int r : {1, 2, 3})
        add("develop_l_simple r" + std::to_string(r), [r](unsigned char* b, int n) { return develop_l_simple(b, n, r); });
    for (auto [r, p] : {std::pair{2, 2}, {3, 2}, {2, 3}, {3, 3}, {2, 4}, {2, 5}})
        add("develop_l r" + std::to_string(r) + " p" + std::to_string(p) + " o1 a1",
            [r = r, p = p](unsigned char* b, int n) { return develop_l(b, n, r, p, 1, 1); });
    for (auto [r, p] : {std::pair{2, 3}, {3, 3}, {2, 4}, {2, 5}, {2, 6}})
        add("develop_ln r" + std::to_string(r) + " p" + std::to_string(p) + " o1 a1",
            [r = r, p = p](unsigned char* b, int n) { return develop_ln(b, n, r, p, 1, 1); });
    // The second number is shown as c in the name: {2, 9, 2, 3} gives "develop_ln2 r2 c9 o2 a3".
    for (auto [r, k, o, a] : {std::tuple{2, 3, 4, 1}, {3, 3, 3, 3}, {2, 2, 1, 1}, {3, 2, 1, 1}, {2, 4, 1, 1}, {3, 4, 1, 1}, {2, 5, 1, 1}, {2, 9, 2, 3}})
        add("develop_ln2 r" + std::to_string(r) + " c" + std::to_string(k) + " o" + std::to_string(o) + " a" +
                std::to_string(a),
            [r = r, k = k, o = o, a = a](unsigned char* b, int n) { return develop_ln2(b, n, r, k, o, a); });
    for (auto [r, k] : {std::pair{3, 3}, {1, 2}, {2, 1}, {2, 3}, {3, 4}, {2, 2}})
        add("develop_ln2_mt r" + std::to_string(r) + " c" + std::to_string(k) + " o1 a1",
            [r = r, k = k](unsigned char* b, int n) { return develop_ln2_mt(b, n, r, k, 1, 1); });

    // Salted develops with the salts their callers use.
    const bytes p4 = pattern(4, 404);
    // p4 is captured by copy, as the local vector is gone once build_cases returns.
    add("co_develop_l_simple salt4 r2", [p4](unsigned char* b, int n) { return co_develop_l_simple(b, n, p4.data(), 4, 2); });
    add("co_develop_l salt4 r3 p3 o1", [p4](unsigned char* b, int n) { return co_develop_l(b, n, p4.data(), 4, 3, 3, 1); });
    for (auto [r, k] : {std::pair{3, 3}, {3, 4}, {3, 2}, {2, 3}})
        add("co_develop_ln2 salt4 r" + std::to_string(r) + " c" + std::to_string(k) + " o1",
            [p4, r = r, k = k](unsigned char* b, int n) { return co_develop_ln2(b, n, p4.data(), 4, r, k, 1); });
    // Here the salt is as long as the data, so unlike p4 it can only be made once n is known.
    add("co_develop_ln2 salt=n r2 c3 o1", [](unsigned char* b, int n) {
        const bytes salt = pattern(static_cast<size_t>(n), 405);
        return co_develop_ln2(b, n, salt.data(), n, 2, 3, 1);
    });
    add("co_develop_ln2_chk salt16 r2 c3 o1", [](unsigned char* b, int n) {
        const bytes salt = pattern(16, 406);
        return co_develop_ln2_chk(b, n, salt.data(), 16, 2, 3, 1);
    });

    // The flight develops.
    add("dev_flight", [](unsigned char* b, int n) { return dev_flight(b, n); });
    // to_string writes 3.5 as "3.500000"; the first three characters give the "3.5" of the name.
    for (auto [a, f] : {std::pair{3, 3.5}, {3, 1.5}, {1, 1.5}})
        add("dev_flightx a" + std::to_string(a) + " f" + std::to_string(f).substr(0, 3),
            [a = a, f = f](unsigned char* b, int n) { return dev_flightx(b, n, a, f); });
    add("dev_flight_w a1", [](unsigned char* b, int n) { return dev_flight_w(b, n, 1); });
    add("dev_longblock a1", [](unsigned char* b, int n) { return dev_longblock(b, n, 1); });

    // The keyed function: file-hash shapes (key and extra as long as the
    // data), counter-mode shapes (no key, the cipher key as extra), no extra.
    for (unsigned t = 0; t <= 3; ++t)
        for (int r : {2, 3}) {
            add("k_develop_f4 t" + std::to_string(t) + " key=n r" + std::to_string(r), keyed(-1, 0, r, t));
            // Built by hand instead of through add, because full_diffusion has to be changed
            // before the case is stored.
            mixing_case m{"k_develop_f4 t" + std::to_string(t) + " key=n extra=n r" + std::to_string(r),
                          keyed(-1, -1, r, t)};
            m.full_diffusion = false; // the first half of the extra bytes stays as copied
            c.push_back(m);
        }
    // Each number runs in two shapes: key and extra as long as the data with two rounds, then no
    // key and 40 extra bytes with three.
    for (unsigned t = 4; t <= 16; ++t) {
        add("k_develop_f4 t" + std::to_string(t) + " key=n extra=n r2", keyed(-1, -1, 2, t));
        add("k_develop_f4 t" + std::to_string(t) + " extra=40 r3", keyed(0, 40, 3, t));
    }
    // The sweep above gives number 6 a key only together with extra bytes, so the key alone is
    // added here.
    add("k_develop_f4 t6 key=n r2", keyed(-1, 0, 2, 6));
    add("k_develop_f4_memblo t6 key=n r2", [](unsigned char* b, int n) {
        // The scratch object is made anew in each call and outlives the function that borrows it.
        // Key, rounds and number are those of the case before, so both calls work on the same
        // input.
        memblo scratch(static_cast<uint32_t>(n), 4);
        const bytes key = pattern(static_cast<size_t>(n), 1001);
        return k_develop_f4_memblo(n, b, n, key.data(), 0, nullptr, 2, 6, &scratch);
    });

    // The Feistel cipher by algorithm number.
    for (unsigned t : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u}) {
        mixing_case m{"dofeistel t" + std::to_string(t) + " p4 r3 extra", feistel(4, 3, true, t)};
        // The block is split into two halves and the extra has n / 2 bytes, so an odd length would
        // not divide evenly.
        m.even_only = true;
        m.min_len = t <= 3 ? 4 : 2; // numbers 0 to 3 develop the half alone, which needs 2 bytes
        c.push_back(m);
    }
    // Two rounds less one of the sweep above and a null extra block. The smallest length stays at
    // its default.
    for (unsigned t : {9u, 10u, 11u, 15u, 16u}) {
        mixing_case m{"dofeistel t" + std::to_string(t) + " p4 r2 no extra", feistel(4, 2, false, t)};
        m.even_only = true;
        c.push_back(m);
    }
    return c;
}

// Takes over a malloc buffer of n bytes, copies it to out and frees it. On null it returns false
// and leaves out as it was, and there is nothing to free.
bool copy_out(unsigned char* r, int n, bytes& out)
{
    if (!r)
        return false;
    out.assign(r, r + n);
    std::free(r);
    return true;
}

// These cases cover what an in-place function of one length cannot: output longer or shorter than
// the input, and lengths that belong to one particular call.
std::vector<shaped_case> build_shaped()
{
    std::vector<shaped_case> c;
    // The lambdas below copy this vector into their captures, so they do not depend on the local
    // one.
    const bytes src37 = pattern(37, 37);
    // The temporary input lives until the end of the whole expression, so its pointer holds during
    // the call. The 40 is written twice, as wanted length and as the count copy_out reads, and the
    // two must agree.
    c.push_back({"bytmixmalloc_1 5 to 40", [](bytes& o) { return copy_out(bytmixmalloc_1(5, pattern(5, 5).data(), 40), 40, o); }});
    // The opposite direction: 40 bytes are folded into 5.
    c.push_back({"bytmixmalloc_1 40 to 5", [](bytes& o) { return copy_out(bytmixmalloc_1(40, pattern(40, 40).data(), 5), 5, o); }});
    c.push_back({"bytmixmalloc 3 r6 to 100", [](bytes& o) { return copy_out(bytmixmalloc(3, pattern(3, 3).data(), 6, 100), 100, o); }});
    c.push_back({"bytmixmalloc_b 37 r4 to 64", [src37](bytes& o) { return copy_out(bytmixmalloc_b(37, src37.data(), 4, 64), 64, o); }});
    c.push_back({"bytmixmalloc_x 37 r4 p5 to 64", [src37](bytes& o) { return copy_out(bytmixmalloc_x(37, src37.data(), 4, 5, 64), 64, o); }});
    c.push_back({"bytmixmalloc_o 37 r2 p2 to 144 m0", [src37](bytes& o) { return copy_out(bytmixmalloc_o(37, src37.data(), 2, 2, 144, 0), 144, o); }});
    c.push_back({"bytmixmalloc_o 37 r3 p2 to 512 m0", [src37](bytes& o) { return copy_out(bytmixmalloc_o(37, src37.data(), 3, 2, 512, 0), 512, o); }});
    c.push_back({"bytmixmalloc_o 37 r3 p5 to 48 m2", [src37](bytes& o) { return copy_out(bytmixmalloc_o(37, src37.data(), 3, 5, 48, 2), 48, o); }});
    // Source longer than the result, 300 to 66, while the 37-byte cases before it stretch their
    // source.
    c.push_back({"bytmixmalloc_o 300 r2 p5 to 66 m2", [](bytes& o) { return copy_out(bytmixmalloc_o(300, pattern(300, 300).data(), 2, 5, 66, 2), 66, o); }});
    c.push_back({"develop_l_malloc 37 r3 to 300", [src37](bytes& o) { return copy_out(develop_l_malloc(37, src37.data(), 3, 300), 300, o); }});
    c.push_back({"k_bytmixx_1 64 key 5", [](bytes& o) {
        const bytes b = pattern(64, 64), key = pattern(5, 6);
        // The vector gets its size first, because the function writes through the bare pointer and
        // cannot enlarge it.
        o.assign(64, 0);
        return k_bytmixx_1(64, b.data(), o.data(), 5, key.data());
    }});
    // No key; the second 512 bytes go in as extra. Their seed is 513, so they differ from the
    // data.
    c.push_back({"k_develop_f4 nada t13 512+512 r2", [](bytes& o) {
        o = pattern(512, 512);
        const bytes capkey = pattern(512, 513);
        return k_develop_f4(512, o.data(), 0, nullptr, 512, capkey.data(), 2, 13);
    }});
    // 17 extra bytes beside 128 of data, a length that does not divide the data evenly.
    for (unsigned t : {4u, 5u, 6u})
        c.push_back({"k_develop_f4 two windows t" + std::to_string(t) + " 128+17 r2", [t](bytes& o) {
            o = pattern(128, 128);
            const bytes extra = pattern(17, 17);
            return k_develop_f4(128, o.data(), 0, nullptr, 17, extra.data(), 2, t);
        }});
    for (unsigned t : {9u, 10u, 11u, 13u, 14u, 15u, 16u})
        c.push_back({"k_develop_f4 cntmode t" + std::to_string(t) + " 128+40 r3", [t](bytes& o) {
            // Seed 1 for the data and 40 for the key, which is passed as the extra bytes while the
            // key argument stays empty.
            o = pattern(128, 1);
            const bytes key = pattern(40, 40);
            return k_develop_f4(128, o.data(), 0, nullptr, 40, key.data(), 3, t);
        }});
    // The salt is 400 times as long as the data, a proportion none of the in-place cases has.
    c.push_back({"co_develop_ln2 100 salt 40000 capped r3 c3 o1", [](bytes& o) {
        o = pattern(100, 100);
        const bytes salt = pattern(40000, 4);
        return co_develop_ln2(o.data(), 100, salt.data(), 40000, 3, 3, 1);
    }});
    c.push_back({"co_develop_l_simple 64 salt 31990 capped r2", [](bytes& o) {
        o = pattern(64, 64);
        const bytes salt = pattern(31990, 5);
        return co_develop_l_simple(o.data(), 64, salt.data(), 31990, 2);
    }});
    // An odd length, so the data does not end on a whole word.
    c.push_back({"dev_flightx 67 a3 f1.5", [](bytes& o) {
        o = pattern(67, 67);
        return dev_flightx(o.data(), 67, 3, 1.5);
    }});
    c.push_back({"dev_flightx 1024 a3 f3.5", [](bytes& o) {
        o = pattern(1024, 1024);
        return dev_flightx(o.data(), 1024, 3, 3.5);
    }});
    c.push_back({"dev_flight_w 1022 a1", [](bytes& o) {
        o = pattern(1022, 1022);
        return dev_flight_w(o.data(), 1022, 1);
    }});
    // Passes a negative rounds argument, -5, which the feistel adapter above never does. The block
    // of 104 bytes has halves of 52, matching the extra, and the key has 20 bytes instead of 32.
    for (unsigned t : {9u, 18u, 19u})
        c.push_back({"dofeistel t" + std::to_string(t) + " 104 p-5 r2", [t](bytes& o) {
            const bytes in = pattern(104, 104), key = pattern(20, 20), extra = pattern(52, 52);
            o.assign(104, 0);
            return dofeistel(104, 20, in.data(), o.data(), key.data(), -5, 2, 52, extra.data(), t);
        }});
    // Chooses the cipher by name instead of by number, with a key as long as the block and no
    // extra.
    c.push_back({"dofeistel_named chimera 512 p4 r2", [](bytes& o) {
        const bytes in = pattern(512, 512), key = pattern(512, 2);
        o.assign(512, 0);
        return dofeistel_named(512, 512, in.data(), o.data(), key.data(), 4, 2, 0, nullptr, "chimera");
    }});
    return c;
}

} // namespace

// The static local is built on the first call, and C++ guarantees that this happens once even with
// several threads. The reference stays valid until the program ends, so callers may keep it.
const std::vector<mixing_case>& mixing_cases()
{
    static const std::vector<mixing_case> cases = build_cases();
    return cases;
}

// Kept apart from the other list, so a test that needs only one of them does not build both.
const std::vector<shaped_case>& shaped_cases()
{
    static const std::vector<shaped_case> cases = build_shaped();
    return cases;
}
