#pragma once
// longnumber: the unsigned arbitrary-precision integer every key, coordinate,
// curve parameter and digest value of the program lives in.
//
// Layout: `digits` is an owned byte buffer of `capacity` bytes, base 256, least
// significant byte first; every byte above the value is zero. `len` is the
// number of significant bytes (0 for zero), `top_bit` the index of the highest
// set bit (-1 for zero); `size_valid` says whether both are current. Code that
// writes bytes straight into `digits` calls setsize(1) afterwards.
//
// The arithmetic computes on 64-bit limbs loaded from the byte buffer, so the
// byte layout stays the program's format while the work runs at word speed.
//
// Operands passed by const reference are only read, never resized and never
// have their cached size written: a curve's modulus is read by several threads
// at once. Results 1/true mean success; nothing here throws.
#include <cstddef>
#include <cstdint>
#include <wx/string.h>

// The sparse signed-digit form of a modulus: a count byte, then `count` pairs
// of (byte index, digit value). A modulus holds two of them, the positive and
// the negative digits, with m = sum(plus) - sum(minus), each digit times 256^index.
struct lean_list {
    unsigned char count = 0;
    unsigned char pairs[2 * 127] = {};
};

class longnumber {
public:
    // A zero value with a zeroed buffer of `capacity` bytes (at least 1).
    // "Error creating\n longnumber" when the buffer cannot be had.
    explicit longnumber(uint32_t capacity = 8);
    ~longnumber();
    // Deep copies (the lean form and the secret mode go with the value).
    longnumber(const longnumber& other);
    longnumber& operator=(const longnumber& other);
    longnumber(longnumber&& other) noexcept;
    longnumber& operator=(longnumber&& other) noexcept;

    // ---- fields ----
    unsigned char* digits = nullptr;
    uint32_t capacity = 0;        // bytes in digits
    uint32_t len = 0;             // significant bytes
    int32_t top_bit = -1;         // highest set bit, -1 for zero
    unsigned char size_valid = 1; // len and top_bit are current
    unsigned char lean = 0;       // the lean form below is present
    lean_list* lean_plus = nullptr;
    lean_list* lean_minus = nullptr;
    // Secret mode: the buffer is mlock()ed and wiped before every free or
    // reallocation (core/secure_memory.h).
    unsigned char secret = 0;

    // ---- storage and value ----
    // Switches secret mode on (moves the buffer into locked memory) or off.
    // A failed mlock is not fatal.
    void set_secret(bool on = true);
    // Copies source's value. The buffer is replaced by one of source's
    // capacity when it is smaller than source's, more than 8 bytes larger, or
    // source's size was not known; otherwise kept. Bytes above the value are
    // zeroed. copy_lean 1 copies source's lean form, 0 drops this one's.
    // A secret source makes this number secret too.
    bool assign(const longnumber& source, int copy_lean);
    // Value 0, whole buffer zeroed, lean form dropped; returns 1.
    int clear();
    // Overwrites the whole buffer with `byte` and recomputes the size; returns 1.
    int fill(unsigned char byte);
    // Exactly new_capacity bytes; the low bytes are kept, added bytes zero.
    // warn 1 and a cut below len: "warning: longnum truncated". Capacity 0:
    // "warning: longnum of length 0 \ndoes not make sense!" and false.
    // "resize error" and false (value unchanged) when memory runs out.
    bool resize(uint32_t new_capacity, int warn);
    // Recomputes len and top_bit from the buffer (force 0: only when not
    // valid) and marks them valid; returns len.
    uint32_t setsize(int force);
    // Recomputes the size, then resizes to exactly len + extra bytes
    // (extra 0..255; anything else is refused with false, value unchanged).
    // Zero with extra 0 keeps one byte: a buffer is never empty.
    bool makeroom(int extra);
    // Value := a 32-bit unsigned integer; returns 1.
    int setint(uint32_t value);
    // Digits := the given bytes, the first one least significant; the buffer
    // is resized to length (at least 1 byte). A negative length or null
    // bytes with a positive length is refused with false, value unchanged.
    bool from_bytes(const unsigned char* bytes, int length);

    // ---- comparison and bits ----
    // -1, 0 or 1 as this is smaller than, equal to or larger than other.
    int compare(const longnumber& other) const;
    // Recomputes the size; the index of the highest set bit, -1 for zero.
    int topbit();
    int bitcount();
    int testbit(int index) const;   // 1 when set (0 for a negative index)
    int is_3mod4() const;           // 1 when the two lowest bits are 1
    // Adds 1; the carry may run through the whole buffer. "increment ERROR"
    // and 0 when it runs off the end (the value then wraps to 0 over the
    // capacity, as a fixed-size counter would).
    int increment();
    // Subtracts 1; "decrementERROR" and 0 when the value was 0 (unchanged).
    int decrement();
    // Enlarges the buffer by other's whole buffer and copies those bytes
    // directly above this number's old capacity; returns 1.
    int append(const longnumber& other);
    int shiftleft1();               // this := 2 * this; returns 1
    int shiftbits(int n);           // left by n bits, right for negative n; returns 1
    int squeeze(const longnumber& other); // this := this * other; returns 1

    // ---- modular arithmetic (m a modulus; this and m may be the same object) ----
    // this := this mod m. m = 0: "Division by 0 in lonumodulo_qqq", value 0, result 0.
    int lonumodulo_qqq(const longnumber& m);
    // The same residue by bit-aligned subtraction (same message for m = 0).
    int lonumodulo_qqq_b(const longnumber& m);
    // this := this mod m when this >= m; returns 1 (0 for m = 0).
    int reduce(const longnumber& m);
    // One conditional subtraction of m; returns 1.
    int cheapmod(const longnumber& m);
    // this := (this + other) mod m; check 1 reduces both operands first.
    int addmodul(const longnumber& other, const longnumber& m, int check);
    // this := (this - other) mod m (operands at or above m are reduced first).
    int subtrmodul(const longnumber& other, const longnumber& m);
    // this := 3 * this, then m subtracted while the result is not below m
    // (at most twice), so a value below m gives a result below m.
    int triplemodul(const longnumber& m);
    // this := this * other mod m, this := this^2 mod m. scratch (optional)
    // holds the double-length product so that nothing is allocated.
    // other may exceed m.
    int multmodul_s(const longnumber& other, const longnumber& m, longnumber* scratch = nullptr);
    int quadmodul_s(const longnumber& m, longnumber* scratch = nullptr);
    // this := this * other mod m by double-and-add (both operands are
    // brought below m first whatever the flag says: each step relies on it).
    int multmodul_bit(const longnumber& other, const longnumber& m, int reduce_first);
    // this := this * other mod m, other taken 16 bits at a time.
    int multnum_qqq_w(const longnumber& other, const longnumber& m, int reduce_first);
    // Further forms of this := this^2 mod m; the same residue as quadmodul_s.
    int quadmodul(const longnumber& m, int reduce_first = 0);
    int quadmodul_qqq(const longnumber& m, int reduce_first = 0);
    int quadmodul_l(const longnumber& m, int reduce_first = 0);
    // this := this^e mod m (base reduced first); e = 0 gives 1 (0 for m = 1).
    int powmodul(const longnumber& e, const longnumber& m);
    // this := this^e mod p*q through chinrem_record (p, q distinct primes).
    int powmodul_chinrem(const longnumber& e, const longnumber& p, const longnumber& q);
    // out := this^-1 mod m, result 1. Zero value (or a multiple of m > 1):
    // out 0, result 0; zero modulus: out 1, result 0. Any other common factor
    // with m is not reported.
    int modinverse(longnumber& out, const longnumber& m) const;
    // For p = 3 mod 4: root := this^((p+1)/4) mod p; with h = (p-1)/2 a
    // non-zero choice keeps root <= h, a zero choice keeps root > h (0 -> p).
    // 1 when root^2 = this mod p. 0 at once when p is not 3 mod 4.
    int sqrtmodul(const longnumber& p, longnumber& root, int choice) const;
    // k = this = plus - minus, no bit in both (runs of three or more ones
    // recoded); returns 0, or -1 for k = 0.
    int signed_binary(longnumber& plus, longnumber& minus) const;
    // Trial division by the primes below 200, then `rounds` Miller-Rabin
    // rounds with bases from the base source below; 1 for a probable prime.
    int isprime(int rounds) const;
    // For a modulus of 5..253 significant bytes that is not yet lean: builds
    // the lean form, keeps it only when its non-zero signed digits number at
    // most half the byte length. Returns 1 when the number is lean afterwards.
    int makelean();
    int drop_lean();                // frees the lean form; returns 1

    // ---- text and file forms ----
    // Hex text, most significant digit first; non-hex characters skipped; an
    // odd digit count reads as if a 0 stood in front. Ends with room for four
    // more bytes. Empty text: "empty string"; no hex digit: "no hex in
    // string"; both false with the value unchanged.
    bool from_hex(const wxString& text);
    // Lower-case hex, two digits per significant byte; least_first 0: most
    // significant byte first. "0" for zero. More than 16,383 significant
    // bytes: "number too large\nfor wxString" and false, out unchanged.
    bool to_hex(wxString& out, int least_first);
    int to_decimal(wxString& out) const;   // "0" for zero; returns 1
    // Value := the text's UTF-8 bytes, first byte least significant, buffer
    // exactly that long; an empty text gives 0 and result 0.
    int from_text(const wxString& text);
    // Makes room for four zero bytes, reads the bytes from the least
    // significant up to the first zero byte as a locale 8-bit string; show 1
    // shows it with newsbox first. Returns 1.
    int to_text(wxString& out, int show);
    // One byte per character: a code below 128 as it is, else its
    // single-byte form in the locale's encoding, or '?' (63). Returns 1.
    int from_chars(const wxString& text);
    // The lonufil form: significant bytes, least significant first, then four
    // zero bytes. Messages as the file functions state; 1 on success.
    int save_lonufil(const wxString& path);
    int load_lonufil(const wxString& path);

    // ---- random values, one-way developments and the at-rest transform ----
    // (implemented with the random pool, in longnumber_develop.cpp)
    // n bytes from random_pool, the first drawn least significant, two zero
    // bytes above them; all-zero becomes 1. Negative n: "negative bytenumber
    // does not\nmake sense\nAborting makerandom!" (3 s), value unchanged;
    // a failed resize: "err in makerand".
    void makerandom(int n);
    // A random value below bound (as many bytes as bound has); 1 on success.
    int makerandom_below(const longnumber& bound);
    // One-way development in place over the significant bytes; 0 for fewer
    // than 2 bytes. warn 1 and 24 bytes or less: the weak-random warning.
    int develop_lonu(int rounds, int warn);
    // The same over the whole buffer with two differently chained copies.
    int develop_lonu2(int rounds, int warn);
    // Develops this with the salt (none: null) into out_len bytes; the
    // working length is max(capacity + salt len, out_len, min_len).
    int develop_salt(int rounds, const longnumber* salt, uint32_t out_len, uint32_t min_len,
                     int warn);
    int develop_salt2(int rounds, const longnumber* salt, uint32_t out_len, uint32_t min_len,
                      int warn);
    // In place with the parallel develop_ln2 (2 to 32,000 bytes); `ignored`
    // is not read.
    int develop_ln2_lonu(const longnumber* ignored, int warn);
    // The keyed at-rest transform and its exact inverse; key only read.
    bool lonu_encipher(const longnumber& key, const wxString& name);
    bool lonu_decipher(const longnumber& key, const wxString& name);

private:
    bool reallocate(uint32_t new_capacity);
    void release();
};

// The record of powmodul_chinrem: the value reduced by each prime, the two
// half powers and Garner's recombination into the residue mod p*q.
class chinrem_record {
public:
    chinrem_record(const longnumber& value, const longnumber& p, const longnumber& q);
    // half_p := value^(e mod (p-1)) mod p, half_q likewise; returns 1.
    int powhalves(const longnumber& e);
    // out := the number mod p*q with both half powers; returns 1 (0 when q
    // has no inverse mod p).
    int combine(longnumber& out) const;

    longnumber p;
    longnumber q;
    longnumber value_p;  // value mod p
    longnumber value_q;  // value mod q
    longnumber half_p;
    longnumber half_q;
};

// Where isprime (and the prime search) take their random bytes from. The
// random pool installs its draw here when it is constructed. Until then the
// kernel's generator serves.
using random_byte_source = void (*)(unsigned char* out, size_t count);
void set_isprime_base_source(random_byte_source source); // nullptr: the fallback
random_byte_source isprime_base_source();                 // the current one (never null)
