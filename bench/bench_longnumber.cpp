// longnumber beside GMP: modular products, squares, powers, inverses, sums
// and differences, and the primality test. Each pair shares operands; the GMP line carries the ratio
// (longnumber time / GMP time) as a counter.
#include "bignum/longnumber.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <gmpxx.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Operands for one bit size: m is the modulus, e the exponent for the powers, and a, b and e are
// all drawn from 0 to m - 1.
struct operands {
    mpz_class a, b, m, e;
};

// An odd modulus of exactly `bits` bits and operands below it.
operands make_operands(int bits)
{
    // A new generator seeded with the bit size gives the same operands on each call, so the
    // longnumber run and the GMP run of one size work on equal numbers.
    gmp_randclass rng(gmp_randinit_default);
    rng.seed(bits);
    operands o;
    o.m = rng.get_z_bits(bits);
    // Setting the top bit fixes the length, since the random value may have leading zeros.
    mpz_setbit(o.m.get_mpz_t(), bits - 1);
    mpz_setbit(o.m.get_mpz_t(), 0);
    // A prime modulus gives every a except 0 an inverse, which the inverse runs need, and lets the
    // primality runs use m as their candidate.
    mpz_nextprime(o.m.get_mpz_t(), o.m.get_mpz_t());
    o.a = rng.get_z_range(o.m);
    o.b = rng.get_z_range(o.m);
    o.e = rng.get_z_range(o.m);
    return o;
}

// Copies v byte by byte in base 256, lowest byte first: 258 = 1 * 256 + 2 becomes digits[0] = 2,
// digits[1] = 1. The sign would be lost, so v must not be negative.
longnumber to_lonu(const mpz_class& v)
{
    size_t n = 0;
    std::vector<unsigned char> bytes(mpz_sizeinbase(v.get_mpz_t(), 256) + 1);
    // Order -1 with one-byte words puts the least significant byte first; n receives the count
    // written, which is 0 for v = 0.
    mpz_export(bytes.data(), &n, -1, 1, 0, 0, v.get_mpz_t());
    longnumber x(uint32_t(n + 4));
    for (size_t i = 0; i < n; ++i)
        x.digits[i] = bytes[i];
    x.setsize(1);
    return x;
}

// Time per iteration of the last longnumber run of each operation and size,
// so that the GMP run right after it can report the ratio.
std::map<std::string, double> ours;

// Runs body once per iteration and stores or compares the mean time under key. Both sides of a
// pair must pass the same key, and the longnumber side has to run first; without its entry the
// ratio is left out. With 300 ns stored and 150 ns for GMP the ratio is 2, so below 1 longnumber
// is faster.
template <class F>
void timed(benchmark::State& state, const std::string& key, bool reference, F&& body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations());
    // The library may call a benchmark several times while it settles the iteration count; each
    // call overwrites the entry, so the last one counts.
    if (!reference)
        ours[key] = ns;
    else if (ours.count(key))
        state.counters["ratio"] = ours[key] / ns;
}

void BM_multmodul_s(benchmark::State& state)
{
    const operands o = make_operands(int(state.range(0)));
    // The scratch number has room for a double-length product and is made once, outside the timed
    // loop.
    longnumber a = to_lonu(o.a), b = to_lonu(o.b), m = to_lonu(o.m), scratch(2 * m.capacity + 8);
    timed(state, "mul" + std::to_string(state.range(0)), false, [&] {
        a.multmodul_s(b, m, &scratch);
        benchmark::DoNotOptimize(a.digits);
    });
}

void BM_gmp_mulmod(benchmark::State& state)
{
    const operands o = make_operands(int(state.range(0)));
    mpz_class a = o.a, t;
    timed(state, "mul" + std::to_string(state.range(0)), true, [&] {
        mpz_mul(t.get_mpz_t(), a.get_mpz_t(), o.b.get_mpz_t());
        // The reduced product goes back into a, so each iteration starts from a new value below m.
        mpz_mod(a.get_mpz_t(), t.get_mpz_t(), o.m.get_mpz_t());
        benchmark::DoNotOptimize(a.get_mpz_t());
    });
}

void BM_quadmodul_s(benchmark::State& state)
{
    const operands o = make_operands(int(state.range(0)));
    longnumber a = to_lonu(o.a), m = to_lonu(o.m), scratch(2 * m.capacity + 8);
    timed(state, "sqr" + std::to_string(state.range(0)), false, [&] {
        a.quadmodul_s(m, &scratch);
        benchmark::DoNotOptimize(a.digits);
    });
}

void BM_gmp_sqrmod(benchmark::State& state)
{
    const operands o = make_operands(int(state.range(0)));
    mpz_class a = o.a, t;
    timed(state, "sqr" + std::to_string(state.range(0)), true, [&] {
        // Passing the same operand twice lets GMP take its squaring path, the fair match for
        // quadmodul_s.
        mpz_mul(t.get_mpz_t(), a.get_mpz_t(), a.get_mpz_t());
        mpz_mod(a.get_mpz_t(), t.get_mpz_t(), o.m.get_mpz_t());
        benchmark::DoNotOptimize(a.get_mpz_t());
    });
}

void BM_powmodul(benchmark::State& state)
{
    const operands o = make_operands(int(state.range(0)));
    const longnumber a = to_lonu(o.a), e = to_lonu(o.e), m = to_lonu(o.m);
    longnumber x(a);
    timed(state, "pow" + std::to_string(state.range(0)), false, [&] {
        // The power is computed in place, so the base is restored each time; this copy is part of
        // the measured time. mpz_powm writes to a separate result and needs none.
        x.assign(a, 0);
        x.powmodul(e, m);
        benchmark::DoNotOptimize(x.digits);
    });
}

void BM_gmp_powm(benchmark::State& state)
{
    const operands o = make_operands(int(state.range(0)));
    mpz_class x;
    timed(state, "pow" + std::to_string(state.range(0)), true, [&] {
        mpz_powm(x.get_mpz_t(), o.a.get_mpz_t(), o.e.get_mpz_t(), o.m.get_mpz_t());
        benchmark::DoNotOptimize(x.get_mpz_t());
    });
}

void BM_modinverse(benchmark::State& state)
{
    const operands o = make_operands(int(state.range(0)));
    const longnumber a = to_lonu(o.a), m = to_lonu(o.m);
    longnumber out(m.capacity);
    timed(state, "inv" + std::to_string(state.range(0)), false, [&] {
        a.modinverse(out, m);
        benchmark::DoNotOptimize(out.digits);
    });
}

void BM_gmp_invert(benchmark::State& state)
{
    const operands o = make_operands(int(state.range(0)));
    mpz_class x;
    timed(state, "inv" + std::to_string(state.range(0)), true, [&] {
        mpz_invert(x.get_mpz_t(), o.a.get_mpz_t(), o.m.get_mpz_t());
        benchmark::DoNotOptimize(x.get_mpz_t());
    });
}

void BM_addmodul(benchmark::State& state)
{
    const operands o = make_operands(int(state.range(0)));
    longnumber a = to_lonu(o.a), b = to_lonu(o.b), m = to_lonu(o.m);
    // One iteration is three operations, so the time is not that of a single addition. With m = 7,
    // a = 5, b = 4 the values go 5, 2, 5, 2.
    timed(state, "add" + std::to_string(state.range(0)), false, [&] {
        a.addmodul(b, m, 0);
        a.subtrmodul(b, m);
        a.addmodul(b, m, 0);
        benchmark::DoNotOptimize(a.digits);
    });
}

void BM_gmp_addmod(benchmark::State& state)
{
    const operands o = make_operands(int(state.range(0)));
    mpz_class a = o.a;
    timed(state, "add" + std::to_string(state.range(0)), true, [&] {
        mpz_add(a.get_mpz_t(), a.get_mpz_t(), o.b.get_mpz_t());
        // Both operands are below m, so the sum is below 2m and one subtraction reduces it;
        // likewise a difference is above -m and one addition mends it.
        if (mpz_cmp(a.get_mpz_t(), o.m.get_mpz_t()) >= 0)
            mpz_sub(a.get_mpz_t(), a.get_mpz_t(), o.m.get_mpz_t());
        mpz_sub(a.get_mpz_t(), a.get_mpz_t(), o.b.get_mpz_t());
        if (mpz_sgn(a.get_mpz_t()) < 0)
            mpz_add(a.get_mpz_t(), a.get_mpz_t(), o.m.get_mpz_t());
        mpz_add(a.get_mpz_t(), a.get_mpz_t(), o.b.get_mpz_t());
        if (mpz_cmp(a.get_mpz_t(), o.m.get_mpz_t()) >= 0)
            mpz_sub(a.get_mpz_t(), a.get_mpz_t(), o.m.get_mpz_t());
        benchmark::DoNotOptimize(a.get_mpz_t());
    });
}

void BM_isprime(benchmark::State& state)
{
    const operands o = make_operands(512);
    const longnumber p = to_lonu(o.m);
    // The candidate is prime, so no round can end the test early by finding it composite.
    timed(state, "prime512", false, [&] { benchmark::DoNotOptimize(p.isprime(20)); });
}

// The same work in GMP: 20 Miller-Rabin rounds with random bases. (GMP's own
// mpz_probab_prime_p(n, 20) runs Baillie-PSW alone, as it adds only reps - 24
// rounds to it: not the same test, so it carries no ratio.)
bool gmp_miller_rabin(const mpz_class& n, int rounds, gmp_randclass& rng)
{
    // n must be odd and above 3, or the range for the bases would be empty.
    const mpz_class nm1 = n - 1, nm3 = n - 3;
    mpz_class d = nm1;
    // Splits n - 1 into d * 2^s with d odd: for n = 13, 12 gives s = 2 and d = 3.
    const unsigned long s = mpz_scan1(d.get_mpz_t(), 0);
    mpz_fdiv_q_2exp(d.get_mpz_t(), d.get_mpz_t(), s);
    mpz_class x;
    for (int round = 0; round < rounds; ++round) {
        // The range yields 0 to n - 4, so bases run from 2 to n - 2, leaving out the trivial 1 and
        // n - 1.
        const mpz_class base = 2 + rng.get_z_range(nm3);
        mpz_powm(x.get_mpz_t(), base.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
        if (x == 1 || x == nm1)
            continue;
        bool witness = true;
        // Up to s - 1 squarings look for n - 1; reaching it passes the round. For n = 13 and base
        // 2, x = 8, then 64 mod 13 = 12, which passes. With s = 1 there is nothing to square and n
        // is composite.
        for (unsigned long i = 1; i < s && witness; ++i) {
            mpz_powm_ui(x.get_mpz_t(), x.get_mpz_t(), 2, n.get_mpz_t());
            witness = x != nm1;
        }
        if (witness)
            return false;
    }
    return true;
}

void BM_gmp_miller_rabin_20(benchmark::State& state)
{
    const operands o = make_operands(512);
    gmp_randclass rng(gmp_randinit_default);
    // The fixed seed repeats the same sequence of bases in each call; drawing them falls inside
    // the timed part.
    rng.seed(20);
    timed(state, "prime512", true, [&] { benchmark::DoNotOptimize(gmp_miller_rabin(o.m, 20, rng)); });
}

void BM_gmp_probab_prime_bpsw(benchmark::State& state)
{
    const operands o = make_operands(512);
    // No longnumber run stores this key, so timed adds no ratio.
    timed(state, "bpsw512", true, [&] { benchmark::DoNotOptimize(mpz_probab_prime_p(o.m.get_mpz_t(), 20)); });
}

} // namespace

// Each longnumber benchmark is registered just before its GMP partner because timed needs the
// stored time first; the arguments are modulus sizes in bits.
BENCHMARK(BM_multmodul_s)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK(BM_gmp_mulmod)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK(BM_quadmodul_s)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK(BM_gmp_sqrmod)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK(BM_powmodul)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK(BM_gmp_powm)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK(BM_modinverse)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK(BM_gmp_invert)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK(BM_addmodul)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK(BM_gmp_addmod)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK(BM_isprime);
BENCHMARK(BM_gmp_miller_rabin_20);
BENCHMARK(BM_gmp_probab_prime_bpsw);

BENCHMARK_MAIN();
