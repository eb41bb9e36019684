// Leakage check of the multiplications by a secret scalar, dudect style: two
// classes of scalars are timed in random order, sample by sample, and Welch's
// t of the two timing sets is printed beside an A/A control (the same class
// on both sides). |t| well below 5 on a pair means its classes are not told
// apart by time; the A/A row shows the noise floor of this machine. A
// benchmark, not a test: its figures depend on the machine and its load. A
// positive control times the variable-time form public scalars still use.
// QV_DUDECT_SAMPLES sets the samples per pair (default 20000).
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/domains/ellipdomain.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include <wx/init.h>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace {

uint64_t ticks()
{
#if defined(__x86_64__)
    unsigned aux;
    _mm_lfence();
    const uint64_t t = __rdtscp(&aux);
    _mm_lfence();
    return t;
#else
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

ellipdomain domain(const std::string& name)
{
    ellipdomain d;
    if (name == "velmor_768_1")
        d.set_velmor_768_1();
    return d;
}

int q_bits(const ellipdomain& dom)
{
    longnumber q(dom.q_modul);
    return q.topbit() + 1;
}

// A scalar below q from the generator, its top `zero_top` bits cleared.
longnumber drawn(std::mt19937_64& gen, const ellipdomain& dom, int zero_top)
{
    const int bits = q_bits(dom) - 1 - zero_top; // below 2^(bits of q - 1): below q
    std::vector<unsigned char> b(size_t(bits + 7) / 8);
    for (auto& c : b)
        c = (unsigned char)gen();
    if (bits % 8)
        b.back() &= (unsigned char)((1u << (bits % 8)) - 1);
    b.back() |= (unsigned char)(1u << ((bits - 1) % 8)); // exactly that long
    longnumber k;
    k.from_bytes(b.data(), int(b.size()));
    return k;
}

// Every other window of eight bits zero.
longnumber zero_windows(std::mt19937_64& gen, const ellipdomain& dom)
{
    longnumber k = drawn(gen, dom, 0);
    for (uint32_t i = 0; i + 1 < k.capacity; i += 2)
        k.digits[i] = 0;
    k.setsize(1);
    return k;
}

// Isolated ones (one bit in three, at a random offset) or long runs of ones.
longnumber pattern(std::mt19937_64& gen, const ellipdomain& dom, bool runs)
{
    const int bits = q_bits(dom) - 2;
    std::vector<unsigned char> b(size_t(bits + 7) / 8, 0);
    const int offset = int(gen() % 3);
    for (int i = 0; i < bits; ++i) {
        const bool set = runs ? (i / 24) % 2 == 0 || i % 24 < int(gen() % 3) : (i + offset) % 3 == 0;
        if (set)
            b[size_t(i) / 8] |= (unsigned char)(1u << (i % 8));
    }
    b.back() |= (unsigned char)(1u << ((bits - 1) % 8));
    longnumber k;
    k.from_bytes(b.data(), int(b.size()));
    return k;
}

using scalar_source = std::function<longnumber(std::mt19937_64&)>;
using secret_op = std::function<void(const longnumber&)>;

struct welch {
    double t = 0;
    size_t n0 = 0, n1 = 0;
};

// Welch's t of the two sets below the pooled 90th percentile (dudect's crop:
// interrupts and migrations only add a tail).
welch t_of(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> all(a);
    all.insert(all.end(), b.begin(), b.end());
    std::nth_element(all.begin(), all.begin() + long(all.size() * 9 / 10), all.end());
    const double crop = all[all.size() * 9 / 10];
    auto stats = [crop](const std::vector<double>& v, double& mean, double& var, size_t& n) {
        double s = 0, s2 = 0;
        n = 0;
        for (double x : v)
            if (x <= crop) {
                s += x;
                s2 += x * x;
                ++n;
            }
        mean = n ? s / double(n) : 0;
        var = n > 1 ? (s2 - double(n) * mean * mean) / double(n - 1) : 0;
    };
    double m0, v0, m1, v1;
    welch w;
    stats(a, m0, v0, w.n0);
    stats(b, m1, v1, w.n1);
    const double se = std::sqrt(v0 / double(w.n0) + v1 / double(w.n1));
    w.t = se > 0 ? (m0 - m1) / se : 0;
    return w;
}

// Samples of op on scalars of the two classes, the class drawn per sample.
welch measure(const secret_op& op, const scalar_source& c0, const scalar_source& c1, size_t samples,
              unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::vector<double> t0, t1;
    t0.reserve(samples);
    t1.reserve(samples);
    for (size_t i = 0; i < samples + samples / 20; ++i) {
        const bool second = gen() & 1;
        const longnumber k = second ? c1(gen) : c0(gen);
        const uint64_t start = ticks();
        op(k);
        const double spent = double(ticks() - start);
        if (i < samples / 20)
            continue; // warm-up
        (second ? t1 : t0).push_back(spent);
    }
    return t_of(t0, t1);
}

size_t sample_count()
{
    const char* v = std::getenv("QV_DUDECT_SAMPLES");
    const long n = v ? std::atol(v) : 0;
    return n > 100 ? size_t(n) : 20000;
}

struct row {
    std::string what;
    welch w;
};
std::vector<row> rows;

void pair_bench(benchmark::State& state, const std::string& what, const secret_op& op,
                const scalar_source& c0, const scalar_source& c1, size_t samples)
{
    welch w;
    for (auto _ : state)
        w = measure(op, c0, c1, samples, 11);
    state.counters["|t|"] = std::fabs(w.t);
    state.counters["samples"] = double(w.n0 + w.n1);
    rows.push_back({what, w});
}

// k v; for v = G the multiplication takes G's table.
secret_op point_mult(const ellipdomain& dom, const ellpoint& v)
{
    return [&dom, &v](const longnumber& k) {
        ellpoint p(v);
        longnumber kk(k);
        ellpoint::kmult(p, kk, dom, 1);
        benchmark::DoNotOptimize(p.x.digits);
    };
}

// The signed-binary multiplication kept for public scalars: the positive
// control, whose |t| shows that the measurement sees a leak where one is.
secret_op public_scalar_mult(const ellipdomain& dom, const ellpoint& v)
{
    return [&dom, &v](const longnumber& k) {
        jacpoint j(v);
        longnumber kk(k);
        j.multiply(kk, dom, 0);
        benchmark::DoNotOptimize(j.X.digits);
    };
}

// The public-key decipherment's secret work: d^-1, then d^-1 V.
secret_op decipher_core(const ellipdomain& dom, const ellpoint& v)
{
    return [&dom, &v](const longnumber& d) {
        longnumber inverse;
        inverse.set_secret(true);
        scalar_inverse(inverse, d, dom);
        ellpoint p(v);
        ellpoint::kmult(p, inverse, dom, 1);
        benchmark::DoNotOptimize(p.x.digits);
    };
}

secret_op inverse_only(const ellipdomain& dom)
{
    return [&dom](const longnumber& k) {
        longnumber inverse;
        inverse.set_secret(true);
        scalar_inverse(inverse, k, dom);
        benchmark::DoNotOptimize(inverse.digits);
    };
}

} // namespace

int main(int argc, char** argv)
{
    wxInitialize();
    benchmark::Initialize(&argc, argv);
    static const ellipdomain p256 = domain("p256r1");
    static const ellipdomain velmor = domain("velmor_768_1");
    static ellpoint v256, v768;
    {
        std::mt19937_64 gen(3);
        ellpoint a(p256.d0), b(velmor.d0);
        longnumber k1 = drawn(gen, p256, 100), k2 = drawn(gen, velmor, 300);
        ellpoint::kmult(a, k1, p256, 0);
        ellpoint::kmult(b, k2, velmor, 0);
        v256 = a;
        v768 = b;
    }
    struct class_pair {
        std::string what;
        secret_op op;
        scalar_source c0, c1;
    };
    auto full = [](const ellipdomain& d) { return [&d](std::mt19937_64& g) { return drawn(g, d, 0); }; };
    auto top_zero = [](const ellipdomain& d, int z) {
        return [&d, z](std::mt19937_64& g) { return drawn(g, d, z); };
    };
    std::mt19937_64 fixed(99);
    static const longnumber key_a = drawn(fixed, p256, 0), key_b = drawn(fixed, p256, 0);
    const std::vector<class_pair> pairs = {
        {"A/A control: k G p256r1, full / full", point_mult(p256, p256.d0), full(p256), full(p256)},
        {"k G p256r1: full / top 8 bits zero", point_mult(p256, p256.d0), full(p256), top_zero(p256, 8)},
        {"k G p256r1: full / top 16 bits zero", point_mult(p256, p256.d0), full(p256), top_zero(p256, 16)},
        {"k G p256r1: full / top 32 bits zero", point_mult(p256, p256.d0), full(p256), top_zero(p256, 32)},
        {"k G p256r1: full / many zero windows", point_mult(p256, p256.d0), full(p256),
         [](std::mt19937_64& g) { return zero_windows(g, p256); }},
        {"A/A control: k Q p256r1, full / full", point_mult(p256, v256), full(p256), full(p256)},
        {"k Q p256r1: isolated ones / long runs", point_mult(p256, v256),
         [](std::mt19937_64& g) { return pattern(g, p256, false); },
         [](std::mt19937_64& g) { return pattern(g, p256, true); }},
        {"k Q p256r1: full / top 32 bits zero", point_mult(p256, v256), full(p256), top_zero(p256, 32)},
        {"d^-1 V p256r1: fixed key A / fixed key B", decipher_core(p256, v256),
         [](std::mt19937_64&) { return key_a; }, [](std::mt19937_64&) { return key_b; }},
        {"k^-1 p256r1: full / top 32 bits zero", inverse_only(p256), full(p256), top_zero(p256, 32)},
        {"positive control: public-scalar form, full / top 32 zero", public_scalar_mult(p256, v256),
         full(p256), top_zero(p256, 32)},
        {"A/A control: k G velmor_768_1, full / full", point_mult(velmor, velmor.d0), full(velmor), full(velmor)},
        {"k G velmor_768_1: full / top 16 bits zero", point_mult(velmor, velmor.d0), full(velmor), top_zero(velmor, 16)},
        {"k Q velmor_768_1: isolated ones / long runs", point_mult(velmor, v768),
         [](std::mt19937_64& g) { return pattern(g, velmor, false); },
         [](std::mt19937_64& g) { return pattern(g, velmor, true); }},
    };
    for (const class_pair& s : pairs) {
        // velmor's products take ten times as long: a tenth of the samples.
        const bool big = s.what.find("velmor") != std::string::npos;
        const size_t samples = big ? sample_count() / 10 : sample_count();
        benchmark::RegisterBenchmark(s.what.c_str(), [s, samples](benchmark::State& st) {
            pair_bench(st, s.what, s.op, s.c0, s.c1, samples);
        })->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nWelch's t per class pair (|t| < 5: not told apart; A/A rows: the noise floor):\n");
    for (const row& r : rows)
        std::printf("  %-58s |t| = %6.2f   (%zu / %zu samples)\n", r.what.c_str(), std::fabs(r.w.t),
                    r.w.n0, r.w.n1);
    return 0;
}
