#pragma once
// Internals of the scalar multiplication shared by its source files (and
// the tests and benchmark that compare the two arithmetics).
#include "bignum/longnumber.h"
#include "core/secure_memory.h"

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

class ellipdomain;
class ellpoint;
class jacpoint;

namespace ecc_detail {

// A scalar's bits as limbs; wiped when released (the scalar may be a key).
class scalar_bits : public std::vector<uint64_t> {
public:
    using std::vector<uint64_t>::vector;
    scalar_bits(const scalar_bits&) = default;
    scalar_bits& operator=(const scalar_bits&) = default;
    ~scalar_bits() { secure_wipe(data(), size() * sizeof(uint64_t)); }
};

// ---- the signed-binary split on 64-bit limbs ----
struct split_scalar {
    scalar_bits plus, minus, mask; // mask = plus | minus
    int rounds_top = -1;           // a: the higher top bit of plus and minus
};
// k (top bit t >= 1) into plus - minus: runs of three or more ones become
// +2^j - 2^i, a single zero between two runs a minus digit.
void split_signed_binary(const longnumber& k, int t, split_scalar& out);
inline int limb_bit(const scalar_bits& v, int i)
{
    return int((v[size_t(i) >> 6] >> (i & 63)) & 1);
}

// Significant bytes of a number read without writing it (domain numbers are
// shared between threads).
uint32_t significant_bytes(const longnumber& v);
// The number's value as limbs, with one zero limb on top.
scalar_bits scalar_limbs(const longnumber& v);

// Partial sums and the chosen powers give the scalar away: plain point
// records are wiped after use (big-integer ones free their numbers).
template <class Point>
void wipe_point(Point& p)
{
    if constexpr (std::is_trivially_copyable_v<Point>)
        secure_wipe(&p, sizeof p);
}

// Reduces k modulo q in place when k >= q; returns k's top bit.
int reduce_scalar(longnumber& k, const ellipdomain& dom);
// The scalars that need no signed-binary rounds (t = k's top bit after the
// reduction): k = 0 gives the neutral form, k = 1 leaves the point, k below
// 1024 goes through multiply_small (never threaded). True with rounds set
// when k was one of them.
template <class Point>
bool short_scalar(Point& point, longnumber& k, int t, const ellipdomain& dom, int& rounds)
{
    if (t > 9)
        return false;
    if (t < 0)
        rounds = point.set_neutral();
    else if (t == 0)
        rounds = 0;
    else
        rounds = point.multiply_small(k, dom);
    return true;
}

// ---- the fast form ----
// Runs jacpoint::multiply's rounds on the Montgomery form when the domain's p
// has one (odd, 3 or more, at most 2048 bits): k is already reduced, t >= 1.
// False when there is no fast form; rounds gets the round count otherwise.
bool fast_multiply(jacpoint& point, const longnumber& k, int t, const ellipdomain& dom,
                   bool threaded, int& rounds);
// The same for multiply_small (any t; t < 0 leaves the point as it is).
bool fast_multiply_small(jacpoint& point, const longnumber& k, int t, const ellipdomain& dom,
                         int& count);

// The multiplications by a secret scalar (k below q): the same field
// operations and memory reads for every scalar of the domain (ct_mult.h).
// point := k G from G's multiples, made once per domain (p, A and G) and
// shared by every thread. False when there is no fast form or no table.
bool fast_base_mult(ellpoint& point, const longnumber& k, const ellipdomain& dom);
// point := k point for any affine point. False when there is no fast form.
bool secret_kmult(ellpoint& point, const longnumber& k, const ellipdomain& dom);
// out := k^-1 mod q by Fermat's exponent q - 2 on q's fast form. False when
// q has none or the result is no inverse (k = 0, q not prime).
bool secret_inverse(longnumber& out, const longnumber& k, const ellipdomain& dom);
// Runs of each of the three so far in this process, for the tests that show
// which path a caller takes.
enum class ct_entry { base, point, inverse };
unsigned long secret_runs(ct_entry e);
// out := u1 G + u2 Q in one pass of doublings, both scalars' window digits
// interleaved, G's from the table above. Q's odd multiples are made per call
// the first time Q is met; from its second time on (the same signer, file
// after file) they come from a table kept for Q, of public values only.
// False as above, or when the sum cannot be made affine: the caller takes
// the two products instead.
bool fast_joint_mult(ellpoint& out, const longnumber& u1, const ellpoint& q_point,
                     const longnumber& u2, const ellipdomain& dom);

// Tests and the benchmark switch the fast form off to run the big-integer
// formulas, and block the worker to reach the no-thread path.
void set_fast_arithmetic(bool on);
bool fast_arithmetic();
void set_worker_creation_blocked(bool blocked);

// ---- the persistent doubling worker ----
class doubling_worker;
// An idle worker, or a new one; nullptr when no thread can be started.
doubling_worker* acquire_worker();
// Runs fn(arg) on the worker; the caller waits for it with finish_job.
void start_job(doubling_worker* worker, void (*fn)(void*), void* arg);
// Waits until the job has returned and gives the worker back to the pool.
void finish_job(doubling_worker* worker);
// "Can't create the thread!": a 3-second message on the GUI thread,
// standard output elsewhere.
void report_thread_failure();

// Spins briefly, then yields, until counter >= target.
void wait_for_count(const std::atomic<int>& counter, int target);

// The rounds of the signed-binary multiplication, right to left, for any
// point type with the operations of Ops. With a worker the chain of
// doublings runs there while this thread adds; without one, here.
template <class Point, class Ops>
struct doubling_chain {
    const Ops* ops;
    Point power;           // 2^i P in round i
    const split_scalar* s;
    Point* slots;          // the powers the adds use, in order
    std::atomic<int> produced{0};

    static void run(void* arg)
    {
        auto* c = static_cast<doubling_chain*>(arg);
        int n = 0;
        const int a = c->s->rounds_top;
        for (int i = 0; i <= a; ++i) {
            if (limb_bit(c->s->mask, i)) {
                c->slots[n] = c->power;
                c->produced.store(++n, std::memory_order_release);
            }
            if (i < a)
                c->ops->dbl(c->power);
        }
    }
};

template <class Point, class Ops>
int signed_binary_rounds(Point& point, const split_scalar& s, const Ops& ops, bool threaded)
{
    const int a = s.rounds_top;
    Point acc_plus(point), acc_minus(point);
    ops.neutral(acc_plus);
    ops.neutral(acc_minus);
    doubling_worker* worker = threaded ? acquire_worker() : nullptr;
    if (threaded && !worker)
        report_thread_failure();
    if (worker) {
        int adds = 0;
        for (int i = 0; i <= a; ++i)
            adds += limb_bit(s.mask, i);
        std::vector<Point> slots(size_t(adds), point);
        doubling_chain<Point, Ops> chain{&ops, point, &s, slots.data()};
        start_job(worker, &doubling_chain<Point, Ops>::run, &chain);
        int n = 0;
        for (int i = 0; i <= a; ++i) {
            if (!limb_bit(s.mask, i))
                continue;
            wait_for_count(chain.produced, n + 1);
            ops.add(limb_bit(s.plus, i) ? acc_plus : acc_minus, slots[size_t(n)]);
            ++n;
        }
        finish_job(worker);
        for (Point& slot : slots)
            wipe_point(slot);
    } else {
        Point power(point);
        for (int i = 0; i <= a; ++i) {
            if (limb_bit(s.plus, i))
                ops.add(acc_plus, power);
            if (limb_bit(s.minus, i))
                ops.add(acc_minus, power);
            if (i < a)
                ops.dbl(power);
        }
    }
    ops.sub(acc_plus, acc_minus);
    point = acc_plus;
    wipe_point(acc_plus);
    wipe_point(acc_minus);
    return a + 1;
}

} // namespace ecc_detail
