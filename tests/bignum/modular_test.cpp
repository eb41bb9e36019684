// Modular arithmetic against GMP: random operands from 1 to 4096 bits, the
// edges, and lean moduli with the lean form on and off.
#include "bignum/longnumber.h"
#include "gmp_ref.h"
#include "tests/support/test_util.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Checks the modular operations of longnumber against results computed by GMP. random_cases builds
// triples of two operands and a modulus, operations pairs a longnumber call with its GMP
// reference, and the first test runs these pairs over the triples, with the plain modulus and
// again after makelean where that succeeds. Numbers cross over through from_mpz and to_mpz. The
// operations overwrite the number they are called on, so the comparisons build it anew for each
// case. The later tests cover powers, a number used as its own operand, a zero modulus, and a
// modulus that must stay unwritten.
const char velmor_p[] = "fb00000000000000000000000000000000000000000000000000000000000000000000000000000"
                        "000000000000000000000000000000000000000000000000000000000000000000000000000000"
                        "00000000000000000000000000000000000e7";

// Moduli whose signed base-256 digits are sparse, so that makelean keeps them.
std::vector<mpz_class> lean_moduli()
{
    std::vector<mpz_class> m;
    mpz_class p256("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff", 16);
    m.push_back(p256);
    m.push_back(mpz_class(velmor_p, 16));
    // In signed digits the low byte 0xed becomes -19 with a carry, the 0xff bytes above it turn
    // into zeros that pass the carry on, and the top 0x7f becomes 0x80: two nonzero digits in 32
    // bytes.
    m.push_back((mpz_class(1) << 255) - 19);
    m.push_back((mpz_class(1) << 521) - 1);
    m.push_back((mpz_class(1) << 2016) - (mpz_class(1) << 1000) + 12345);
    m.push_back((mpz_class(1) << 64) + 3);
    // Digits at the edge of the signed range: 0x81 can be written as -127 with a carry into the
    // next byte, while 0x80 lies exactly halfway.
    m.push_back((mpz_class(0x80) << 400) + (mpz_class(0x81) << 80) + 1);
    return m;
}

// One case: this, the other operand and the modulus.
struct triple {
    mpz_class a, b, m;
};

// Returns count random triples, then 4 for each edge modulus and 21 for each lean one, so count =
// 300 gives 300 + 44 + 147 = 491. With below_m set, both operands are reduced below the modulus,
// as some operations require.
std::vector<triple> random_cases(int count, uint64_t seed, bool below_m)
{
    operand_source src(seed);
    std::vector<triple> out;
    for (int i = 0; i < count; ++i) {
        triple t;
        const int mb = src.size();
        t.m = src.bits(mb);
        // GMP cannot divide by zero, so a zero draw becomes the modulus 1.
        if (t.m == 0)
            t.m = 1;
        // The return type is spelled out because t.m - 1 is a gmpxx expression and not an
        // mpz_class, so the branches would otherwise disagree. The default branch asks for 8 bits
        // more than the modulus, to give the reduction something to do.
        auto operand = [&]() -> mpz_class {
            switch (src.below(6)) {
            case 0: return 0;
            case 1: return 1;
            case 2: return t.m - 1;
            case 3: return below_m ? mpz_class(t.m - 1) : mpz_class(src.bits(src.size()));
            default: {
                mpz_class v = src.bits(mb + 8);
                return below_m ? mpz_class(v % t.m) : v;
            }
            }
        };
        t.a = operand();
        t.b = operand();
        // Still needed after operand(): with modulus 1 the constant 1 is not below m and has to
        // become 0.
        if (below_m) {
            t.a %= t.m;
            t.b %= t.m;
        }
        out.push_back(t);
    }
    // Edges: tiny moduli, powers of two, word boundaries, equal operands.
    const mpz_class edges[] = {1, 2, 3, 255, 256, 257, mpz_class(1) << 64, (mpz_class(1) << 64) - 1,
                               (mpz_class(1) << 64) + 1, (mpz_class(1) << 4095) + 1,
                               (mpz_class(1) << 4096) - 1};
    for (const mpz_class& m : edges) {
        for (const mpz_class& a : {mpz_class(0), mpz_class(1), mpz_class(m - 1), mpz_class(m / 2)}) {
            triple t{mpz_class(a % m), m - 1, m};
            // Unreduced variant: b is the modulus itself, so its residue is 0, and a lies three
            // moduli higher. For m = 255 and a = 254 this gives 1019, which one subtraction of m
            // does not reduce.
            if (!below_m) {
                t.a = a + m * 3;
                t.b = m;
            }
            out.push_back(t);
        }
    }
    for (const mpz_class& m : lean_moduli()) {
        // Mixing in the bit length gives moduli of different lengths different operand streams,
        // still repeatable from the same seed.
        operand_source s2(seed ^ mpz_sizeinbase(m.get_mpz_t(), 2));
        for (int i = 0; i < 20; ++i) {
            mpz_class a = s2.bits(int(mpz_sizeinbase(m.get_mpz_t(), 2)) + 60);
            mpz_class b = s2.bits(int(mpz_sizeinbase(m.get_mpz_t(), 2)) - 1);
            if (below_m) {
                a %= m;
                b %= m;
            }
            out.push_back({a, b, m});
        }
        // The largest reduced operands: their product (m - 1)^2 leaves 1 for a modulus above 1.
        out.push_back({m - 1, m - 1, m});
    }
    return out;
}

using op_fn = std::function<void(longnumber& a, const longnumber& b, const longnumber& m)>;
using ref_fn = std::function<mpz_class(const mpz_class& a, const mpz_class& b, const mpz_class& m)>;

struct op_case {
    // More than a label: the first test hashes it into the seed and compares it to pick the
    // bit-serial forms, so renaming an entry changes its cases.
    const char* name;
    bool below_m; // operands the operation requires below m
    op_fn run;
    ref_fn expect;
};

// mpz_mod never gives a negative result, whereas the % operator keeps the sign of the dividend.
// The subtrmodul reference relies on this: 2 - 5 modulo 7 must be 4, not -3.
mpz_class mod(const mpz_class& a, const mpz_class& m)
{
    mpz_class r;
    mpz_mod(r.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t());
    return r;
}

// The table is built on the first call and then shared. Entries with one operand ignore b. The
// cheapmod reference subtracts m at most once, so 1019 with m = 255 gives 764 and not the residue
// 254. addmodul appears twice: last argument 0 with operands already below m, 1 with operands of
// any size.
const std::vector<op_case>& operations()
{
    static const std::vector<op_case> ops = {
        {"lonumodulo_qqq", false, [](longnumber& a, const longnumber&, const longnumber& m) { a.lonumodulo_qqq(m); },
         [](auto& a, auto&, auto& m) { return mod(a, m); }},
        {"lonumodulo_qqq_b", false, [](longnumber& a, const longnumber&, const longnumber& m) { a.lonumodulo_qqq_b(m); },
         [](auto& a, auto&, auto& m) { return mod(a, m); }},
        {"reduce", false, [](longnumber& a, const longnumber&, const longnumber& m) { a.reduce(m); },
         [](auto& a, auto&, auto& m) { return a < m ? a : mod(a, m); }},
        {"cheapmod", false, [](longnumber& a, const longnumber&, const longnumber& m) { a.cheapmod(m); },
         [](auto& a, auto&, auto& m) { return a == m ? mpz_class(0) : a > m ? mpz_class(a - m) : a; }},
        {"addmodul", true, [](longnumber& a, const longnumber& b, const longnumber& m) { a.addmodul(b, m, 0); },
         [](auto& a, auto& b, auto& m) { return mod(a + b, m); }},
        {"addmodul_check", false, [](longnumber& a, const longnumber& b, const longnumber& m) { a.addmodul(b, m, 1); },
         [](auto& a, auto& b, auto& m) { return mod(a + b, m); }},
        {"subtrmodul", true, [](longnumber& a, const longnumber& b, const longnumber& m) { a.subtrmodul(b, m); },
         [](auto& a, auto& b, auto& m) { return mod(a - b, m); }},
        {"triplemodul", true, [](longnumber& a, const longnumber&, const longnumber& m) { a.triplemodul(m); },
         [](auto& a, auto&, auto& m) { return mod(3 * a, m); }},
        {"multmodul_s", false, [](longnumber& a, const longnumber& b, const longnumber& m) { a.multmodul_s(b, m); },
         [](auto& a, auto& b, auto& m) { return mod(a * b, m); }},
        {"multmodul_s_scratch", false,
         [](longnumber& a, const longnumber& b, const longnumber& m) {
             // Room for a product of two numbers as wide as the modulus, plus 8 bytes; a capacity
             // of 32 gives 72. The scratch number is gone before the test reads a, so the result
             // must not depend on it.
             longnumber scratch(2 * m.capacity + 8);
             a.multmodul_s(b, m, &scratch);
         },
         [](auto& a, auto& b, auto& m) { return mod(a * b, m); }},
        {"quadmodul_s", false, [](longnumber& a, const longnumber&, const longnumber& m) { a.quadmodul_s(m); },
         [](auto& a, auto&, auto& m) { return mod(a * a, m); }},
        {"quadmodul", false, [](longnumber& a, const longnumber&, const longnumber& m) { a.quadmodul(m, 1); },
         [](auto& a, auto&, auto& m) { return mod(a * a, m); }},
        {"quadmodul_qqq", false, [](longnumber& a, const longnumber&, const longnumber& m) { a.quadmodul_qqq(m, 0); },
         [](auto& a, auto&, auto& m) { return mod(a * a, m); }},
        {"quadmodul_l", false, [](longnumber& a, const longnumber&, const longnumber& m) { a.quadmodul_l(m, 1); },
         [](auto& a, auto&, auto& m) { return mod(a * a, m); }},
        {"multmodul_bit", false, [](longnumber& a, const longnumber& b, const longnumber& m) { a.multmodul_bit(b, m, 1); },
         [](auto& a, auto& b, auto& m) { return mod(a * b, m); }},
        {"multnum_qqq_w", false, [](longnumber& a, const longnumber& b, const longnumber& m) { a.multnum_qqq_w(b, m, 0); },
         [](auto& a, auto& b, auto& m) { return mod(a * b, m); }},
        {"multnum_qqq_w_reduced", false,
         [](longnumber& a, const longnumber& b, const longnumber& m) { a.multnum_qqq_w(b, m, 1); },
         [](auto& a, auto& b, auto& m) { return mod(a * b, m); }},
    };
    return ops;
}

// Bytes above the value stay zero after every operation.
void expect_clean_top(const longnumber& x)
{
    for (uint32_t i = x.len; i < x.capacity; ++i)
        ASSERT_EQ(x.digits[i], 0) << "byte " << i << " above len " << x.len;
    // len must be exact, with a nonzero top byte. Zero has len 0 and is skipped, since digits[len
    // - 1] would lie outside the array.
    if (x.len) {
        ASSERT_NE(x.digits[x.len - 1], 0);
    }
}

} // namespace

TEST(modular, every_operation_matches_gmp)
{
    for (const op_case& op : operations()) {
        // The bit-serial forms are slow by design; they get fewer cases.
        const bool serial = std::string(op.name) == "multmodul_bit" || std::string(op.name) == "lonumodulo_qqq_b";
        // The name's hash gives operations their own operand streams. The serial forms still get
        // all the edge and lean triples, 251 cases in total.
        const auto cases = random_cases(serial ? 60 : 300, 0xb16 + std::hash<std::string>()(op.name), op.below_m);
        for (const triple& t : cases) {
            for (int lean = 0; lean < 2; ++lean) {
                longnumber a = from_mpz(t.a);
                const longnumber b = from_mpz(t.b);
                longnumber m = from_mpz(t.m);
                // If makelean refuses the modulus, the second pass would only repeat the first.
                if (lean && !m.makelean())
                    continue;
                op.run(a, b, m);
                ASSERT_EQ(to_mpz(a), op.expect(t.a, t.b, t.m))
                    << op.name << " lean " << lean << "\na=" << t.a.get_str(16) << "\nb=" << t.b.get_str(16)
                    << "\nm=" << t.m.get_str(16);
                // Checked after lean runs as well, so makelean too must leave the value readable
                // as before.
                ASSERT_EQ(to_mpz(m), t.m) << op.name << ": the modulus changed";
                ASSERT_EQ(to_mpz(b), t.b) << op.name << ": the other operand changed";
                expect_clean_top(a);
            }
        }
    }
}

TEST(modular, lean_moduli_are_lean)
{
    for (const mpz_class& m : lean_moduli()) {
        longnumber x = from_mpz(m);
        // The length limits for the lean form, in bytes. The listed moduli lie within them, from 9
        // bytes for 2^64 + 3 to 252 for the one just under 2^2016, so 1 is expected for them.
        const bool fits = x.len >= 5 && x.len <= 253;
        EXPECT_EQ(x.makelean(), fits ? 1 : 0) << m.get_str(16);
        EXPECT_EQ(x.lean, fits ? 1 : 0);
    }
}

TEST(modular, powmodul_matches_gmp)
{
    operand_source src(0x90e);
    for (int i = 0; i < 160; ++i) {
        const int mb = i < 120 ? 1 + src.below(1100) : src.size();
        mpz_class m = src.bits(mb);
        if (i % 3 == 0)
            m |= 1; // Montgomery and plain paths both
        // The base is either up to 20 bits wider than the modulus or about half its width: for mb
        // = 100, 120 or 51 bits.
        const mpz_class a = src.bits(src.below(2) ? mb + 20 : mb / 2 + 1);
        // Each tenth exponent is zero, where the result is 1 mod m. Wide moduli get shorter
        // exponents because the work grows with the exponent's length.
        const mpz_class e = i % 10 == 0 ? mpz_class(0) : src.bits(1 + src.below(i < 120 ? 600 : 200));
        longnumber x = from_mpz(a);
        x.powmodul(from_mpz(e), from_mpz(m));
        mpz_class ref;
        mpz_powm(ref.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
        ASSERT_EQ(to_mpz(x), ref) << "a=" << a.get_str(16) << " e=" << e.get_str(16) << " m=" << m.get_str(16);
    }
    for (const mpz_class& m : lean_moduli()) {
        // The base is -2 modulo m and the exponent is even, so a prime modulus gives 1. Not
        // relying on primality, the test takes its reference from GMP.
        longnumber x = from_mpz(m - 2), mod = from_mpz(m);
        mod.makelean();
        x.powmodul(from_mpz(m - 1), mod);
        mpz_class ref;
        mpz_class base = m - 2, ex = m - 1;
        mpz_powm(ref.get_mpz_t(), base.get_mpz_t(), ex.get_mpz_t(), m.get_mpz_t());
        EXPECT_EQ(to_mpz(x), ref);
    }
}

TEST(modular, powmodul_edges)
{
    // Covers 0^0 = 1, modulus 1 giving 0 even for exponent 0, an even modulus (3^4 = 81 = 5 * 16 +
    // 1), and a base above the modulus (12^2 = 144 = 20 * 7 + 4).
    struct {
        int a, e, m, want;
    } table[] = {{5, 0, 7, 1}, {0, 0, 7, 1}, {0, 5, 7, 0}, {9, 3, 1, 0}, {9, 0, 1, 0}, {3, 4, 16, 1}, {12, 2, 7, 4}};
    for (const auto& t : table) {
        longnumber x(8), e(8), m(8);
        x.setint(uint32_t(t.a));
        e.setint(uint32_t(t.e));
        m.setint(uint32_t(t.m));
        x.powmodul(e, m);
        EXPECT_EQ(to_mpz(x), t.want) << t.a << "^" << t.e << " mod " << t.m;
    }
}

TEST(modular, the_operand_may_be_this_number)
{
    const mpz_class m("fffffffffffffffffffffffffffffffeffffffffffffffff", 16);
    const mpz_class a("123456789abcdef0fedcba98765432100123456789abcdef", 16);
    longnumber x = from_mpz(a), mod = from_mpz(m);
    // The operand is a reference to the number being overwritten, so multmodul_s must not lose its
    // digits before it has finished reading them.
    x.multmodul_s(x, mod);
    EXPECT_EQ(to_mpz(x), mpz_class(a * a % m));
    longnumber y = from_mpz(a);
    y.addmodul(y, mod, 1);
    EXPECT_EQ(to_mpz(y), mpz_class((2 * a) % m));
    longnumber z = from_mpz(a);
    z.subtrmodul(z, mod);
    EXPECT_EQ(to_mpz(z), 0);
    longnumber w = from_mpz(a);
    // Here the number is its own modulus, which has to survive until the reduction to 0 is
    // complete.
    w.lonumodulo_qqq(w);
    EXPECT_EQ(to_mpz(w), 0);
    longnumber v = from_mpz(a);
    v.powmodul(v, mod);
    mpz_class ref;
    mpz_powm(ref.get_mpz_t(), a.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t());
    EXPECT_EQ(to_mpz(v), ref);
}

TEST(modular, division_by_zero_is_reported_and_gives_zero)
{
    longnumber zero(8);
    // The three reducers share one signature, which the braced list needs to deduce its type. They
    // also share the message, which names lonumodulo_qqq whichever was called.
    for (auto reducer : {&longnumber::lonumodulo_qqq, &longnumber::lonumodulo_qqq_b, &longnumber::reduce}) {
        longnumber x(8);
        x.setint(12345);
        stdout_capture out;
        EXPECT_EQ((x.*reducer)(zero), 0);
        EXPECT_EQ(out.text(), "Division by 0 in lonumodulo_qqq");
        EXPECT_EQ(to_mpz(x), 0);
    }
    longnumber x(8), y(8);
    x.setint(7);
    y.setint(3);
    // Holds back what the next two calls print; only the final value is compared.
    stdout_capture quiet;
    x.multmodul_s(y, zero);
    x.powmodul(y, zero);
    EXPECT_EQ(to_mpz(x), 0);
}

TEST(modular, the_modulus_is_only_read)
{
    // A curve's modulus is read by several threads at once: no operation may
    // write it, not even its cached size.
    longnumber m(40);
    // Written directly into the digits: a 21-byte value in 40 bytes of capacity, so an operation
    // has to find the length past 19 zero bytes by itself.
    m.digits[0] = 0x61;
    m.digits[20] = 0xc3;
    m.size_valid = 0; // the size is not known, and must not be cached by readers
    longnumber x(8), y(8);
    x.setint(0xfedcba98);
    y.setint(0x12345678);
    x.multmodul_s(y, m);
    x.quadmodul_s(m);
    x.powmodul(y, m);
    // This leaves x below m, which subtrmodul requires of its operands. The results are not
    // compared here; only the modulus matters.
    x.addmodul(y, m, 1);
    x.subtrmodul(y, m);
    x.reduce(m);
    EXPECT_EQ(m.size_valid, 0);
    // A changed capacity would mean that an operation had resized the shared modulus.
    EXPECT_EQ(m.capacity, 40u);
}
