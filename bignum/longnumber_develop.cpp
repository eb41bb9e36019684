// longnumber: random values from the pool, the one-way developments of a
// number, and the keyed at-rest transform.
#include "bignum/longnumber.h"
#include "bignum/globals.h"
#include "bignum/randpool.h"
#include "core/mixing/algo_number.h"
#include "core/mixing/develop.h"
#include "core/mixing/feistel.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"

#include <cstring>

namespace {

const char* const weak_warning = "Warning!!!\n Random Longnumber too short\n WEAK random numbers!";

// Significant length without touching a const number's cached size.
uint32_t significant(const longnumber& n)
{
    uint32_t len = n.capacity;
    while (len && n.digits[len - 1] == 0)
        --len;
    return len;
}

// Replaces the number's value by out_len bytes, the buffer exactly that long
// (at least one byte), keeping the number's secret mode.
bool take_bytes(longnumber& n, const unsigned char* bytes, uint32_t out_len)
{
    const uint32_t cap = out_len ? out_len : 1;
    if (n.capacity != cap && !n.resize(cap, 0))
        return false;
    secure_wipe(n.digits, n.capacity);
    if (out_len)
        std::memcpy(n.digits, bytes, out_len);
    n.setsize(1);
    return true;
}

// The significant length an in-place development works on (below 2: none),
// after the weak-input warning when asked for and the value is short.
uint32_t develop_length(longnumber& v, int warn)
{
    const uint32_t n = v.setsize(1);
    if (n >= 2 && warn && n <= 24)
        newsbox(translated(weak_warning));
    return n;
}

// The two developments the salted forms and the pool use, on raw bytes.
enum class develop_kind { paths_o, two_copies };

// develop_lonu's transform: two paths, additive mixer.
bool develop_plain(unsigned char* block, uint32_t n, int rounds)
{
    return develop_o(block, int(n), rounds, 2, 0);
}

// develop_lonu2's transform: the two differently chained copies, XORed.
bool develop_two_copies(unsigned char* block, uint32_t n, int rounds)
{
    return develop_l_simple(block, int(n), rounds);
}

// The salted development shared by develop_salt and develop_salt2: the working
// block is the number's whole buffer, then the salt's significant bytes, then
// the number's bytes repeated (XOR the salt's repeated) up to W; developed,
// and the middle out_len bytes kept.
int develop_salted(longnumber& self, int rounds, const longnumber* salt, uint32_t out_len,
                   uint32_t min_len, int warn, develop_kind kind)
{
    const uint32_t own = significant(self);
    const uint32_t salt_len = salt ? significant(*salt) : 0;
    uint64_t w = uint64_t(self.capacity) + salt_len;
    if (w < out_len)
        w = out_len;
    if (w < min_len)
        w = min_len;
    if (w < 2 || w > 0x7fffffffu)
        return 0;
    const uint32_t W = uint32_t(w);
    if (warn && W < 25)
        newsbox(translated(weak_warning));
    secure_bytes block(W);
    if (block.size() != W) {
        newsbox(translated("error in develop_salt: out of memory"));
        return 0;
    }
    unsigned char* b = block.data();
    std::memcpy(b, self.digits, self.capacity);
    if (salt_len)
        std::memcpy(b + self.capacity, salt->digits, salt_len);
    for (uint32_t i = self.capacity + salt_len; i < W; ++i) {
        unsigned char v = own ? self.digits[i % own] : 0;
        if (salt_len)
            v ^= salt->digits[i % salt_len];
        b[i] = v;
    }
    const bool ok = kind == develop_kind::paths_o ? develop_plain(b, W, rounds)
                                                   : develop_two_copies(b, W, rounds);
    if (!ok)
        return 0;
    return take_bytes(self, b + (W - out_len) / 2, out_len) ? 1 : 0;
}

// ---- the at-rest transform ----

constexpr int lonu_rounds = 3;
constexpr int lonu_round_parameter = 5;
constexpr uint32_t lonu_min_len = 14;
constexpr int round_key_len = 64;
// Walking to a longer block ends after one step in 256; 64 steps never happen.
constexpr int lonu_max_walk = 64;

// The keyed round function chosen by name, over the Feistel construction's
// round function of its algorithm number: round key i is that function of a
// pattern of i and the half length, keyed with the key; F_i(x) is that
// function of x keyed with round key i. All with round parameter 5.
//
// Most numbers take a key twice, XORed in and appended. Numbers 0 to 3 develop
// the data bytes alone: their round function XORs both the key and the extra
// block into the data, so the same bytes given as both would cancel and leave
// no key at all. They get the key once, as the XOR key, and their round key
// block is as long as the key, so that every key byte counts.
class roundfun_named {
public:
    roundfun_named(const longnumber& key, unsigned algo, uint32_t half) : algo_(algo), half_(half)
    {
        const int klen = int(significant(key));
        const unsigned char* k = klen ? key.digits : nullptr;
        const bool xor_only = data_only(algo);
        const int block_len = xor_only && klen > round_key_len ? klen : round_key_len;
        secure_bytes block;
        for (int i = 0; i < lonu_rounds && ok_; ++i) {
            ok_ = block.resize(size_t(block_len)) && keys_[i].resize(round_key_len);
            for (int j = 0; ok_ && j < block_len; ++j)
                block[j] = static_cast<unsigned char>(j * 29 + i * 101 + half * 7 + 1);
            ok_ = ok_ && (xor_only ? roundfun(block_len, block.data(), 0, nullptr, lonu_round_parameter,
                                              klen, k, algo_)
                                   : roundfun(block_len, block.data(), klen, k, lonu_round_parameter,
                                              klen, k, algo_));
            if (ok_)
                std::memcpy(keys_[i].data(), block.data(), round_key_len);
        }
        ok_ = ok_ && work_.resize(half);
    }
    bool ok() const { return ok_; }

    // out := F_i(x) over half bytes.
    bool apply(int i, const unsigned char* x, unsigned char* out)
    {
        std::memcpy(work_.data(), x, half_);
        const secure_bytes& rk = keys_[i];
        const bool ok = data_only(algo_)
                            ? roundfun(int(half_), work_.data(), 0, nullptr, lonu_round_parameter,
                                       round_key_len, rk.data(), algo_)
                            : roundfun(int(half_), work_.data(), round_key_len, rk.data(),
                                       lonu_round_parameter, round_key_len, rk.data(), algo_);
        if (!ok)
            return false;
        std::memcpy(out, work_.data(), half_);
        return true;
    }

private:
    static bool data_only(unsigned algo) { return algo <= 3; }

    unsigned algo_;
    uint32_t half_;
    bool ok_ = true;
    secure_bytes keys_[lonu_rounds];
    secure_bytes work_;
};

// Three balanced Feistel rounds over an even block, in place: forward (L, R)
// -> (R, L ^ F(R)), backward (A, B) -> (B ^ F(A), A), no final swap.
bool lonu_feistel(unsigned char* block, uint32_t n, const longnumber& key, unsigned algo,
                  bool forward)
{
    const uint32_t h = n / 2;
    roundfun_named f(key, algo, h);
    if (!f.ok())
        return false;
    secure_bytes t(h);
    unsigned char* a = block;
    unsigned char* b = block + h;
    for (int r = 0; r < lonu_rounds; ++r) {
        const int i = forward ? r : lonu_rounds - 1 - r;
        if (!f.apply(i, forward ? b : a, t.data()))
            return false;
        // forward: new L = R, new R = L ^ F(R); backward: new L = B ^ F(A), new R = A
        for (uint32_t j = 0; j < h; ++j) {
            const unsigned char x = forward ? a[j] : b[j];
            const unsigned char y = forward ? b[j] : a[j];
            if (forward) {
                a[j] = y;
                b[j] = static_cast<unsigned char>(x ^ t[j]);
            } else {
                a[j] = static_cast<unsigned char>(x ^ t[j]);
                b[j] = y;
            }
        }
    }
    return true;
}

// Looks the name up; "roundfun ERROR!" for a name outside the table.
bool lonu_algorithm(const wxString& name, unsigned& algo)
{
    algo = algo_number(name);
    if (algo != unknown_algorithm)
        return true;
    newsbox(translated("roundfun ERROR!"));
    return false;
}

} // namespace

// ---- random values ----

void longnumber::makerandom(int n)
{
    if (n < 0) {
        throwmsg(translated("negative bytenumber does not\nmake sense\nAborting makerandom!"), 3);
        return;
    }
    if (!resize(uint32_t(n) + 2, 0)) {
        newsbox(translated("err in makerand"));
        return;
    }
    std::memset(digits + n, 0, capacity - uint32_t(n));
    if (!random_pool.fill_bytes(n, digits)) {
        // Never hand out a predictable value as a random one.
        clear();
        newsbox(translated("err in makerand"));
        return;
    }
    bool zero = true;
    for (int i = 0; i < n && zero; ++i)
        zero = digits[i] == 0;
    if (zero)
        digits[0] = 1;
    setsize(1);
}

int longnumber::makerandom_below(const longnumber& bound)
{
    if (&bound == this) {
        const longnumber copy(bound);
        return makerandom_below(copy);
    }
    const uint32_t n = significant(bound);
    // Uniform in 1 .. bound-1: draw n bytes, keep only the bits the bound has,
    // draw again while out of range (fewer than two draws on average).
    if (n == 0 || (n == 1 && bound.digits[0] < 2)) {
        clear();
        return 0;
    }
    const unsigned char top = bound.digits[n - 1];
    unsigned char mask = 0xff;
    while ((mask >> 1) >= top)
        mask >>= 1;
    if (!resize(n + 2, 0)) {
        newsbox(translated("err in makerand"));
        return 0;
    }
    for (;;) {
        std::memset(digits, 0, capacity);
        if (!random_pool.fill_bytes(int(n), digits)) {
            clear();
            newsbox(translated("err in makerand"));
            return 0;
        }
        digits[n - 1] &= mask;
        setsize(1);
        if (len != 0 && compare(bound) < 0)
            return 1;
    }
}

// ---- one-way developments ----

int longnumber::develop_lonu(int rounds, int warn)
{
    const uint32_t n = develop_length(*this, warn);
    if (n < 2)
        return 0;
    const bool ok = develop_plain(digits, n, rounds);
    setsize(1);
    return ok ? 1 : 0;
}

int longnumber::develop_lonu2(int rounds, int warn)
{
    const uint32_t n = develop_length(*this, warn);
    if (n < 2)
        return 0;
    // The whole buffer is the input; the value keeps its length.
    const bool ok = develop_two_copies(digits, capacity, rounds);
    if (capacity > n)
        secure_wipe(digits + n, capacity - n);
    setsize(1);
    return ok ? 1 : 0;
}

int longnumber::develop_salt(int rounds, const longnumber* salt, uint32_t out_len, uint32_t min_len,
                             int warn)
{
    return develop_salted(*this, rounds, salt, out_len, min_len, warn, develop_kind::paths_o);
}

int longnumber::develop_salt2(int rounds, const longnumber* salt, uint32_t out_len,
                              uint32_t min_len, int warn)
{
    return develop_salted(*this, rounds, salt, out_len, min_len, warn, develop_kind::two_copies);
}

int longnumber::develop_ln2_lonu(const longnumber* ignored, int warn)
{
    (void)ignored;
    const uint32_t n = setsize(1);
    if (n < 2 || n > 32000) {
        newsbox(translated("irregular lonu-size, aborting"));
        return 0;
    }
    develop_length(*this, warn);
    // Three copies, each in its own worker thread; offset 1, addend 1.
    if (!develop_ln2_mt(digits, int(n), 2, 3, 1, 1)) {
        setsize(1);
        newsbox(translated("error in develop_ln2!!!, aborting"));
        return 0;
    }
    setsize(1);
    return 1;
}

// ---- the at-rest transform ----

// The value, padded to an even length of at least 14 bytes, goes through the
// three rounds. The stored forms (hex text, lonufil) drop leading zero bytes,
// so a result whose top byte is zero would lose its length: the value is then
// enciphered again at the next even length, until the top byte is non-zero.
// Deciphering therefore reads the block length straight off the value.
bool longnumber::lonu_encipher(const longnumber& key, const wxString& name)
{
    unsigned algo = 0;
    if (!lonu_algorithm(name, algo))
        return false;
    const uint32_t n = setsize(1);
    uint32_t L = n + (n & 1);
    if (L < lonu_min_len)
        L = lonu_min_len;
    secure_bytes block;
    for (int walk = 0; walk < lonu_max_walk; ++walk, L += 2) {
        if (!block.resize(L)) {
            newsbox(translated("resize error"));
            return false;
        }
        block.wipe();
        std::memcpy(block.data(), digits, n);
        if (!lonu_feistel(block.data(), L, key, algo, true)) {
            newsbox(translated("roundfun ERROR!"));
            return false;
        }
        if (block[L - 1] != 0) {
            if (capacity < L && !resize(L, 0))
                return false;
            secure_wipe(digits, capacity);
            std::memcpy(digits, block.data(), L);
            setsize(1);
            return true;
        }
    }
    newsbox(translated("roundfun ERROR!"));
    return false;
}

bool longnumber::lonu_decipher(const longnumber& key, const wxString& name)
{
    unsigned algo = 0;
    if (!lonu_algorithm(name, algo))
        return false;
    const uint32_t L = setsize(1);
    if (L < lonu_min_len || (L & 1)) {
        newsbox(translated("lonu_decipher: not an enciphered value"));
        return false;
    }
    secure_bytes block(L);
    if (block.size() != L) {
        newsbox(translated("resize error"));
        return false;
    }
    std::memcpy(block.data(), digits, L);
    if (!lonu_feistel(block.data(), L, key, algo, false)) {
        newsbox(translated("roundfun ERROR!"));
        return false;
    }
    std::memcpy(digits, block.data(), L);
    setsize(1);
    return true;
}
