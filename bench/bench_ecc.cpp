// Scalar multiplication on the built-in domains beside OpenSSL's
// brainpoolP256r1 ECDH derive, and the cost of a thread per bit.
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/fast_field.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/curve/mult_engine.h"
#include "ecc/curve/mult_threads.h"
#include "pkcipher/cipher_formats.h"

#include "bench/round_spread.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <random>
#include <string>
#include <wx/init.h>

namespace {

// Measures scalar multiplication by several routes: on the base point and on 7 G, to affine or
// left projective, with and without threads, down to one doubling, next to an OpenSSL key
// derivation. Thin wrappers bind a domain name and a threaded flag to shared bodies, and fixed
// seeds repeat the same scalars so that rows can be compared. The reporter keeps each row's time
// under its benchmark name, and main looks these names up after the run to print ratios. Without a
// filter, main also times threaded and unthreaded calls in alternation.
longnumber random_scalar_bits(int bits, unsigned seed)
{
    std::mt19937_64 gen(seed);
    // Whole bytes only, the remainder being dropped: 248 bits give 31 bytes, and 250 would give 31
    // as well.
    std::vector<unsigned char> b(size_t(bits) / 8);
    for (auto& c : b)
        c = (unsigned char)gen();
    longnumber k;
    k.from_bytes(b.data(), int(b.size()));
    return k;
}

// A name that matches no branch, "p256r1" among them, leaves the default-constructed domain. A
// misspelt name would therefore measure that domain without any error.
ellipdomain domain(const std::string& name)
{
    ellipdomain d;
    if (name == "stretchdom_253")
        d.set_stretchdom_253();
    else if (name == "velmor_768_1")
        d.set_velmor_768_1();
    else if (name == "stretchdom_1024")
        d.set_stretchdom_1024();
    return d;
}

void kmult_bench(benchmark::State& state, const std::string& name, unsigned char threaded)
{
    const ellipdomain dom = domain(name);
    // Capacity is counted in bytes: 32 gives 32 * 8 - 8 = 248 bits, a 31-byte scalar. Being one
    // byte shorter keeps it below a modulus that fills its capacity.
    const longnumber k = random_scalar_bits(int(dom.q_modul.capacity) * 8 - 8, 7);
    for (auto _ : state) {
        // kmult puts its result into the point it is given, so each pass starts again from a copy
        // of d0. Without the copy a pass would multiply the previous pass's result. The copying is
        // part of the measured time.
        ellpoint p(dom.d0);
        longnumber kk(k);
        ellpoint::kmult(p, kk, dom, threaded);
        benchmark::DoNotOptimize(p.x.digits);
    }
    // kIsRate divides the iteration count by the elapsed time, which turns it into multiplications
    // per second.
    state.counters["mult/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A point other than G (no table).
ellpoint seven_g(const ellipdomain& dom)
{
    ellpoint point(dom.d0);
    longnumber seven(8);
    seven.setint(7);
    ellpoint::kmult(point, seven, dom, 0);
    return point;
}

// One multiplication of 7 G by a fixed scalar, threaded or not: kmult to
// affine, or jacpoint::multiply left projective.
std::function<void(unsigned char)> seven_g_mult(const std::string& name, bool jacobian)
{
    const ellipdomain dom = domain(name);
    const ellpoint point = seven_g(dom);
    const longnumber k = random_scalar_bits(int(dom.q_modul.capacity) * 8 - 8, 7);
    // The closure holds its own copies of the domain, the point and the scalar, so it stays valid
    // after this function returns. Computing 7 G and the scalar happens before it is built and is
    // not timed.
    return [dom, point, k, jacobian](unsigned char threaded) {
        longnumber kk(k);
        if (jacobian) {
            // multiply works on the object itself, so a new jacpoint is made from the stored
            // affine point for each call.
            jacpoint j(point);
            j.multiply(kk, dom, threaded);
            benchmark::DoNotOptimize(j.X.digits);
        } else {
            ellpoint p(point);
            ellpoint::kmult(p, kk, dom, threaded);
            benchmark::DoNotOptimize(p.x.digits);
        }
    };
}

void kmult_point_bench(benchmark::State& state, const std::string& name, unsigned char threaded)
{
    // The same seed and bit length as in kmult_bench, so for a given domain both multiply by the
    // same scalar and differ only in the point.
    const auto mult = seven_g_mult(name, false);
    for (auto _ : state)
        mult(threaded);
    state.counters["mult/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// jacpoint::multiply, which the encapsulation and the stretching call with
// the threaded flag, on 7 G (projective result, no conversion).
void jacmult_bench(benchmark::State& state, const std::string& name, unsigned char threaded)
{
    // Only the time is recorded here, without a rate counter; the ratios printed by main need no
    // more than that.
    const auto mult = seven_g_mult(name, true);
    for (auto _ : state)
        mult(threaded);
}
// The names matter: main builds its lookup keys from BM_jacmult_, the domain name and, for flag 1,
// _threaded. A wrapper whose name departs from this pattern loses its ratio line.
void BM_jacmult_p256r1(benchmark::State& s) { jacmult_bench(s, "p256r1", 0); }
void BM_jacmult_p256r1_threaded(benchmark::State& s) { jacmult_bench(s, "p256r1", 1); }
void BM_jacmult_velmor_768_1(benchmark::State& s) { jacmult_bench(s, "velmor_768_1", 0); }
void BM_jacmult_velmor_768_1_threaded(benchmark::State& s) { jacmult_bench(s, "velmor_768_1", 1); }
void BM_jacmult_stretchdom_1024(benchmark::State& s) { jacmult_bench(s, "stretchdom_1024", 0); }
void BM_jacmult_stretchdom_1024_threaded(benchmark::State& s) { jacmult_bench(s, "stretchdom_1024", 1); }

// The elliptic step of public-key decipherment: d^-1 mod q, then d^-1 V.
void decipher_point_bench(benchmark::State& state, const std::string& name)
{
    ellipdomain dom = domain(name);
    const ellpoint v = seven_g(dom);
    // Seed 11 gives another scalar than the seed 7 of the plain multiplications.
    longnumber d = random_scalar_bits(int(dom.q_modul.capacity) * 8 - 8, 11);
    d.set_secret(true);
    for (auto _ : state) {
        ellpoint r;
        // ell_body_point is handed d itself and not its inverse, so the inversion is paid for in
        // each pass along with the multiplication.
        if (!ell_body_point(v, d, dom, r))
            state.SkipWithError("no body point");
        benchmark::DoNotOptimize(r.x.digits);
    }
    state.counters["op/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_decipher_point_p256r1(benchmark::State& s) { decipher_point_bench(s, "p256r1"); }
void BM_decipher_point_velmor_768_1(benchmark::State& s) { decipher_point_bench(s, "velmor_768_1"); }
void BM_kmult_point_p256r1(benchmark::State& s) { kmult_point_bench(s, "p256r1", 0); }
void BM_kmult_point_p256r1_threaded(benchmark::State& s) { kmult_point_bench(s, "p256r1", 1); }
void BM_kmult_point_stretchdom_1024(benchmark::State& s) { kmult_point_bench(s, "stretchdom_1024", 0); }
void BM_kmult_point_stretchdom_1024_threaded(benchmark::State& s) { kmult_point_bench(s, "stretchdom_1024", 1); }

void BM_kmult_p256r1(benchmark::State& s) { kmult_bench(s, "p256r1", 0); }
void BM_kmult_p256r1_threaded(benchmark::State& s) { kmult_bench(s, "p256r1", 1); }
void BM_kmult_velmor_768_1(benchmark::State& s) { kmult_bench(s, "velmor_768_1", 0); }
void BM_kmult_velmor_768_1_threaded(benchmark::State& s) { kmult_bench(s, "velmor_768_1", 1); }
void BM_kmult_stretchdom_1024(benchmark::State& s) { kmult_bench(s, "stretchdom_1024", 0); }
void BM_kmult_stretchdom_1024_threaded(benchmark::State& s) { kmult_bench(s, "stretchdom_1024", 1); }

void BM_openssl_ecdh_brainpoolP256r1(benchmark::State& state)
{
    // Two separate keys on the same curve: the derivation combines the private part of mine with
    // the public part of peer.
    EVP_PKEY* mine = EVP_EC_gen("brainpoolP256r1");
    EVP_PKEY* peer = EVP_EC_gen("brainpoolP256r1");
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(mine, nullptr);
    // The context must be initialised for derivation before a peer can be set; the short-circuit
    // keeps that order and stops at the first failure.
    if (!mine || !peer || !ctx || EVP_PKEY_derive_init(ctx) <= 0 || EVP_PKEY_derive_set_peer(ctx, peer) <= 0) {
        state.SkipWithError("openssl brainpoolP256r1 unavailable");
        return;
    }
    // The shared secret on a 256-bit curve is a 32-byte x coordinate, so 64 bytes leave room to
    // spare.
    unsigned char secret[64];
    for (auto _ : state) {
        // len goes in as the buffer's size and comes back as the secret's length, so it is set
        // afresh for each derivation.
        size_t len = sizeof secret;
        EVP_PKEY_derive(ctx, secret, &len);
        benchmark::DoNotOptimize(secret[0]);
    }
    state.counters["mult/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(peer);
    EVP_PKEY_free(mine);
}

// What the threaded form used to pay per bit: one toolkit thread created,
// started, waited for and deleted (its doubling of a neutral point is free).
void BM_thread_per_bit_cost(benchmark::State& state)
{
    // The default domain, the same one that domain("p256r1") returns.
    const ellipdomain dom;
    jacpoint p(dom.d0);
    p.set_neutral();
    for (auto _ : state) {
        DoppThread* t = new DoppThread(&p, &dom);
        t->Create();
        t->Run();
        // Wait is allowed only on a joinable wxThread. A detached one deletes itself when it ends,
        // and the delete below would then free it a second time.
        t->Wait();
        delete t;
    }
}

// One 256-bit doubling on the fast form, and with the big-integer formulas.
void BM_doubling_p256r1_fast(benchmark::State& state)
{
    using namespace ecc_fast;
    const ellipdomain dom;
    // Four 64-bit limbs take exactly the 32 bytes copied into each array. The bytes are copied as
    // they lie in digits, without reordering.
    u64 p[4] = {}, x[4] = {}, y[4] = {}, a[4] = {};
    std::memcpy(p, dom.modul.digits, 32);
    std::memcpy(x, dom.d0.x.digits, 32);
    std::memcpy(y, dom.d0.y.digits, 32);
    std::memcpy(a, dom.coeff_a.digits, 32);
    field<4> f;
    // The field needs its modulus before to_mont can convert a value, so setup comes ahead of the
    // curve coefficient and the point.
    f.setup(p);
    curve<4> c;
    // The curve keeps a pointer to f and not a copy, so f must live as long as c is used.
    c.f = &f;
    c.a_minus3 = false;
    f.to_mont(c.A, a);
    jpoint<4> pt;
    f.to_mont(pt.X, x);
    f.to_mont(pt.Y, y);
    // Z is one in Montgomery form, so the affine x and y serve directly as projective coordinates.
    field<4>::copy(pt.Z, f.one);
    pt.neutral = 0;
    // The point is doubled in place, so each pass works on the result of the one before. After the
    // first doubling Z is in general no longer one, and the loop measures the general case.
    for (auto _ : state) {
        c.doubling(pt);
        benchmark::DoNotOptimize(pt.X[0]);
    }
}

void BM_doubling_p256r1_big_integer(benchmark::State& state)
{
    const ellipdomain dom;
    jacpoint pt(dom.d0);
    // Chained like the fast version, each doubling taking the previous result, so the two rows
    // measure the same kind of work.
    for (auto _ : state) {
        pt.doubling(dom);
        benchmark::DoNotOptimize(pt.X.digits);
    }
}

// The whole multiplication with a thread per bit, and without threads, both
// on the big-integer formulas.
void BM_kmult_p256r1_big_integer(benchmark::State& state)
{
    // The switch outlasts this function, so it is turned back on after the measurement; otherwise
    // the benchmarks that run later would use the big-integer formulas too.
    ecc_detail::set_fast_arithmetic(false);
    kmult_bench(state, "p256r1", 0);
    ecc_detail::set_fast_arithmetic(true);
}

void BM_kmult_p256r1_big_integer_thread_per_bit(benchmark::State& state)
{
    const ellipdomain dom;
    // 248 is 32 * 8 - 8, the length kmult_bench derives for a 32-byte modulus. With the same seed
    // 7, both big-integer rows multiply by the same scalar.
    const longnumber k = random_scalar_bits(248, 7);
    for (auto _ : state) {
        jacpoint j(dom.d0);
        longnumber kk(k);
        multiply_per_bit_threads(j, kk, dom);
        // The result is read while still projective, so this row leaves out the conversion to
        // affine that kmult includes.
        benchmark::DoNotOptimize(j.X.digits);
    }
    state.counters["mult/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The units affect only the printed table, as ratio_reporter converts its stored times back to
// seconds.
BENCHMARK(BM_openssl_ecdh_brainpoolP256r1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_p256r1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_p256r1_threaded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_velmor_768_1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_velmor_768_1_threaded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_stretchdom_1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_stretchdom_1024_threaded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_point_p256r1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_decipher_point_p256r1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_decipher_point_velmor_768_1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_point_p256r1_threaded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_point_stretchdom_1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_point_stretchdom_1024_threaded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_jacmult_p256r1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_jacmult_p256r1_threaded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_jacmult_velmor_768_1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_jacmult_velmor_768_1_threaded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_jacmult_stretchdom_1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_jacmult_stretchdom_1024_threaded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_doubling_p256r1_fast)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_doubling_p256r1_big_integer)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_thread_per_bit_cost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_p256r1_big_integer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kmult_p256r1_big_integer_thread_per_bit)->Unit(benchmark::kMicrosecond);

// Threaded and unthreaded in turn, calls of each per round over 11 rounds
// (which goes first turns): a round's ratio is the unthreaded time over the
// threaded, so that the two meet the same load on a shared machine.
void print_threaded_in_turn(const char* what, const std::function<void(unsigned char)>& mult, int calls)
{
    // Returns the seconds taken by a whole block of calls, not by one; both blocks of a round have
    // the same length, so the count cancels out in the ratio.
    const auto timed = [&](unsigned char threaded) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i)
            mult(threaded);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios;
    // An odd number of rounds has a single middle value. Rounds 0, 2 and so on to 10 start
    // unthreaded, six against five.
    for (int round = 0; round < 11; ++round) {
        double plain = 0, threaded = 0;
        if (round % 2 == 0) {
            plain = timed(0);
            threaded = timed(1);
        } else {
            threaded = timed(1);
            plain = timed(0);
        }
        // Above 1 means that the threads pay off: 3 s unthreaded against 2 s threaded gives 1.5.
        ratios.push_back(plain / threaded);
    }
    const round_spread r = spread_of(ratios);
    std::printf("%-40s %4d calls  %.2f / %.2f / %.2f\n", what, calls, r.least, r.median, r.greatest);
}

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    // Colour codes only for a terminal, as the library's own reporter does.
    ratio_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    // Keyed by the full benchmark name; a later run under the same name replaces the earlier time.
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // Aggregate rows such as a mean or a deviation are left out. The adjusted time is per
            // iteration in the row's own unit, and the multiplier brings it to seconds: 250
            // microseconds / 1e6 = 0.00025.
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        // The base class still prints the usual table; without this call the rows would be stored
        // but not shown.
        ConsoleReporter::ReportRuns(runs);
    }
    // Tells how many times faster a is than b, as b's time over a's: a at 50 and b at 100
    // microseconds print 2.00x. If either row was not run, as under a filter, no line is printed.
    void ratio(const char* what, const std::string& a, const std::string& b)
    {
        // count comes first because operator[] would add an empty entry for a missing name.
        if (seconds.count(a) && seconds.count(b) && seconds[a] > 0)
            std::printf("%-58s %6.2fx\n", what, seconds[b] / seconds[a]);
    }
};

} // namespace

int main(int argc, char** argv)
{
    wxInitialize(); // the toolkit's threads in the per-bit measurements
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The derive multiplies the peer's point, never a fixed base: the like-for-like
    // rows are ours on a variable point (7 G, no table).
    std::printf("\nspeed relative to OpenSSL's brainpoolP256r1 ECDH derive, both on a variable point (higher is "
                "faster):\n");
    reporter.ratio("kmult 7G p256r1, unthreaded", "BM_kmult_point_p256r1", "BM_openssl_ecdh_brainpoolP256r1");
    reporter.ratio("kmult 7G p256r1, threaded (persistent worker)", "BM_kmult_point_p256r1_threaded",
                   "BM_openssl_ecdh_brainpoolP256r1");
    std::printf("\nthreaded kmult against unthreaded, best rates of runs apart (the same rounds on the fast form, "
                "higher is faster; G takes its table either way):\n");
    // For p256r1 this looks up BM_kmult_p256r1_threaded and BM_kmult_p256r1. The temporary strings
    // live until the call returns, so passing c_str() is valid.
    for (const char* d : {"p256r1", "velmor_768_1", "stretchdom_1024"})
        reporter.ratio((std::string("kmult G, ") + d).c_str(), std::string("BM_kmult_") + d + "_threaded",
                       std::string("BM_kmult_") + d);
    // velmor_768_1 is left out because no BM_kmult_point row is registered for it.
    for (const char* d : {"p256r1", "stretchdom_1024"})
        reporter.ratio((std::string("kmult 7G, ") + d).c_str(),
                       std::string("BM_kmult_point_") + d + "_threaded", std::string("BM_kmult_point_") + d);
    for (const char* d : {"p256r1", "velmor_768_1", "stretchdom_1024"})
        reporter.ratio((std::string("jacpoint::multiply 7G, ") + d).c_str(),
                       std::string("BM_jacmult_") + d + "_threaded", std::string("BM_jacmult_") + d);
    // These rounds are not registered benchmarks, so a filter cannot select them; they run only
    // when all benchmarks were asked for.
    if (benchmark::GetBenchmarkFilter().empty() || benchmark::GetBenchmarkFilter() == "all") {
        std::printf("\nthreaded against unthreaded on 7 G, in turn (unthreaded time over threaded; min / median / "
                    "max; never below 1 beyond the machine's spread):\n");
        // The calls per block fall as the domain grows, 500, then 20, then 10, to keep the rounds
        // of the larger domains short.
        print_threaded_in_turn("kmult 7G, p256r1", seven_g_mult("p256r1", false), 500);
        print_threaded_in_turn("kmult 7G, stretchdom_1024", seven_g_mult("stretchdom_1024", false), 10);
        print_threaded_in_turn("jacpoint::multiply 7G, p256r1", seven_g_mult("p256r1", true), 500);
        print_threaded_in_turn("jacpoint::multiply 7G, velmor_768_1", seven_g_mult("velmor_768_1", true), 20);
        print_threaded_in_turn("jacpoint::multiply 7G, stretchdom_1024", seven_g_mult("stretchdom_1024", true), 10);
    }
    std::printf("\nthread per bit against one fast 256-bit doubling (times dearer):\n");
    // Here the ratio reads as a cost: the doubling is passed first, so the thread's time is
    // divided by the doubling's.
    reporter.ratio("thread create+run+wait+delete / doubling", "BM_doubling_p256r1_fast",
                   "BM_thread_per_bit_cost");
    // The unthreaded time over the time with a thread per bit, so a value below 1 means that the
    // threads slow the multiplication down.
    reporter.ratio("big-integer kmult: unthreaded / thread per bit (speed-up)",
                   "BM_kmult_p256r1_big_integer_thread_per_bit", "BM_kmult_p256r1_big_integer");
    benchmark::Shutdown();
    wxUninitialize();
    return 0;
}
